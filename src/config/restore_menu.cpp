// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/restore_menu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <stdexcept>

#include "session/link_jobs.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/last_folders.h"
#include "widgets/unit_read.h"

namespace {

constexpr const char* kReportFilter = "Unit reports (*.json)";

// The operator's own edits, as typing, ticking and picking deliver them: the
// control's value changes and the signal that marks it the operator's runs.
void OperatorTypes(QLineEdit* edit, const QString& text) {
    // setText emits textChanged but not textEdited, so without the second line a handler that
    // listens for the operator's typing would not run.
    edit->setText(text);
    emit edit->textEdited(text);
}

void OperatorPicks(QComboBox* list, int index) {
    // findData gives -1 for a value the list does not offer; the list then keeps its selection and
    // no signal is sent.
    if (index < 0) return;
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void OperatorTicks(const std::vector<QCheckBox*>& boxes, uint32_t mask) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Box i stands for bit i, so mask 5 ticks boxes 0 and 2 and unticks the others.
        const bool ticked = (mask >> i & 1u) != 0;
        // A real click always changes the box, so one that is already right gets no clicked
        // signal. setChecked does not send clicked itself, hence the emit below.
        if (boxes[i]->isChecked() == ticked) continue;
        boxes[i]->setChecked(ticked);
        emit boxes[i]->clicked(ticked);
    }
}

QByteArray ReadWhole(const std::string& path) {
    // The path is a string in the local 8-bit encoding, and the error text is turned back into the
    // same encoding to join it.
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

}  // namespace

RestoreMenu::RestoreMenu(RestoreMenuDeps deps, FileDialogs& files, QMenu* file, QAction* before,
                         QObject* parent)
    : QObject(parent), deps_(std::move(deps)), files_(&files) {
    // The menu owns the action, while the connection ends with this object.
    applyFromReport1_ = new QAction(QStringLiteral("&Apply Settings From Report..."), file);
    applyFromReport1_->setObjectName(QStringLiteral("ApplyFromReport1"));
    file->insertAction(before, applyFromReport1_);
    connect(applyFromReport1_, &QAction::triggered, this, &RestoreMenu::ApplyFromReport1Click);
}

void RestoreMenu::ApplyFromReport1Click() {
    RunHandler(deps_.dialogs, [this] {
        const std::optional<std::string> chosen = files_->AskOpenFile(
            "Apply Settings From Report", deps_.folders.FolderFor(FileKind::Report), kReportFilter);
        if (!chosen) return;
        // The folder is remembered before the file is read, so it is kept even if the report turns
        // out to be unreadable.
        deps_.folders.Remember(FileKind::Report, *chosen);
        // The report is parsed before the unit is asked, so a bad file fails without any traffic
        // on the link. The callback below holds its own copy of the result and does not depend on
        // this function still running.
        const UnitReport saved = ReadReportJson(ReadWhole(*chosen));
        ReadUnitForReportAsJob(deps_.jobs, deps_.dialogs, deps_.tempUnit, UnitReport{},
                               [this, saved](const UnitReport& unit, UnitRead read) {
                                   LoadReport(saved, unit, read);
                               });
    });
}

void RestoreMenu::LoadReport(const UnitReport& saved, const UnitReport& unit, UnitRead read) {
    if (read == UnitRead::UnitChanged)
        throw std::runtime_error("The unit on the line changed while it was read; nothing was "
                                 "loaded");
    // Without the unit's serial number and type there is nothing to compare
    // the report with, nor to know which settings the unit has.
    if (read != UnitRead::Read || !unit.serialNumber || !unit.unitType)
        throw std::runtime_error(
            "The unit did not tell its serial number and type, so the report cannot be compared "
            "with it; nothing was loaded");
    // An unread serial number in the report counts as different and leads to the question too. The
    // unit's own number is present here, since the check above throws without it.
    if (saved.serialNumber != unit.serialNumber &&
        !deps_.dialogs.ConfirmWarning(OtherUnitQuestion(
            saved.serialNumber.value_or("(serial number not read)"), *unit.serialNumber)))
        return;
    // The locks are fetched at this moment, not when the menu was built, so the plan follows the
    // ones in force now.
    const RestorePlan plan =
        PlanRestore(saved.settings, unit.settings, unit.unitType, deps_.locks());
    // The tab's loading goes to the link first; the report's values go into
    // the fields after it has shown what the unit holds.
    deps_.showConfigTab();
    const std::string message = RestoreMessage(plan, ReportOf(saved));
    // The job itself does nothing on the link; it is there for its completion callback, which
    // takes its turn behind the loading just requested. Filling the tab directly would let that
    // loading overwrite the report's values.
    deps_.jobs.Run([](Transactor&) {},
                   [this, plan, message] {
                       // The fields are filled before the message appears, because its text says
                       // that the settings are now on the tab.
                       FillTab(plan);
                       deps_.dialogs.ShowWarning(message);
                   });
}

// The report's values as the operator would enter them.
void RestoreMenu::FillTab(const RestorePlan& plan) {
    const ConfigTabControls& c = deps_.config;
    for (const RestoreItem* item : plan.ToApply()) {
        const SettingEntry& entry = EntryOf(item->setting);
        // ToApply gives only items judged Differs, which have a report value. The report's value
        // is entered, not the one in `written`: the tab's own conversion makes that of it when
        // Apply runs.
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
                OperatorPicks(list, list->findData(value));
                break;
            }
        }
    }
}
