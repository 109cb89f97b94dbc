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
#include "session/link_jobs.h"
#include "session/output_cycle.h"
#include "session/status_decoder.h"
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
template <std::size_t N>
void TickFromMask(const ControlRow<QCheckBox, N>& boxes, uint16_t mask) {
    for (int i = 1; i <= boxes.Count; ++i) boxes(i)->setChecked(mask & (1u << (i - 1)));
}

template <std::size_t N>
uint16_t MaskFromTicks(const ControlRow<QCheckBox, N>& boxes) {
    uint16_t mask = 0;
    for (int i = 1; i <= boxes.Count; ++i)
        if (boxes(i)->isChecked()) mask |= static_cast<uint16_t>(1u << (i - 1));
    return mask;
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

void ShowRead(QLineEdit* edit, uint32_t value) {
    edit->setPlaceholderText(QString());
    edit->setText(QString::number(value));
}

// The unit state's name of a setting Apply writes.
HeldSetting HeldOf(Setting setting) {
    switch (setting) {
        case Setting::InputInversion:
            return HeldSetting::DigInInvertMask;
        case Setting::OutputInversion:
            return HeldSetting::DigOutInvertMask;
        case Setting::FwdRevTimeout:
            return HeldSetting::FwdRevTimeout;
        case Setting::Debounce:
            return HeldSetting::Debounce;
        case Setting::SlaveAddress:
            return HeldSetting::SlaveAddress;
        case Setting::SourceChannel:
            return HeldSetting::PcorSource;
        case Setting::PressureSlave:
            return HeldSetting::PcorSlave;
        case Setting::PressureRegister:
            return HeldSetting::PcorRegister;
        case Setting::PressureAt4mA:
            return HeldSetting::PressureAt4mA;
        case Setting::PressureAt20mA:
            return HeldSetting::PressureAt20mA;
        case Setting::Baud422:
            return HeldSetting::Baud422Code;
    }
    return HeldSetting::DigInInvertMask;
}

constexpr const char* kLeaveQuestion =
    "Changes on the configuration tab have not been applied.\r\r"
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
    std::optional<uint16_t> input;
    std::optional<uint16_t> output;
    TransactionResult inputRead;
    TransactionResult outputRead;
    std::string portError;
};

ConfigTab::ConfigTab(ConfigTabDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), c_(deps_.controls) {
    ConnectChangeHandlers();
    ConnectOperatorEdits();
}

void ConfigTab::ConnectChangeHandlers() {
    for (QCheckBox* box : c_.CBinvdigin.items)
        connect(box, &QCheckBox::toggled, this, &ConfigTab::InversionBoxClick);
    for (QCheckBox* box : c_.CBinvdigout.items)
        connect(box, &QCheckBox::toggled, this, &ConfigTab::InversionBoxClick);
    connect(c_.LEfwdrevtout, &QLineEdit::textChanged, this, &ConfigTab::LEfwdrevtoutChange);
    connect(c_.LEslave_addr, &QLineEdit::textChanged, this, &ConfigTab::LEslave_addrChange);
    connect(c_.LEdebounce, &QLineEdit::textChanged, this, &ConfigTab::LEdebounceChange);
    // A list's change handler is for the operator's pick only.
    connect(c_.CBbaud422, &QComboBox::activated, this, &ConfigTab::CBbaud422Change);
    connect(c_.CBpcorchan, &QComboBox::activated, this, &ConfigTab::CBpcorchanChange);
    for (QLineEdit* edit : {c_.Epcorslave, c_.Epcorreg, c_.Epcorma4, c_.Epcorma20})
        connect(edit, &QLineEdit::textChanged, this, [this] { c_.Bapply->show(); });
}

