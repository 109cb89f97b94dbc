// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "session/unit_report_read.h"
#include "unit/unit_report.h"

class Dialogs;
class FileDialogs;
class LastFolders;
class LinkJobs;
class QAction;
class QMenu;

// Everything the report command works with, owned by the window.
struct UnitReportMenuDeps {
    Dialogs& dialogs;
    LinkJobs& jobs;
    std::function<void(const std::string&)> showReportState;  // on the status line
    // A report with its time, the tool's version and the port filled in.
    std::function<UnitReport()> newReport;
    char16_t tempUnit;
    LastFolders& folders;  // where the last report went, also in an earlier run
};

// File > Save Unit Report...: a report of the unit read afresh, written as
// text and JSON.
class UnitReportMenu final : public QObject {
public:
    // The item goes into `file` before `before`.
    UnitReportMenu(UnitReportMenuDeps deps, FileDialogs& files, QMenu* file, QAction* before,
                   QObject* parent = nullptr);

    void SetFileDialogs(FileDialogs& files) { files_ = &files; }

    QAction* SaveUnitReport1() const { return saveUnitReport1_; }

    // Reads the unit, then asks where the report goes and writes both files.
    void SaveUnitReport1Click();

private:
    void WriteReport(const UnitReport& report, UnitRead read);

    UnitReportMenuDeps deps_;
    FileDialogs* files_;
    QAction* saveUnitReport1_ = nullptr;
};
