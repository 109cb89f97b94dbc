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

// Asks the unit on the line who it is, twice as the poll does, so that the
// unit state confirms it; once is enough when it is the unit named before.
// The type it gave, or `known` when it did not answer.
std::optional<uint16_t> ReadWhoIsThere(Transactor& link, const std::optional<UnitKey>& named,
                                       std::optional<uint16_t> known) {
    for (int read = 0; read < 2; ++read) {
        const TransactionResult r =
            link.Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount, 0);
        if (!r.Good()) continue;
        const UnitKey onLine = UnitKeyOfInfo(r.reply);
        known = onLine.unitType;
        if (onLine == named) break;
    }
    return known;
}

std::string EditsForAnotherQuestion(const UnitKey& madeFor, const UnitKey& onLine) {
    return "The changes on this tab were made for unit " + madeFor.serial + " (type " +
           std::to_string(madeFor.unitType) + "). The unit on the line now is " + onLine.serial +
           " (type " + std::to_string(onLine.unitType) +
           ").\n\nWrite them to unit " + onLine.serial +
           "? Settings its type does not have are left out.";
}

constexpr const char* kNoUnitToWriteTo =
    "Nothing was written: no unit on this port has said who it is yet. Show the information "
    "tab until its serial number is shown, then apply the changes.";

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

