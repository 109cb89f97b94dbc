// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/unit_report_menu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <memory>
#include <stdexcept>

#include "app/report_command.h"
#include "session/link_jobs.h"
#include "session/unit_report_read.h"
#include "unit/display_text.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/unused_name.h"

namespace {

// Applying parses the file with ReadReportJson, so only JSON is offered here, while the save
// dialog names both kinds.
constexpr const char* kReportFilter = "Unit reports (*.json)";

// The operator's own edits, as typing, ticking and picking deliver them: the
// control's value changes and the signal that marks it the operator's runs.
void OperatorTypes(QLineEdit* edit, const QString& text) {
    // setText does not emit textEdited, so the signal is raised by hand, after the text is in
    // place for the handlers to read.
    edit->setText(text);
    emit edit->textEdited(text);
}

void OperatorPicks(QComboBox* list, int index) {
    // findData gives -1 for a value the list does not offer; the list then keeps its present
    // choice and no handler runs.
    if (index < 0) return;
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void OperatorTicks(const std::vector<QCheckBox*>& boxes, uint32_t mask) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Bit i belongs to box i: a mask of 5 (binary 101) ticks boxes 0 and 2 and clears box 1.
        // The shift needs fewer than 33 boxes.
        const bool ticked = (mask >> i & 1u) != 0;
        // A box already right gets no click, so its handlers run only for real changes.
        if (boxes[i]->isChecked() == ticked) continue;
        boxes[i]->setChecked(ticked);
        emit boxes[i]->clicked(ticked);
    }
}

QByteArray ReadWhole(const std::string& path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path + ": " +
                                 file.errorString().toLocal8Bit().toStdString());
    return file.readAll();
}

