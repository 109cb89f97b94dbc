// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/config_tab.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "modbus/serial_port.h"

#include "config/apply_rules.h"
#include "session/unit_session.h"
#include "unit/register_map.h"
#include "widgets/dialogs.h"
#include "widgets/errors.h"

namespace {

// Keeps an application-wide cursor for one scope: the busy cursor while Apply
// runs, the ordinary one while it asks a question.
class CursorOverride {
public:
    explicit CursorOverride(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(shape); }
    ~CursorOverride() { QGuiApplication::restoreOverrideCursor(); }
    CursorOverride(const CursorOverride&) = delete;
    CursorOverride& operator=(const CursorOverride&) = delete;
};

std::string TextOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// Box i ticks bit i-1.
void TickFromMask(const std::vector<QCheckBox*>& boxes, uint16_t mask) {
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->setChecked(mask & (1u << i));
}

uint16_t MaskFromTicks(const std::vector<QCheckBox*>& boxes) {
    uint16_t mask = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked()) mask |= static_cast<uint16_t>(1u << i);
    return mask;
}

// A line edit whose entry Apply takes as the number last typed in it: the
// slave address, kept as it is typed.
bool TypedNumber(const SettingEntry& entry) {
    return entry.editor == EditorKind::LineEdit && entry.conversion == EntryConversion::AsGiven;
}

// The register value a drop-down list carries on its selected item.
uint16_t SelectedValue(const QComboBox* list) {
    return static_cast<uint16_t>(list->currentData().toUInt());
}

// A field that a load could not fill: empty, and saying why.
void ShowNotRead(QLineEdit* edit) {
    edit->clear();
    edit->setPlaceholderText(QStringLiteral("not read"));
}

void ShowRead(QLineEdit* edit, const std::string& text) {
    edit->setPlaceholderText(QString());
    edit->setText(QString::fromStdString(text));
}

// The pick a list shows for what the unit holds: a source channel beyond the
// last selects "Disabled", an RS422/485 rate code beyond the last "57600", and
// a rate not known nothing.
int ShownListIndex(SettingId id, std::optional<uint32_t> value) {
    constexpr uint32_t kLastBaud422Code = 7;
    constexpr uint32_t kBaud422CodeBeyondRange = 6;
    const uint32_t held = value.value_or(0);
    if (id == SettingId::SourceChannel)
        return held <= reg::kLastPcorChannel ? static_cast<int>(held) : 0;
    return static_cast<int>(held > kLastBaud422Code ? kBaud422CodeBeyondRange : held) - 1;
}

void SetTextIfChanged(QLineEdit* edit, const std::string& text) {
    const QString wanted = QString::fromStdString(text);
    if (edit->text() != wanted) edit->setText(wanted);
}

constexpr const char* kLeaveQuestion =
    "Changes on the configuration tab have not been applied.\n\n"
    "Apply them, discard them, or stay on this tab?";

}  // namespace

// From the click to the end of the Apply: the button disabled, the cursor busy.
class ConfigTab::ApplyBusy {
public:
    explicit ApplyBusy(QPushButton* button) : button_(button) { button_->setEnabled(false); }
    ~ApplyBusy() {
        if (button_) button_->setEnabled(true);
    }
    ApplyBusy(const ApplyBusy&) = delete;
    ApplyBusy& operator=(const ApplyBusy&) = delete;

private:
    QPointer<QPushButton> button_;
    CursorOverride cursor_{Qt::WaitCursor};
};

// The masks as the unit holds them, read just before Apply changes them.
struct ConfigTab::HeldMasks {
    PerSetting<std::optional<uint16_t>> held;
    PerSetting<TransactionResult> read;
    std::string portError;
};

ConfigTab::ConfigTab(ConfigTabDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), c_(deps_.controls) {
    ConnectChangeHandlers();
    ConnectOperatorEdits();
}

