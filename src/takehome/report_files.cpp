// SPDX-License-Identifier: GPL-3.0-or-later
#include "takehome/report_files.h"

#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "widgets/unused_name.h"

namespace {

// Turns the name a report was asked for into two paths with one base, then writes the text and the
// JSON there. ReportFilesFor only chooses names; nothing is written until WriteReportFiles is
// given the pair. An ending is dropped only when something stands before it: "a.json" gives "a",
// while ".txt" stays whole.
std::string WithoutEnding(const std::string& file) {
    for (const std::string ending : {".txt", ".json"}) {
        if (file.size() > ending.size() &&
            file.compare(file.size() - ending.size(), ending.size(), ending) == 0)
            return file.substr(0, file.size() - ending.size());
    }
    return file;
}

// Written whole or not at all: a report cut short by a full disk is worse
// than none.
void WriteFile(const std::string& path, const QByteArray& bytes) {
    QSaveFile file(QString::fromLocal8Bit(path));
    // A short write stops before the commit, and a QSaveFile destroyed uncommitted discards its
    // temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path + ": " +
                                 file.errorString().toLocal8Bit().toStdString());
}

}  // namespace

ReportFiles ReportFilesFor(const std::string& reportFile, const std::string& defaultName) {
    std::string base = reportFile;
    const bool folder =
        (!base.empty() && base.back() == '/') || QFileInfo(QString::fromLocal8Bit(base)).isDir();
    if (folder) {
        if (!base.empty() && base.back() != '/') base += '/';
        base = UnusedBase(base + defaultName, {".txt", ".json"});
    } else {
        // A file named outright gets no suffix: the commit replaces an older one.
        base = WithoutEnding(base);
    }
    return {base + ".txt", base + ".json"};
}

void WriteReportFiles(const UnitReport& report, const ReportFiles& files) {
    const std::string text = ReportText(report);
    WriteFile(files.text, QByteArray::fromStdString(text));
    WriteFile(files.json, ReportJson(report));
}
