// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/file_dialogs.h"

#include <QFileDialog>

namespace {

// Qt returns an empty path on cancel; both dialogs pass through here to turn that into nullopt.
std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    // Same local 8-bit encoding as the starting paths are read in, so a returned path can be
    // passed back as one.
    return path.toLocal8Bit().toStdString();
}

}  // namespace

std::optional<std::string> QtFileDialogs::AskSaveFile(const std::string& title,
                                                      const std::string& suggested,
                                                      const std::string& filter) {
    // Title and filter are read as UTF-8, unlike the path. Qt's default options ask before an
    // existing file is chosen for overwriting.
    return Chosen(QFileDialog::getSaveFileName(parent_, QString::fromStdString(title),
                                               QString::fromLocal8Bit(suggested),
                                               QString::fromStdString(filter)));
}

std::optional<std::string> QtFileDialogs::AskOpenFile(const std::string& title,
                                                      const std::string& folder,
                                                      const std::string& filter) {
    // Accepts only an existing file.
    return Chosen(QFileDialog::getOpenFileName(parent_, QString::fromStdString(title),
                                               QString::fromLocal8Bit(folder),
                                               QString::fromStdString(filter)));
}
