// SPDX-License-Identifier: GPL-3.0-or-later
#include "takehome/unit_report_menu.h"

#include <QAction>
#include <QMenu>
#include <stdexcept>

#include "takehome/report_files.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/last_folders.h"
#include "widgets/unit_read.h"
#include "widgets/unused_name.h"

namespace {

// Saves one reading of the unit as a pair of files, text and JSON, from a File menu item. The
// click passes a fresh report to ReadUnitForReportAsJob, whose callback brings it to WriteReport
// together with how the read ended. WriteReport throws when there is nothing fit to save;
// otherwise it asks for a path, writes both files and only then remembers the folder. Apart from a
// cancelled dialog, each way out of it that is handled here first puts its result on the status
// line.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

UnitReportMenu::UnitReportMenu(UnitReportMenuDeps deps, FileDialogs& files, QMenu* file,
                               QAction* before, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), files_(&files) {
    // The menu is the item's parent and so deletes it; this object keeps a plain pointer.
    saveUnitReport1_ = new QAction(QStringLiteral("&Save Unit Report..."), file);
    saveUnitReport1_->setObjectName(QStringLiteral("SaveUnitReport1"));
    saveUnitReport1_->setShortcut(QKeySequence::Save);
    file->insertAction(before, saveUnitReport1_);
    connect(saveUnitReport1_, &QAction::triggered, this, &UnitReportMenu::SaveUnitReport1Click);
}

void UnitReportMenu::SaveUnitReport1Click() {
    // newReport() runs at the click, before the read begins, so the report's time is that of the
    // click. The callback holds `this`, so the menu object has to outlive the job.
    ReadUnitForReportAsJob(
        deps_.jobs, deps_.dialogs, deps_.tempUnit, deps_.newReport(),
        [this](const UnitReport& report, UnitRead read) { WriteReport(report, read); });
}

void UnitReportMenu::WriteReport(const UnitReport& report, UnitRead read) {
    if (read == UnitRead::NoUnitAnswered) {
        deps_.showReportState("No report: no unit answered");
        throw std::runtime_error("No unit answered on " + report.port + " at " +
                                 std::to_string(report.baud) + " baud; no report was written");
    }
    if (read == UnitRead::UnitChanged) {
        deps_.showReportState("No report: the unit changed while it was read");
        throw std::runtime_error(UnitChangedText(report));
    }
    const std::string name = DefaultReportName(report);
    const std::string folder = deps_.folders.FolderFor(FileKind::Report);
    const std::string suggested = UnusedBase(folder + "/" + name, {".txt", ".json"});
    const std::optional<std::string> chosen =
        files_->AskSaveFile("Save Unit Report", suggested + ".txt", "Unit reports (*.txt *.json)");
    // Cancelling writes nothing and leaves both the status line and the remembered folder as they
    // were.
    if (!chosen) return;
    const ReportFiles written = ReportFilesFor(*chosen, name);
    // The status line is set here, then the same exception goes on to the caller, which still gets
    // the reason.
    try {
        WriteReportFiles(report, written);
    } catch (const std::runtime_error&) {
        deps_.showReportState("Report not written");
        throw;
    }
    deps_.folders.Remember(FileKind::Report, written.text);
    const std::vector<std::string> missing = MissingFromReport(report);
    deps_.showReportState(
        (missing.empty() ? "Report written to " : "Incomplete report written to ") + written.text +
        " and .json");
    // Missing values do not stop the report: both files are already written here, and the warning
    // only lists the gaps, two names being joined as "A, B".
    if (!missing.empty())
        deps_.dialogs.ShowWarning(
            "The report was written to " + written.text + " and " + written.json +
            ", but these values could not be read and say so in it: " + Joined(missing) + ".");
}
