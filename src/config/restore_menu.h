// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "config/config_tab_layout.h"
#include "config/report_restore.h"
#include "session/unit_report_read.h"
#include "unit/unit_report.h"

class Dialogs;
class LastFolders;
class FileDialogs;
class LinkJobs;
class QAction;
class QMenu;

// Everything putting a report back works with, owned by the window.
struct RestoreMenuDeps {
    Dialogs& dialogs;
    LinkJobs& jobs;
    ConfigTabControls& config;
    std::function<const SettingLocks&()> locks;  // the configuration tab's
    std::function<void()> showConfigTab;  // makes TSconfig the active page from the program
    char16_t tempUnit;
    LastFolders& folders;  // reports are looked for where the last one went
};

// File > Apply Settings From Report...: a report's settings put onto the
// configuration tab as the operator's own edits, for Apply to write.
class RestoreMenu final : public QObject {
public:
    // The item goes into `file` before `before`.
    RestoreMenu(RestoreMenuDeps deps, FileDialogs& files, QMenu* file, QAction* before,
                QObject* parent = nullptr);

    void SetFileDialogs(FileDialogs& files) { files_ = &files; }

    QAction* ApplyFromReport1() const { return applyFromReport1_; }

    // Asks for a report, reads the unit to compare with it, asks first when
    // the report is of another unit, then fills the configuration tab.
    void ApplyFromReport1Click();

private:
    void LoadReport(const UnitReport& saved, const UnitReport& unit, UnitRead read);
    void FillTab(const RestorePlan& plan);

    RestoreMenuDeps deps_;
    FileDialogs* files_;
    QAction* applyFromReport1_ = nullptr;
};
