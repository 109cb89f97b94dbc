// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "session/unit_report_read.h"
#include "takehome/support_bundle.h"
#include "unit/unit_report.h"

class Dialogs;
class FileDialogs;
class LinkJobs;
class QAction;
class QMenu;

// The report's two files in a bundle, or the note that says why there are none.
void AddReportToBundle(const UnitReport& report, UnitRead read, std::vector<BundleFile>& files,
                       BundleReadme& readme);

// The files a bundle holds besides the report, as the running tool has them
// when the bundle is written, and the notes on what is missing.
struct BundleSessionFiles {
    std::vector<BundleFile> files;
    std::vector<std::string> notes;
    bool hasCapture = false;
};

// The settings file at iniPath with UNLOCKCODE masked, or a note that there is none.
void AddSettingsToBundle(const std::string& iniPath, BundleSessionFiles& into);
// versions.txt: the tool's, Qt's (run and built with) and the system's name.
BundleFile VersionsBundleFile(const std::string& toolVersion);

// Everything the bundle command works with, owned by the window.
struct SupportBundleMenuDeps {
    Dialogs& dialogs;
    LinkJobs& jobs;
    std::function<void(const std::string&)> showState;  // on the status line
    // A report with its time, the tool's version and the port filled in.
    std::function<UnitReport()> newReport;
    char16_t tempUnit;
    // Gathered after the unit was read, so the capture holds that read too.
    std::function<BundleSessionFiles()> sessionFiles;
};

// File > Save Support Bundle...: reads the unit afresh for its report, asks
// where the bundle goes, and writes it whole. A unit that does not answer, or
// a port that fails, still gives a bundle: its README.txt says so.
class SupportBundleMenu final : public QObject {
public:
    // The item goes into `file` before `before`.
    SupportBundleMenu(SupportBundleMenuDeps deps, FileDialogs& files, QMenu* file, QAction* before,
                      QObject* parent = nullptr);

    void SetFileDialogs(FileDialogs& files) { files_ = &files; }
    QAction* SaveSupportBundle1() const { return saveSupportBundle1_; }

    void SaveSupportBundle1Click();

private:
    void WriteBundle(const UnitReport& report, UnitRead read, const std::string& failure);

    SupportBundleMenuDeps deps_;
    FileDialogs* files_;
    std::string folder_;  // where the last bundle went
    QAction* saveSupportBundle1_ = nullptr;
};
