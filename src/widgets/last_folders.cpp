// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/last_folders.h"

#include <QDir>
#include <QFileInfo>

#include "widgets/settings_file.h"

namespace {

// The enumerator's value is the slot in thisRun_, which has three, so a new kind needs a larger
// array as well as a key in KeyOf.
std::size_t IndexOf(FileKind kind) {
    return static_cast<std::size_t>(kind);
}

std::string Local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace

const char* LastFolders::KeyOf(FileKind kind) {
    switch (kind) {
        case FileKind::Report:
            return "REPORTS";
        case FileKind::Log:
            return "LOGS";
        case FileKind::Export:
            return "EXPORTS";
    }
    return "REPORTS";
}

std::string LastFolders::FolderFor(FileKind kind) const {
    const std::optional<std::string>& remembered = thisRun_[IndexOf(kind)];
    // This run's folder goes before the file's, so one that could not be written still counts.
    const std::string folder =
        remembered ? *remembered : settings_.IniReadString(kSection, KeyOf(kind), "");
    if (!folder.empty() && QFileInfo(QString::fromLocal8Bit(folder)).isDir()) return folder;
    return Local8Bit(QDir::homePath());
}

void LastFolders::Remember(FileKind kind, const std::string& path) {
    const std::string folder = Local8Bit(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
    // Set before the file is touched, so a failed write cannot lose it.
    thisRun_[IndexOf(kind)] = folder;
    try {
        // Compared with the file rather than with thisRun_, so an unchanged folder costs no write
        // and a failed one is tried again next time.
        if (settings_.IniReadString(kSection, KeyOf(kind), "") != folder)
            settings_.IniWriteString(kSection, KeyOf(kind), folder);
    } catch (const SettingsWriteError&) {
        // The file belongs to the system (an installed tool run by another
        // user): the folder is kept for this run.
    }
}