// Every change shows Apply; the address field checks what was typed first.
void ConfigTab::ConnectChangeHandlers() {
    for (const SettingEntry& entry : kSettings) {
        switch (entry.editor) {
            case EditorKind::MaskBoxes:
                for (QCheckBox* box : c_.BoxesOf(entry.id))
                    connect(box, &QCheckBox::toggled, this, &ConfigTab::InversionBoxClick);
                break;
            case EditorKind::LineEdit:
                connect(
                    c_.ControlOf<QLineEdit>(entry.id), &QLineEdit::textChanged, this,
                    TypedNumber(entry) ? &ConfigTab::LEslave_addrChange : &ConfigTab::FieldChange);
                break;
            case EditorKind::List:
                // A list's change handler is for the operator's pick only.
                connect(c_.ControlOf<QComboBox>(entry.id), &QComboBox::activated, this,
                        &ConfigTab::FieldChange);
                break;
        }
    }
}

// Only what the operator does marks a setting changed: text the poll decode,
// the loading or the tab change puts into a field is what the unit holds.
void ConfigTab::ConnectOperatorEdits() {
    for (const SettingEntry& entry : kSettings) {
        const SettingId id = entry.id;
        const auto mark = [this, id] { edits_.OperatorEdited(id); };
        switch (entry.editor) {
            case EditorKind::MaskBoxes: {
                // Each box clicked is one bit of the operator's change to its mask.
                const std::vector<QCheckBox*> boxes = c_.BoxesOf(id);
                for (size_t i = 0; i < boxes.size(); ++i)
                    connect(boxes[i], &QCheckBox::clicked, this, [this, id, i] {
                        edits_.OperatorEdited(id);
                        boxesClicked_[id] |= static_cast<uint16_t>(1u << i);
                    });
                break;
            }
            case EditorKind::LineEdit:
                connect(c_.ControlOf<QLineEdit>(id), &QLineEdit::textEdited, this, mark);
                break;
            case EditorKind::List:
                connect(c_.ControlOf<QComboBox>(id), &QComboBox::activated, this, mark);
                break;
        }
    }
}

void ConfigTab::InversionBoxClick() {
    c_.Bapply->show();
}

void ConfigTab::FieldChange() {
    c_.Bapply->show();
}

// The edit's text may be one that does not convert (the operator deleted the
// last digit): the error box says so and nothing else changes.
void ConfigTab::LEslave_addrChange() {
    RunHandler(deps_.dialogs, [this] {
        const int32_t address = StrToInt(TextOf(c_.LEslave_addr));
        NewSlaveAddress = static_cast<uint16_t>(address);
        c_.Bapply->setVisible(IsSlaveAddress(NewSlaveAddress));
    });
}

void ConfigTab::TSconfigShow() {
    deps_.session.StopPolling();
    ForgetEdits();
    FillFromState();
    const std::optional<uint16_t> unitType = deps_.session.Unit().identity.unitType;
    auto read = std::make_shared<std::vector<SettingId>>();
    deps_.session.Cycle().Run([read, unitType](Transactor& link) { *read = ReadUnitSettings(link, unitType); },
                   [this, read, unitType] { ShowLoaded(SettingsReadOnTheirOwn(unitType), *read); });
}

// Edits belong to the visit that made them: the next visit starts with
// none, whatever the fields were left holding.
void ConfigTab::ForgetEdits() {
    edits_.ForgetAll();
    boxesClicked_ = {};
}

bool ConfigTab::HasUnappliedEdits() const {
    return edits_.Any();
}

void ConfigTab::SetLocks(const SettingLocks& locks) {
    edits_.locks = locks;
    for (const SettingEntry& entry : kSettings)
        if (entry.lock != FileLock::None)
            c_.ControlOf<QWidget>(entry.id)->setEnabled(!locks.Locked(entry.id));
}

std::optional<uint32_t> ConfigTab::Held(SettingId id) const {
    return deps_.session.Unit().settings[id].value;
}