// Only what the operator does marks a setting changed: text the poll decode,
// the loading or the tab change puts into a field is what the unit holds.
void ConfigTab::ConnectOperatorEdits() {
    const auto mark = [this](int* tag) { return [tag] { *tag = 1; }; };
    // Each box clicked is one bit of the operator's change to its mask.
    const auto markBox = [](int* tag, uint16_t* clicked, int box) {
        return [tag, clicked, box] {
            *tag = 1;
            *clicked |= static_cast<uint16_t>(1u << (box - 1));
        };
    };
    for (int i = 1; i <= c_.CBinvdigin.Count; ++i)
        connect(c_.CBinvdigin(i), &QCheckBox::clicked, this,
                markBox(&Tags.CBinvdigin, &inputBoxesClicked_, i));
    for (int i = 1; i <= c_.CBinvdigout.Count; ++i)
        connect(c_.CBinvdigout(i), &QCheckBox::clicked, this,
                markBox(&Tags.CBinvdigout, &outputBoxesClicked_, i));
    const std::pair<QLineEdit*, int*> edits[] = {
        {c_.LEfwdrevtout, &Tags.LEfwdrevtout}, {c_.LEslave_addr, &Tags.LEslave_addr},
        {c_.LEdebounce, &Tags.LEdebounce},     {c_.Epcorslave, &Tags.Epcorslave},
        {c_.Epcorreg, &Tags.Epcorreg},         {c_.Epcorma4, &Tags.Epcorma4},
        {c_.Epcorma20, &Tags.Epcorma20}};
    for (auto [edit, tag] : edits) connect(edit, &QLineEdit::textEdited, this, mark(tag));
}

void ConfigTab::InversionBoxClick() {
    c_.Bapply->show();
}

