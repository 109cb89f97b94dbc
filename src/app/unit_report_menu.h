// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "config/config_tab_layout.h"
#include "config/report_restore.h"
#include "unit/unit_report.h"

class Dialogs;
class FileDialogs;
class LinkJobs;
class QAction;
class QMenu;

// Everything the report commands work with, owned by the window.
struct UnitReportMenuDeps {
    Dialogs& dialogs;
    LinkJobs& jobs;
    ConfigTabControls& config;
    std::function<const SettingLocks&()> locks;  // the configuration tab's
    std::function<void()> showConfigTab;  // makes TSconfig the active page from the program
    std::function<void(const std::string&)> showReportState;  // on the status line
    // A report with its time, the tool's version and the port filled in.
    std::function<UnitReport()> newReport;
    char16_t tempUnit;
};

// File > Save Unit Report... and File > Apply Settings From Report...: a
// report of the unit read afresh, written as text and JSON; and a report's
// settings put onto the configuration tab as the operator's own edits, for
// Apply to write.
class UnitReportMenu final : public QObject {
public:
    // The items go into `file` before `before`.
    UnitReportMenu(UnitReportMenuDeps deps, FileDialogs& files, QMenu* file, QAction* before,
                   QObject* parent = nullptr);

    void SetFileDialogs(FileDialogs& files) { files_ = &files; }

    QAction* SaveUnitReport1() const { return saveUnitReport1_; }
    QAction* ApplyFromReport1() const { return applyFromReport1_; }

    // Reads the unit, then asks where the report goes and writes both files.
    void SaveUnitReport1Click();
    // Asks for a report, reads the unit to compare with it, asks first when
    // the report is of another unit, then fills the configuration tab.
    void ApplyFromReport1Click();

private:
    using ReadDone = std::function<void(const UnitReport& unit, bool answered)>;
    // The unit read afresh as a job; `done` runs on the window's thread
    // inside the error box's handling, also when the job failed.
    void ReadUnit(UnitReport start, ReadDone done);
    void WriteReport(const UnitReport& report, bool answered);
    void LoadReport(const UnitReport& saved, const UnitReport& unit, bool answered);
    void FillTab(const RestorePlan& plan);

    UnitReportMenuDeps deps_;
    FileDialogs* files_;
    std::string folder_;  // where the last report went
    QAction* saveUnitReport1_ = nullptr;
    QAction* applyFromReport1_ = nullptr;
};