// The masks as the unit holds them, read just before Apply changes them, and
// the output drive the closing question is judged by.
struct ConfigTab::HeldMasks {
    UnitCheck check;  // asked first: the masks are read only from the unit meant
    PerSetting<std::optional<uint16_t>> held;
    PerSetting<TransactionResult> read;
    std::optional<uint16_t> drive;
    TransactionResult driveRead;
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

// While the unit on the line may be another than the one named, the tab
// shows nothing as its. Its loading asks who is there first, every time: a
// cable moved with nothing but live reads since would otherwise file the next
// unit's settings under the unit named.
void ConfigTab::TSconfigShow() {
    deps_.session.StopPolling();
    ForgetEdits();
    const UnitIdentity& identity = deps_.session.Unit().identity;
    const bool inDoubt = !identity.confirmed;
    const std::optional<UnitKey> named = NamedUnit(identity);
    editsFor_ = inDoubt ? std::nullopt : named;
    FillFromState();
    auto unitType = std::make_shared<std::optional<uint16_t>>(identity.unitType);
    auto read = std::make_shared<std::vector<SettingId>>();
    deps_.session.Cycle().Run(
        [read, unitType, named](Transactor& link) {
            *unitType = ReadWhoIsThere(link, named, *unitType);
            *read = ReadUnitSettings(link, *unitType);
        },
        [this, read, unitType, inDoubt, named] {
            const UnitIdentity& now = deps_.session.Unit().identity;
            if (inDoubt || !now.confirmed || NamedUnit(now) != named) {
                const bool applyShown = !c_.Bapply->isHidden();
                editsFor_ = now.confirmed ? NamedUnit(now) : std::nullopt;
                FillFromState();
                c_.Bapply->setVisible(applyShown);
            }
            ShowLoaded(SettingsReadOnTheirOwn(*unitType), *read);
        });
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
    ShowEditsFor();
    const UnitIdentity& identity = deps_.session.Unit().identity;
    if (!identity.confirmed) return ShowNothingRead();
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
                c_.NotReadOf(entry.id)->setVisible(!value);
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

void ConfigTab::ShowNothingRead() {
    // What the program puts into the address field is no entry of the operator's to check.
    const QSignalBlocker quiet(c_.LEslave_addr);
    for (const SettingEntry& entry : kSettings) {
        switch (entry.editor) {
            case EditorKind::MaskBoxes:
                TickFromMask(c_.BoxesOf(entry.id), 0);
                c_.NotReadOf(entry.id)->show();
                break;
            case EditorKind::List:
                c_.ControlOf<QComboBox>(entry.id)->setCurrentIndex(-1);
                break;
            case EditorKind::LineEdit:
                ShowNotRead(c_.ControlOf<QLineEdit>(entry.id));
                break;
        }
    }
}

// Edits made while the unit named is in doubt are for that unit: Apply asks
// the unit on the line who it is before anything goes out.
std::optional<UnitKey> ConfigTab::EditsFor() const {
    if (editsFor_) return editsFor_;
    return NamedUnit(deps_.session.Unit().identity);
}

void ConfigTab::ShowEditsFor() {
    const UnitIdentity& identity = deps_.session.Unit().identity;
    const bool another = editsFor_ && (!identity.confirmed || NamedUnit(identity) != editsFor_);
    c_.LeditsFor->setText(another ? QStringLiteral("Changes made for unit %1")
                                        .arg(QString::fromStdString(editsFor_->serial))
                                  : QString());
    c_.LeditsFor->setVisible(another);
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
    // What there is to apply is judged for the unit the edits were made for:
    // another one on the line now is asked about before anything is written,
    // and an edit its type lacks is not dropped unsaid.
    const std::optional<UnitKey> unit = EditsFor();
    const Pending pending = PendingApply(unit);
    if (pending.Empty()) return BackToPolling();
    if (!unit) throw std::runtime_error(kNoUnitToWriteTo);
    if (!ReplacedEntriesAgreed(pending.plan)) return;
    editsAtStart_ = edits_.Counts();
    auto busy = std::make_shared<ApplyBusy>(c_.Bapply);
    busy_ = busy;
    StartApply(*unit, std::move(busy));
}

// A value other than the one typed is written only when the operator
// agrees; otherwise nothing is, and the entry stays marked on the tab.
bool ConfigTab::ReplacedEntriesAgreed(const std::vector<SettingWrite>& plan) {
    const std::string question = ReplacedQuestion(plan);
    if (question.empty()) return true;
    CursorOverride ordinary(Qt::ArrowCursor);
    if (deps_.dialogs.ConfirmWarning(question)) return true;
    if (deps_.showNotice) deps_.showNotice("Nothing written: change the entry and click Apply");
    return false;
}

// Every entry converts and fits, or nothing at all is sent: a conversion
// error throws. The entries are of the settings `unit`'s type has.
ConfigTab::Pending ConfigTab::PendingApply(const std::optional<UnitKey>& unit) {
    Pending pending{Entries(TypeOf(unit)), {}, false};
    pending.plan = PlanApply(pending.entries, deps_.session.Unit().settings, edits_.locks);
    pending.masksChanged =
        std::ranges::any_of(boxesClicked_.items, [](uint16_t b) { return b != 0; });
    return pending;
}

void ConfigTab::BackToPolling() {
    deps_.showInfoTab();
    deps_.session.ResumePollingFromIdentity();
}

// The edits as they stand now, for `unit`; when none of them is a setting
// its type has, nothing is written.
void ConfigTab::StartApply(const UnitKey& unit, std::shared_ptr<ApplyBusy> busy) {
    Pending pending = PendingApply(unit);
    if (pending.Empty()) return BackToPolling();
    if (!pending.masksChanged) return RunApply(pending.plan, {}, unit, std::move(busy));
    ReadMasksThenApply(std::move(pending.entries), unit, std::move(busy));
}

// The latest info read's type when the unit on the line is confirmed as
// `unit`; else the type `unit` was confirmed with.
std::optional<uint16_t> ConfigTab::TypeOf(const std::optional<UnitKey>& unit) const {
    const UnitIdentity& identity = deps_.session.Unit().identity;
    if (!unit || (identity.confirmed && NamedUnit(identity) == unit)) return identity.unitType;
    return unit->unitType;
}

ApplyEntries ConfigTab::Entries(std::optional<uint16_t> unitType) {
    return edits_.Entries(unitType,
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
// The closing question is judged from the drive the unit gives its outputs
// now: the unit drives them itself, so a drive read before may be old.
void ConfigTab::ReadMasksThenApply(ApplyEntries entries, const UnitKey& unit,
                                   std::shared_ptr<ApplyBusy> busy) {
    auto held = std::make_shared<HeldMasks>();
    const PerSetting<uint16_t> clicked = boxesClicked_;
    deps_.session.Cycle().Run(
        [held, clicked, unit](Transactor& link) {
            try {
                held->check = CheckUnitOnLine(link, unit);
                if (!held->check.ThatUnit()) return;
                for (const SettingEntry& entry : kSettings)
                    if (clicked[entry.id] != 0)
                        held->held[entry.id] = ReadHeldMask(link, entry.id, held->read[entry.id]);
                if (clicked[SettingId::OutputInversion] != 0)
                    held->drive = ReadLowWord(link, reg::kDigOutState, held->driveRead);
            } catch (const PortError& e) {
                held->portError = e.what();
            }
        },
        [this, entries = std::move(entries), held, unit, busy] {
            ApplyWithHeldMasks(entries, *held, unit, busy);
        });
}

void ConfigTab::ApplyWithHeldMasks(ApplyEntries entries, const HeldMasks& held,
                                   const UnitKey& unit, std::shared_ptr<ApplyBusy> busy) {
    ApplyReport notWritten;
    notWritten.portError = held.portError;
    if (held.portError.empty() && held.check.verdict == OnLine::AnotherUnit)
        return OfferToUnitOnLine(unit, held.check, std::move(busy));
    const bool unitSilent = held.portError.empty() && !held.check.ThatUnit();
    if (unitSilent && held.check.read.sent) notWritten.notThatUnit = held.check;
    for (const SettingEntry& entry : kSettings) {
        const SettingId mask = entry.id;
        const uint16_t clicked = boxesClicked_[mask];
        if (clicked == 0) continue;
        const std::optional<uint16_t>& heldMask = held.held[mask];
        if (!heldMask) {
            // Not read when the unit did not say who it is: that is why.
            notWritten.settings.push_back(
                NotReadFirst(mask, unitSilent ? held.check.read : held.read[mask]));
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
    if (outputs && !held.drive) {
        notWritten.settings.push_back(NotReadFirst(SettingId::OutputInversion, held.driveRead));
        outputs.reset();
    }
    if (outputs && !OutputInversionAgreed(*held.held[SettingId::OutputInversion],
                                          static_cast<uint16_t>(std::get<uint32_t>(*outputs)),
                                          *held.drive))
        outputs.reset();
    const std::vector<SettingWrite> plan =
        PlanApply(entries, deps_.session.Unit().settings, edits_.locks);
    if (plan.empty() && notWritten.settings.empty() && notWritten.portError.empty())
        return BackToPolling();
    RunApply(plan, std::move(notWritten), unit, std::move(busy));
}

// A new output inversion that would close a contact is written only when the
// operator agrees. Every contact it would close is named, judged from the
// mask and the drive the unit was read to hold.
bool ConfigTab::OutputInversionAgreed(uint16_t heldMask, uint16_t newMask, uint16_t drive) {
    const uint16_t closing = ClosingSet(heldMask, newMask, drive);
    if (closing == 0) return true;
    CursorOverride ordinary(Qt::ArrowCursor);
    if (deps_.dialogs.ConfirmWarning(ClosingConfirmation(closing))) return true;
    if (deps_.showNotice) deps_.showNotice(ClosingDeclinedNotice(closing));
    return false;
}

void ConfigTab::RunApply(const std::vector<SettingWrite>& plan, ApplyReport notWritten,
                         const UnitKey& unit, std::shared_ptr<ApplyBusy> busy) {
    auto report = std::make_shared<ApplyReport>(std::move(notWritten));
    const uint16_t unlockCode = deps_.writeUnlockCode;
    deps_.session.Cycle().Run(
        [report, plan, unlockCode, unit](Transactor& link) {
            RunApplyPlan(link, plan, unlockCode, unit, *report);
        },
        [this, report, unit, busy] {
            const bool nothingSent = std::none_of(
                report->settings.begin(), report->settings.end(),
                [](const SettingResult& r) { return r.Sent(); });
            if (nothingSent && report->notThatUnit &&
                report->notThatUnit->verdict == OnLine::AnotherUnit)
                return OfferToUnitOnLine(unit, *report->notThatUnit, busy);
            SettingResult* baud = nullptr;
            for (SettingResult& r : report->settings)
                if (r.write.setting == SettingId::Baud422 && r.Sent()) baud = &r;
            if (baud == nullptr || !report->portError.empty()) return FinishApply(*report);
            // The unit answers at its new rate once the write is out: find it,
            // then ask the unit which rate it holds. A port that failed during
            // the detection ends the Apply there, on this tab, with that one
            // error shown.
            deps_.autoBaud([this, report, baud, unit, busy] {
                deps_.session.Cycle().Run(
                    [report, baud, unit](Transactor& link) {
                        ReadBack(link, *baud, unit, *report);
                    },
                    [this, report, busy] { FinishApply(*report); });
            });
        });
}

void ConfigTab::OfferToUnitOnLine(const UnitKey& madeFor, const UnitCheck& check,
                                  std::shared_ptr<ApplyBusy> busy) {
    const UnitKey onLine = *check.found;
    editsFor_ = madeFor;
    bool agreed = false;
    {
        CursorOverride ordinary(Qt::ArrowCursor);
        agreed = deps_.dialogs.ConfirmWarning(EditsForAnotherQuestion(madeFor, onLine));
    }
    if (!agreed) {
        ShowEditsFor();
        if (deps_.showNotice)
            deps_.showNotice("Nothing written: the changes were made for unit " + madeFor.serial);
        return;
    }
    editsFor_ = onLine;
    ShowEditsFor();
    StartApply(onLine, std::move(busy));
}

// A value a rule replaced was asked about before it was written; what the
// operator typed while Apply ran stays on the tab, marked for the next Apply.
void ConfigTab::FinishApply(const ApplyReport& report) {
    TakeConfirmed(report);
    // The status line keeps the port's failure once the box is closed.
    if (!report.portError.empty()) deps_.session.PortFailed(report.portError);
    const std::string typedMeanwhile = EditedDuringApplyText();
    const std::string message = ApplyMessage(report) + typedMeanwhile;
    if (!report.AllConfirmed() || !report.portError.empty() || report.notThatUnit) {
        deps_.dialogs.ShowError(message);
        return;
    }
    if (!typedMeanwhile.empty()) {
        c_.Bapply->show();
        deps_.dialogs.ShowWarning(message);
        return;
    }
    BackToPolling();
    if (deps_.showNotice) deps_.showNotice(message);
}

// "\nChanged while Apply ran, not written yet: Fwd/Rev Timeout."; empty when
// the operator changed nothing meanwhile.
std::string ConfigTab::EditedDuringApplyText() const {
    std::string names;
    for (const SettingEntry& entry : kSettings)
        if (edits_.Marked(entry.id) && edits_.EditedSince(entry.id, editsAtStart_))
            names += (names.empty() ? "" : ", ") + std::string(entry.name);
    if (names.empty()) return {};
    return "\nChanged while Apply ran, not written yet: " + names +
           ". The change stays on the tab for the next Apply.";
}

// A mask never read ticks no box; Apply reads it fresh before writing it.
uint16_t ConfigTab::BelievedMask(SettingId mask) const {
    return static_cast<uint16_t>(Held(mask).value_or(0));
}

// The unit holds what the control showed when Apply began: nothing of it is
// left to apply, unless the operator changed it again since.
void ConfigTab::NoteTaken(SettingId id) {
    if (edits_.EditedSince(id, editsAtStart_)) return;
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
        if (EntryOf(r.write.setting).editor == EditorKind::MaskBoxes)
            c_.NotReadOf(r.write.setting)->hide();
        NoteTaken(r.write.setting);
    }
}

// Words that need no click: along the foot of the window, gone after a while.