std::string ReportOf(const UnitReport& report) {
    return "unit " + report.serialNumber.value_or("with its serial number not read") + ", " +
           report.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    // The separator goes before each name but the first: "a" and "b" give "a, b", and an empty
    // list gives an empty string.
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

UnitReportMenu::UnitReportMenu(UnitReportMenuDeps deps, FileDialogs& files, QMenu* file,
                               QAction* before, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      files_(&files),
      folder_(QDir::homePath().toLocal8Bit().toStdString()) {
    // Both actions are children of the menu, which deletes them; this object only keeps pointers
    // for its getters.
    saveUnitReport1_ = new QAction(QStringLiteral("&Save Unit Report..."), file);
    saveUnitReport1_->setObjectName(QStringLiteral("SaveUnitReport1"));
    saveUnitReport1_->setShortcut(QKeySequence::Save);
    applyFromReport1_ = new QAction(QStringLiteral("&Apply Settings From Report..."), file);
    applyFromReport1_->setObjectName(QStringLiteral("ApplyFromReport1"));
    file->insertAction(before, saveUnitReport1_);
    file->insertAction(before, applyFromReport1_);
    connect(saveUnitReport1_, &QAction::triggered, this, &UnitReportMenu::SaveUnitReport1Click);
    connect(applyFromReport1_, &QAction::triggered, this, &UnitReportMenu::ApplyFromReport1Click);
}

void UnitReportMenu::ReadUnit(UnitReport start, ReadDone done) {
    // The job and its completion run after this method has returned, so what they exchange lives
    // in shared pointers. The job writes the three values and the completion reads them
    // afterwards. tempUnit is copied so that the job need not touch this object.
    auto report = std::make_shared<UnitReport>(std::move(start));
    auto answered = std::make_shared<bool>(false);
    auto failure = std::make_shared<std::exception_ptr>();
    const char16_t tempUnit = deps_.tempUnit;
    // Override cursors stack, so this call needs exactly one restore, which the completion makes.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The job keeps its own error, so that the cursor comes back and the
    // operator hears of it from here whatever happened on the link.
    deps_.jobs.Run(
        [report, answered, failure, tempUnit](Transactor& link) {
            try {
                // What a poll left on the line goes first.
                link.DrainInput();
                *answered = ReadUnitForReport(link, tempUnit, *report);
            } catch (...) {
                *failure = std::current_exception();
            }
        },
        [this, report, answered, failure, done = std::move(done)] {
            // Comes first, so that neither an error box nor a dialog opened by `done` appears
            // under the wait cursor.
            QGuiApplication::restoreOverrideCursor();
            RunHandler(deps_.dialogs, [&] {
                // A failure kept by the job is thrown here on the window's side, and `done` is
                // then skipped.
                if (*failure) std::rethrow_exception(*failure);
                done(*report, *answered);
            });
        });
}

void UnitReportMenu::SaveUnitReport1Click() {
    // newReport() is called at the click, so the report starts from the state of that moment, not
    // of the end of the read.
    ReadUnit(deps_.newReport(),
             [this](const UnitReport& report, bool answered) { WriteReport(report, answered); });
}

void UnitReportMenu::WriteReport(const UnitReport& report, bool answered) {
    // Runs as ReadUnit's `done`, so a throw from here on ends in the RunHandler there. The status
    // line is set first because the throw leaves the method.
    if (!answered) {
        deps_.showReportState("No report: no unit answered");
        throw std::runtime_error("No unit answered on " + report.port + " at " +
                                 std::to_string(report.baud) + " baud; no report was written");
    }
    const std::string name = DefaultReportName(report);
    // One save produces a pair of files, so the free name is looked for with both endings.
    const std::string suggested = UnusedBase(folder_ + "/" + name, {".txt", ".json"});
    const std::optional<std::string> chosen =
        files_->AskSaveFile("Save Unit Report", suggested + ".txt", "Unit reports (*.txt *.json)");
    if (!chosen) return;
    const ReportFiles written = ReportFilesFor(*chosen, name);
    // Caught only to change the status line; the rethrow still brings the error to the operator.
    try {
        WriteReportFiles(report, written);
    } catch (const std::runtime_error&) {
        deps_.showReportState("Report not written");
        throw;
    }
    // Remembered only after a successful write, so a cancelled or failed save leaves the next
    // suggestion in the earlier folder.
    folder_ =
        QFileInfo(QString::fromLocal8Bit(written.text)).absolutePath().toLocal8Bit().toStdString();
    const std::vector<std::string> missing = MissingFromReport(report);
    deps_.showReportState(
        (missing.empty() ? "Report written to " : "Incomplete report written to ") + written.text +
        " and .json");
    // Missing values do not undo the save: the files are already written, and the warning only
    // lists the gaps.
    if (!missing.empty())
        deps_.dialogs.ShowWarning(
            "The report was written to " + written.text + " and " + written.json +
            ", but these values could not be read and say so in it: " + Joined(missing) + ".");
}

void UnitReportMenu::ApplyFromReport1Click() {
    RunHandler(deps_.dialogs, [this] {
        const std::optional<std::string> chosen =
            files_->AskOpenFile("Apply Settings From Report", kReportFilter);
        if (!chosen) return;
        // Parsed before the link is used, so an unreadable or malformed file ends the command
        // without a read of the unit.
        const UnitReport saved = ReadReportJson(ReadWhole(*chosen));
        // `saved` is copied into the callback, which runs when this handler's locals are gone.
        ReadUnit(UnitReport{}, [this, saved](const UnitReport& unit, bool answered) {
            LoadReport(saved, unit, answered);
        });
    });
}

void UnitReportMenu::LoadReport(const UnitReport& saved, const UnitReport& unit, bool answered) {
    // Without the unit's serial number and type there is nothing to compare
    // the report with, nor to know which settings the unit has.
    if (!answered || !unit.serialNumber || !unit.unitType)
        throw std::runtime_error(
            "The unit did not tell its serial number and type, so the report cannot be compared "
            "with it; nothing was loaded");
    // Two optionals are compared, and the unit's has a value by now. A report without a serial
    // number therefore differs as well, and the operator is asked. Declining leaves before the tab
    // is shown or changed.
    if (saved.serialNumber != unit.serialNumber &&
        !deps_.dialogs.ConfirmWarning(OtherUnitQuestion(
            saved.serialNumber.value_or("(serial number not read)"), *unit.serialNumber)))
        return;
    const RestorePlan plan =
        PlanRestore(saved.settings, unit.settings, unit.unitType, deps_.locks());
    // The tab's loading goes to the link first; the report's values go into
    // the fields after it has shown what the unit holds.
    deps_.showConfigTab();
    const std::string message = RestoreMessage(plan, ReportOf(saved));
    // The job does nothing; it is queued for its completion, which takes its turn after the tab's
    // own loading. Calling FillTab directly would let that loading overwrite the report's values.
    deps_.jobs.Run([](Transactor&) {},
                   [this, plan, message] {
                       // Filled before the message, so that the operator reads it with the new
                       // values already in the fields.
                       FillTab(plan);
                       deps_.dialogs.ShowWarning(message);
                   });
}

// The report's values as the operator would enter them.
void UnitReportMenu::FillTab(const RestorePlan& plan) {
    const ConfigTabControls& c = deps_.config;
    for (const RestoreItem* item : plan.ToApply()) {
        const SettingEntry& entry = EntryOf(item->setting);
        // Dereferenced without a check, so ToApply must yield only items that carry a report
        // value.
        const uint32_t value = *item->reportValue;
        switch (entry.editor) {
            case EditorKind::MaskBoxes:
                OperatorTicks(c.BoxesOf(entry.id), value);
                break;
            case EditorKind::LineEdit:
                OperatorTypes(c.ControlOf<QLineEdit>(entry.id),
                              QString::fromStdString(entry.fieldText(value)));
                break;
            case EditorKind::List: {
                auto* list = c.ControlOf<QComboBox>(entry.id);
                // Looked up by the item's data, not its position, so the setting's raw value need
                // not match the order of the list.
                OperatorPicks(list, list->findData(value));
                break;
            }
        }
    }
}
