// SPDX-License-Identifier: GPL-3.0-or-later
#include "takehome/support_bundle_menu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QSysInfo>
#include <memory>

#include "session/link_jobs.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/unused_name.h"

// Gathers the parts of a support bundle and runs the menu action that saves it. A click reads the
// unit in a link job; the job's end calls WriteBundle, which adds the report or a note on why
// there is none, asks for a file name, adds the session's files and writes the zip. A report or
// settings file that cannot be had becomes a note in the README and does not stop the bundle.
// readme.serial is set only when a report goes in, and the suggested file name depends on it.
void AddReportToBundle(const UnitReport& report, UnitRead read, std::vector<BundleFile>& files,
                       BundleReadme& readme) {
    if (read == UnitRead::NoUnitAnswered) {
        readme.notes.push_back("No unit answered on " + report.port + " at " +
                               std::to_string(report.baud) +
                               " baud when the bundle was taken, so it holds no unit report.");
        return;
    }
    if (read == UnitRead::UnitChanged) {
        readme.notes.push_back(UnitChangedText(report) + ", so the bundle holds no unit report.");
        return;
    }
    readme.serial = report.serialNumber.value_or("");
    files.push_back({"report.txt", "the unit report, read afresh for the bundle, for people",
                     QByteArray::fromStdString(ReportText(report))});
    files.push_back({"report.json", "the same report for programs", ReportJson(report)});
    const std::vector<std::string> missing = MissingFromReport(report);
    if (!missing.empty())
        readme.notes.push_back("The report could not read every value; it names them.");
}

void AddSettingsToBundle(const std::string& iniPath, BundleSessionFiles& into) {
    QFile file(QString::fromLocal8Bit(iniPath));
    if (!file.open(QIODevice::ReadOnly)) {
        into.notes.push_back("The settings file " + iniPath +
                             " could not be read, so the bundle holds none: the tool ran on its "
                             "defaults.");
        return;
    }
    // Only the last part of the path names the entry: "/opt/a/tool.ini" goes in as "tool.ini".
    const std::string name = QFileInfo(file).fileName().toLocal8Bit().toStdString();
    // Masked here because the bytes of a BundleFile are zipped as they are.
    into.files.push_back({name, "the settings file the tool read, UNLOCKCODE masked",
                          QByteArray::fromStdString(MaskedSettings(file.readAll().toStdString()))});
}

// qVersion() is the Qt the tool runs on, QT_VERSION_STR the one it was compiled with; the two can
// differ, so both are given.
BundleFile VersionsBundleFile(const std::string& toolVersion) {
    const std::string text =
        "tool " + toolVersion + "\nQt " + qVersion() + " (built with " + QT_VERSION_STR +
        ")\nsystem " + QSysInfo::prettyProductName().toStdString() + ", " +
        QSysInfo::kernelType().toStdString() + " " + QSysInfo::kernelVersion().toStdString() +
        ", " + QSysInfo::currentCpuArchitecture().toStdString() + "\n";
    return {"versions.txt", "the versions of the tool, of Qt and of the system",
            QByteArray::fromStdString(text)};
}

SupportBundleMenu::SupportBundleMenu(SupportBundleMenuDeps deps, FileDialogs& files, QMenu* file,
                                     QAction* before, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      files_(&files),
      folder_(QDir::homePath().toLocal8Bit().toStdString()) {
    saveSupportBundle1_ = new QAction(QStringLiteral("Save Support &Bundle..."), file);
    saveSupportBundle1_->setObjectName(QStringLiteral("SaveSupportBundle1"));
    file->insertAction(before, saveSupportBundle1_);
    connect(saveSupportBundle1_, &QAction::triggered, this,
            &SupportBundleMenu::SaveSupportBundle1Click);
}

// Like a unit report's read, but a port that fails ends only the report: the
// bundle says why and is written all the same.
void SupportBundleMenu::SaveSupportBundle1Click() {
    // Shared between the job and its end, which may both run after this method has returned.
    auto report = std::make_shared<UnitReport>(deps_.newReport());
    // Keeps this value when the read throws; WriteBundle looks at `failure` first, so a failed
    // port is not told as a silent unit.
    auto read = std::make_shared<UnitRead>(UnitRead::NoUnitAnswered);
    auto failure = std::make_shared<std::string>();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    deps_.jobs.Run(
        [report, read, failure, tempUnit = deps_.tempUnit](Transactor& link) {
            try {
                link.DrainInput();
                *read = ReadUnitForReport(link, tempUnit, *report);
            } catch (const std::exception& e) {
                *failure = e.what();
            }
        },
        [this, report, read, failure] {
            // Restored before WriteBundle, whose file dialog would otherwise open under the wait
            // cursor.
            QGuiApplication::restoreOverrideCursor();
            RunHandler(deps_.dialogs, [&] { WriteBundle(*report, *read, *failure); });
        });
}

void SupportBundleMenu::WriteBundle(const UnitReport& report, UnitRead read,
                                    const std::string& failure) {
    BundleReadme readme;
    readme.takenAt = report.takenAt;
    readme.baud = report.baud;
    std::vector<BundleFile> files;
    if (!failure.empty())
        readme.notes.push_back("The port failed while the unit was read for the report: " +
                               failure);
    else
        AddReportToBundle(report, read, files, readme);
    // A report left out of the bundle may still hold a serial number. The copy drops it, so the
    // suggested name does not claim a unit that the README calls unconfirmed.
    UnitReport named = report;
    if (readme.serial.empty()) named.serialNumber.reset();
    const std::string suggested =
        UnusedBase(folder_ + "/" + DefaultReportName(named) + "-support", {".zip"}) + ".zip";
    const std::optional<std::string> chosen =
        files_->AskSaveFile("Save Support Bundle", suggested, "Support bundles (*.zip)");
    if (!chosen) return;
    // Asked for only once a file is chosen, so a cancelled dialog gathers nothing. These files and
    // notes follow those of the report.
    BundleSessionFiles session = deps_.sessionFiles();
    for (BundleFile& file : session.files) files.push_back(std::move(file));
    for (std::string& note : session.notes) readme.notes.push_back(std::move(note));
    readme.hasCapture = session.hasCapture;
    try {
        WriteSupportBundle(*chosen, readme, files);
    } catch (const std::runtime_error&) {
        // The state is shown first, then the same exception goes on to the RunHandler that called
        // this.
        deps_.showState("Support bundle not written");
        throw;
    }
    // Reached only after a successful write: the next suggestion starts in this folder, while a
    // cancel or a failure keeps the earlier one.
    folder_ = QFileInfo(QString::fromLocal8Bit(*chosen)).absolutePath().toLocal8Bit().toStdString();
    deps_.showState("Support bundle written to " + *chosen);
}