std::optional<uint32_t> ConfigTab::FwdRevTimeout() const {
    return Held(SettingId::FwdRevTimeout);
}

std::optional<uint32_t> ConfigTab::DebounceMs() const {
    return Held(SettingId::Debounce);
}

bool ConfigTab::MayLeave() {
    if (Applying() || !HasUnappliedEdits()) return true;
    enum Answer : size_t { Apply, Discard, Stay };
    switch (deps_.dialogs.Choose(kLeaveQuestion, {"Apply", "Discard", "Stay"})) {
        case Apply:
            // A clean Apply ends on the information tab by itself; one that
            // leaves something untaken stays here to say so.
            RunHandler(deps_.dialogs, [this] { BapplyClick(); });
            return false;
        case Discard:
            ForgetEdits();
            return true;
        default:
            return false;
    }
}

// What the poll's reads brought, as the unit state holds it; the fields the
// tab's own loading reads are filled when it has read them. A line edit's
// text set here runs its change handling as after typing (the window hides
// Apply again once the tab is shown); the lists' picks run none.
void ConfigTab::FillFromState() {
    const UnitIdentity& identity = deps_.session.Unit().identity;
    // Until an info block has been read, the groups and lists stay as they were.
    const bool infoRead = identity.unitType.has_value();
    if (infoRead) {
        c_.GBcom1->setVisible(identity.HasExtendedConfig());
        c_.GBprescomp->setVisible(identity.HasExtendedConfig());
        c_.LEdebounce->setVisible(identity.HasDebounce());
    }
    const std::vector<SettingId> loaded = SettingsReadOnTheirOwn(identity.unitType);
    for (const SettingEntry& entry : kSettings) {
        const std::optional<uint32_t> value = Held(entry.id);
        switch (entry.editor) {
            case EditorKind::MaskBoxes:
                TickFromMask(c_.BoxesOf(entry.id), BelievedMask(entry.id));
                break;
            case EditorKind::List:
                if (infoRead)
                    c_.ControlOf<QComboBox>(entry.id)->setCurrentIndex(
                        ShownListIndex(entry.id, value));
                break;
            case EditorKind::LineEdit:
                if (entry.id == SettingId::SlaveAddress) {
                    ShowSlaveAddress();
                } else if (value && std::ranges::find(loaded, entry.id) == loaded.end()) {
                    SetTextIfChanged(c_.ControlOf<QLineEdit>(entry.id), entry.fieldText(*value));
                }
                break;
        }
    }
}

void ConfigTab::ShowSlaveAddress() {
    // What the program puts here is no entry of the operator's to check.
    const QSignalBlocker quiet(c_.LEslave_addr);
    if (const std::optional<uint32_t> address = Held(SettingId::SlaveAddress)) {
        ShowRead(c_.LEslave_addr, std::to_string(*address));
        NewSlaveAddress = static_cast<uint16_t>(*address);
    } else {
        ShowNotRead(c_.LEslave_addr);
    }
}

// A field shows only what a good reply of this loading said (the poll's
// decode put it into the unit state). Freshly read, it holds nothing of the
// operator's any more, so its mark goes too. What the loading fills in is no
// change of the operator's: Apply stays as the tab change left it.
void ConfigTab::ShowLoaded(const std::vector<SettingId>& loaded,
                           const std::vector<SettingId>& read) {
    const bool applyShown = !c_.Bapply->isHidden();
    for (SettingId id : loaded) {
        QLineEdit* field = c_.ControlOf<QLineEdit>(id);
        const std::optional<uint32_t> value = Held(id);
        if (value && std::ranges::find(read, id) != read.end()) {
            ShowRead(field, EntryOf(id).fieldText(*value));
        } else {
            ShowNotRead(field);
        }
    }
    edits_.Loaded(loaded);
    c_.Bapply->setVisible(applyShown);
}