void ConfigTab::LEfwdrevtoutChange() {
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

void ConfigTab::LEdebounceChange() {
    c_.Bapply->show();
}

void ConfigTab::CBbaud422Change() {
    TrackedEditChange(Tags.CBbaud422);
}

void ConfigTab::CBpcorchanChange() {
    TrackedEditChange(Tags.CBpcorchan);
}

void ConfigTab::TrackedEditChange(int& tag) {
    tag = 1;
    c_.Bapply->show();
}

void ConfigTab::TSconfigShow() {
    deps_.stopPolling();
    ForgetEdits();
    TickFromMask(c_.CBinvdigin, BelievedMask(Setting::InputInversion));
    TickFromMask(c_.CBinvdigout, BelievedMask(Setting::OutputInversion));
    const bool hasDebounce = deps_.decoder.State().identity.HasDebounce();
    auto loaded = std::make_shared<LoadedSettings>();
    deps_.jobs.Run([loaded, hasDebounce](
                       Transactor& link) { *loaded = ReadUnitSettings(link, hasDebounce); },
                   [this, loaded] { ShowLoaded(*loaded); });
}

// Edits belong to the visit that made them: the next visit starts with
// none, whatever the fields were left holding.
void ConfigTab::ForgetEdits() {
    Tags = EditTags{};
    inputBoxesClicked_ = 0;
    outputBoxesClicked_ = 0;
}

bool ConfigTab::HasUnappliedEdits() const {
    return Tags != EditTags{};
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

void ConfigTab::ShowSlaveAddress(std::optional<uint8_t> address) {
    // What the program puts here is no entry of the operator's to check.
    const QSignalBlocker quiet(c_.LEslave_addr);
    if (address) {
        ShowRead(c_.LEslave_addr, *address);
        NewSlaveAddress = *address;
    } else {
        ShowNotRead(c_.LEslave_addr);
    }
}

// A field shows only what a good reply said. Freshly read, it holds nothing
// of the operator's any more, so its mark goes too. What the loading fills in
// is no change of the operator's: Apply stays as the tab change left it.
void ConfigTab::ShowLoaded(const LoadedSettings& loaded) {
    const bool applyShown = !c_.Bapply->isHidden();
    FwdRevTimeout = loaded.fwdRevTimeout;
    if (loaded.fwdRevTimeout) {
        ShowRead(c_.LEfwdrevtout, *loaded.fwdRevTimeout / 100);
    } else {
        ShowNotRead(c_.LEfwdrevtout);
    }
    Tags.LEfwdrevtout = 0;
    if (deps_.decoder.State().identity.HasDebounce()) {
        DebounceMs = loaded.debounceMs;
        if (loaded.debounceMs) {
            ShowRead(c_.LEdebounce, *loaded.debounceMs);
        } else {
            ShowNotRead(c_.LEdebounce);
        }
        Tags.LEdebounce = 0;
    }
    if (loaded.unitAddress) UnitAddress = loaded.unitAddress;
    c_.Bapply->setVisible(applyShown);
}

void ConfigTab::BapplyClick() {
    if (Applying()) return;  // one Apply per click, however fast the clicks come
    ApplyEntries entries = Entries();
    // Every entry converts and fits, or nothing at all is sent.
    const std::vector<SettingWrite> plan = PlanApply(entries);
    const bool masksChanged = inputBoxesClicked_ != 0 || outputBoxesClicked_ != 0;
    if (!masksChanged && plan.empty()) {
        deps_.showInfoTab();
        deps_.resumePolling();
        return;
    }
    auto busy = std::make_shared<ApplyBusy>(c_.Bapply);
    busy_ = busy;
    if (!masksChanged) return RunApply(plan, {}, busy);
    ReadMasksThenApply(std::move(entries), busy);
}

bool ConfigTab::Writable(const QWidget* field) const {
    return field->isEnabled();
}

ApplyEntries ConfigTab::Entries() {
    const UnitState& unit = deps_.decoder.State();
    ApplyEntries e;
    if (Tags.LEfwdrevtout) e.fwdRevTimeoutSeconds = TextOf(c_.LEfwdrevtout);
    e.heldFwdRevTimeout = FwdRevTimeout;
    if (Tags.LEdebounce && unit.identity.HasDebounce()) e.debounce = TextOf(c_.LEdebounce);
    if (Tags.LEslave_addr && IsSlaveAddress(NewSlaveAddress) && UnitAddress != NewSlaveAddress)
        e.slaveAddress = NewSlaveAddress;
    // The RS422/485 and pressure settings exist only on units that have them;
    // a field the settings file locks is never written.
    if (unit.identity.HasExtendedConfig()) {
        if (Tags.CBpcorchan && Writable(c_.CBpcorchan)) e.sourceChannel = SelectedValue(c_.CBpcorchan);
        if (Tags.Epcorslave && Writable(c_.Epcorslave)) e.pressureSlave = TextOf(c_.Epcorslave);
        if (Tags.Epcorreg && Writable(c_.Epcorreg)) e.pressureRegister = TextOf(c_.Epcorreg);
        if (Tags.Epcorma4 && Writable(c_.Epcorma4)) e.pressureAt4mA = TextOf(c_.Epcorma4);
        if (Tags.Epcorma20 && Writable(c_.Epcorma20)) e.pressureAt20mA = TextOf(c_.Epcorma20);
        if (Tags.CBbaud422) e.baud422Code = SelectedValue(c_.CBbaud422);
    }
    return e;
}

// A mask is written as the unit holds it now with only the boxes the operator
// clicked changed: what the tool believed (maybe never read, maybe a write
// whose read-back failed) decides nothing.
void ConfigTab::ReadMasksThenApply(ApplyEntries entries, std::shared_ptr<ApplyBusy> busy) {
    auto held = std::make_shared<HeldMasks>();
    const bool readInput = inputBoxesClicked_ != 0;
    const bool readOutput = outputBoxesClicked_ != 0;
    deps_.jobs.Run(
        [held, readInput, readOutput](Transactor& link) {
            try {
                if (readInput)
                    held->input = ReadHeldMask(link, Setting::InputInversion, held->inputRead);
                if (readOutput)
                    held->output = ReadHeldMask(link, Setting::OutputInversion, held->outputRead);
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
    const auto take = [&](Setting mask, uint16_t clicked, const std::optional<uint16_t>& heldMask,
                          const TransactionResult& read, uint16_t ticked,
                          std::optional<uint16_t>& entry) {
        if (clicked == 0) return;
        if (!heldMask) {
            notWritten.settings.push_back(NotReadFirst(mask, read));
            return;
        }
        const uint16_t wanted = MaskWithChange(*heldMask, ticked, clicked);
        if (wanted != *heldMask) {
            entry = wanted;
            return;
        }
        // The unit already holds what the operator asked for.
        NoteMaskHeld(mask);
    };
    take(Setting::InputInversion, inputBoxesClicked_, held.input, held.inputRead,
         MaskFromTicks(c_.CBinvdigin), entries.inputInversion);
    take(Setting::OutputInversion, outputBoxesClicked_, held.output, held.outputRead,
         MaskFromTicks(c_.CBinvdigout), entries.outputInversion);
    if (entries.outputInversion && !OutputInversionAgreed(*held.output, *entries.outputInversion))
        entries.outputInversion.reset();
    const std::vector<SettingWrite> plan = PlanApply(entries);
    if (plan.empty() && notWritten.settings.empty() && notWritten.portError.empty()) {
        deps_.showInfoTab();
        deps_.resumePolling();
        return;
    }
    RunApply(plan, std::move(notWritten), std::move(busy));
}

// A new output inversion that would close a contact is written only when the
// operator agrees. Every contact it would close is named, judged from the
// mask the unit was read to hold.
bool ConfigTab::OutputInversionAgreed(uint16_t heldMask, uint16_t newMask) {
    const uint16_t closing = ClosingSet(heldMask, newMask, deps_.outputTest.SavedOutputs);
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
    deps_.jobs.Run(
        [report, plan, unlockCode](Transactor& link) {
            RunApplyPlan(link, plan, unlockCode, *report);
        },
        [this, report, busy] {
            SettingResult* baud = nullptr;
            for (SettingResult& r : report->settings)
                if (r.write.setting == Setting::Baud422 && r.Sent()) baud = &r;
            if (baud == nullptr || !report->portError.empty()) return FinishApply(*report);
            // The unit answers at its new rate once the write is out: find it,
            // then ask the unit which rate it holds. A port that failed during
            // the detection ends the Apply there, on this tab, with that one
            // error shown.
            deps_.autoBaud([this, report, baud, busy] {
                deps_.jobs.Run([report, baud](Transactor& link) { ReadBack(link, *baud, *report); },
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
    deps_.resumePolling();
    if (deps_.showNotice) deps_.showNotice(message);
    // A value a rule replaced is not news to pass by on the status line.
    const bool replaced = std::any_of(report.settings.begin(), report.settings.end(),
                                      [](const SettingResult& r) {
                                          return r.write.replacedEntry.has_value();
                                      });
    if (replaced) deps_.dialogs.ShowWarning(message);
}

// A mask never read ticks no box; Apply reads it fresh before writing it.
uint16_t ConfigTab::BelievedMask(Setting mask) const {
    const HeldSettings& held = deps_.decoder.State().settings;
    const Held<uint16_t>& believed =
        mask == Setting::InputInversion ? held.digInInvertMask : held.digOutInvertMask;
    return believed.value.value_or(0);
}

// The unit holds what the boxes show: nothing of the mask is left to apply.
void ConfigTab::NoteMaskHeld(Setting mask) {
    if (mask == Setting::InputInversion) {
        Tags.CBinvdigin = 0;
        inputBoxesClicked_ = 0;
    } else {
        Tags.CBinvdigout = 0;
        outputBoxesClicked_ = 0;
    }
}

// What the unit took is what it now holds: its flag goes, and the values the
// tab compares with follow.
void ConfigTab::TakeConfirmed(const ApplyReport& report) {
    StatusDecoder& decoder = deps_.decoder;
    // Confirmed by the read-backs, the last good replies before this.
    const uint32_t confirmedAt = decoder.State().link.lastGoodMs.value_or(0);
    for (const SettingResult& r : report.settings) {
        if (!r.Confirmed()) continue;
        const auto value = static_cast<uint16_t>(r.write.value);
        decoder.ConfirmWritten(HeldOf(r.write.setting), r.write.value, confirmedAt);
        switch (r.write.setting) {
            case Setting::InputInversion:
            case Setting::OutputInversion:
                NoteMaskHeld(r.write.setting);
                break;
            case Setting::FwdRevTimeout:
                FwdRevTimeout = value;
                Tags.LEfwdrevtout = 0;
                break;
            case Setting::Debounce:
                DebounceMs = value;
                Tags.LEdebounce = 0;
                break;
            case Setting::SlaveAddress:
                UnitAddress = static_cast<uint8_t>(value);
                Tags.LEslave_addr = 0;
                break;
            case Setting::SourceChannel:
                Tags.CBpcorchan = 0;
                break;
            case Setting::PressureSlave:
                Tags.Epcorslave = 0;
                break;
            case Setting::PressureRegister:
                Tags.Epcorreg = 0;
                break;
            case Setting::PressureAt4mA:
                Tags.Epcorma4 = 0;
                break;
            case Setting::PressureAt20mA:
                Tags.Epcorma20 = 0;
                break;
            case Setting::Baud422:
                Tags.CBbaud422 = 0;
                break;
        }
    }
}

// Words that need no click: along the foot of the window, gone after a while.