void ConfigTab::BapplyClick() {
    if (Applying()) return;  // one Apply per click, however fast the clicks come
    ApplyEntries entries = Entries();
    // Every entry converts and fits, or nothing at all is sent.
    const std::vector<SettingWrite> plan =
        PlanApply(entries, deps_.session.Unit().settings, edits_.locks);
    const bool masksChanged =
        std::ranges::any_of(boxesClicked_.items, [](uint16_t b) { return b != 0; });
    if (!masksChanged && plan.empty()) {
        deps_.showInfoTab();
        deps_.session.ResumePollingFromIdentity();
        return;
    }
    auto busy = std::make_shared<ApplyBusy>(c_.Bapply);
    busy_ = busy;
    if (!masksChanged) return RunApply(plan, {}, busy);
    ReadMasksThenApply(std::move(entries), busy);
}

ApplyEntries ConfigTab::Entries() {
    return edits_.Entries(deps_.session.Unit().identity.unitType,
                          [this](SettingId id) { return FieldEntryOf(id); });
}

// What a setting's control gives Apply: a list its pick, a line edit its text,
// the address field the number last typed in it; the masks are read first.
std::optional<FieldEntry> ConfigTab::FieldEntryOf(SettingId id) const {
    const SettingEntry& entry = EntryOf(id);
    switch (entry.editor) {
        case EditorKind::List:
            return FieldEntry{uint32_t{SelectedValue(c_.ControlOf<QComboBox>(id))}};
        case EditorKind::LineEdit:
            if (TypedNumber(entry)) return FieldEntry{uint32_t{NewSlaveAddress}};
            return FieldEntry{TextOf(c_.ControlOf<QLineEdit>(id))};
        case EditorKind::MaskBoxes:
            break;
    }
    return std::nullopt;
}

// A mask is written as the unit holds it now with only the boxes the operator
// clicked changed: what the tool believed (maybe never read, maybe a write
// whose read-back failed) decides nothing.
void ConfigTab::ReadMasksThenApply(ApplyEntries entries, std::shared_ptr<ApplyBusy> busy) {
    auto held = std::make_shared<HeldMasks>();
    const PerSetting<uint16_t> clicked = boxesClicked_;
    deps_.session.Cycle().Run(
        [held, clicked](Transactor& link) {
            try {
                for (const SettingEntry& entry : kSettings)
                    if (clicked[entry.id] != 0)
                        held->held[entry.id] = ReadHeldMask(link, entry.id, held->read[entry.id]);
            } catch (const PortError& e) {
                held->portError = e.what();
            }
        },
        [this, entries = std::move(entries), held, busy] {
            ApplyWithHeldMasks(entries, *held, busy);
        });
}

void ConfigTab::ApplyWithHeldMasks(ApplyEntries entries, const HeldMasks& held,
                                   std::shared_ptr<ApplyBusy> busy) {
    ApplyReport notWritten;
    notWritten.portError = held.portError;
    for (const SettingEntry& entry : kSettings) {
        const SettingId mask = entry.id;
        const uint16_t clicked = boxesClicked_[mask];
        if (clicked == 0) continue;
        const std::optional<uint16_t>& heldMask = held.held[mask];
        if (!heldMask) {
            notWritten.settings.push_back(NotReadFirst(mask, held.read[mask]));
            continue;
        }
        const uint16_t wanted = MaskWithChange(*heldMask, MaskFromTicks(c_.BoxesOf(mask)), clicked);
        if (wanted != *heldMask) {
            entries[mask] = FieldEntry{uint32_t{wanted}};
            continue;
        }
        // The unit already holds what the operator asked for.
        NoteTaken(mask);
    }
    std::optional<FieldEntry>& outputs = entries[SettingId::OutputInversion];
    if (outputs && !OutputInversionAgreed(*held.held[SettingId::OutputInversion],
                                          static_cast<uint16_t>(std::get<uint32_t>(*outputs))))
        outputs.reset();
    const std::vector<SettingWrite> plan =
        PlanApply(entries, deps_.session.Unit().settings, edits_.locks);
    if (plan.empty() && notWritten.settings.empty() && notWritten.portError.empty()) {
        deps_.showInfoTab();
        deps_.session.ResumePollingFromIdentity();
        return;
    }
    RunApply(plan, std::move(notWritten), std::move(busy));
}

// A new output inversion that would close a contact is written only when the
// operator agrees. Every contact it would close is named, judged from the
// mask the unit was read to hold.
bool ConfigTab::OutputInversionAgreed(uint16_t heldMask, uint16_t newMask) {
    const uint16_t closing = ClosingSet(heldMask, newMask, deps_.session.Outputs().SavedOutputs);
    if (closing == 0) return true;
    CursorOverride ordinary(Qt::ArrowCursor);
    if (deps_.dialogs.ConfirmWarning(ClosingConfirmation(closing))) return true;
    if (deps_.showNotice) deps_.showNotice(ClosingDeclinedNotice(closing));
    return false;
}

void ConfigTab::RunApply(const std::vector<SettingWrite>& plan, ApplyReport notWritten,
                         std::shared_ptr<ApplyBusy> busy) {
    auto report = std::make_shared<ApplyReport>(std::move(notWritten));
    const uint16_t unlockCode = deps_.writeUnlockCode;
    deps_.session.Cycle().Run(
        [report, plan, unlockCode](Transactor& link) {
            RunApplyPlan(link, plan, unlockCode, *report);
        },
        [this, report, busy] {
            SettingResult* baud = nullptr;
            for (SettingResult& r : report->settings)
                if (r.write.setting == SettingId::Baud422 && r.Sent()) baud = &r;
            if (baud == nullptr || !report->portError.empty()) return FinishApply(*report);
            // The unit answers at its new rate once the write is out: find it,
            // then ask the unit which rate it holds. A port that failed during
            // the detection ends the Apply there, on this tab, with that one
            // error shown.
            deps_.autoBaud([this, report, baud, busy] {
                deps_.session.Cycle().Run([report, baud](Transactor& link) { ReadBack(link, *baud, *report); },
                               [this, report, busy] { FinishApply(*report); });
            });
        });
}

void ConfigTab::FinishApply(const ApplyReport& report) {
    TakeConfirmed(report);
    const std::string message = ApplyMessage(report);
    if (!report.AllConfirmed() || !report.portError.empty()) {
        deps_.dialogs.ShowError(message);
        return;
    }
    deps_.showInfoTab();
    deps_.session.ResumePollingFromIdentity();
    if (deps_.showNotice) deps_.showNotice(message);
    // A value a rule replaced is not news to pass by on the status line.
    const bool replaced = std::any_of(report.settings.begin(), report.settings.end(),
                                      [](const SettingResult& r) {
                                          return r.write.replacedEntry.has_value();
                                      });
    if (replaced) deps_.dialogs.ShowWarning(message);
}

// A mask never read ticks no box; Apply reads it fresh before writing it.
uint16_t ConfigTab::BelievedMask(SettingId mask) const {
    return static_cast<uint16_t>(Held(mask).value_or(0));
}

// The unit holds what the control shows: nothing of it is left to apply.
void ConfigTab::NoteTaken(SettingId id) {
    edits_.Taken(id);
    boxesClicked_[id] = 0;
}

// What the unit took is what it now holds: its mark goes, and the unit state
// that Apply compares with follows.
void ConfigTab::TakeConfirmed(const ApplyReport& report) {
    StatusDecoder& decoder = deps_.session.Decoder();
    // Confirmed by the read-backs, the last good replies before this.
    const uint32_t confirmedAt = decoder.State().link.lastGoodMs.value_or(0);
    for (const SettingResult& r : report.settings) {
        if (!r.Confirmed()) continue;
        decoder.ConfirmWritten(r.write.setting, r.write.value, confirmedAt);
        NoteTaken(r.write.setting);
    }
}

// Words that need no click: along the foot of the window, gone after a while.
