#include "config/config_tab.h"

#include <QGuiApplication>
#include <utility>

#include "app/dialogs.h"
#include "app/errors.h"
#include "config/apply_rules.h"
#include "modbus/link.h"
#include "monitor/output_test.h"
#include "monitor/register_map.h"
#include "monitor/status_decoder.h"
#include "platform/clock.h"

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
uint32_t SelectedValue(const QComboBox* list) {
    return list->currentData().toUInt();
}

}  // namespace

ConfigTab::ConfigTab(ConfigTabDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), c_(deps_.controls) {
    ConnectChangeHandlers();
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
    const std::pair<QLineEdit*, int*> trackedEdits[] = {{c_.Epcorslave, &Tags.Epcorslave},
                                                        {c_.Epcorreg, &Tags.Epcorreg},
                                                        {c_.Epcorma4, &Tags.Epcorma4},
                                                        {c_.Epcorma20, &Tags.Epcorma20}};
    for (auto [edit, tag] : trackedEdits)
        connect(edit, &QLineEdit::textChanged, this, [this, tag] { TrackedEditChange(*tag); });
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
    TrackedEditChange(Tags.LEdebounce);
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
    deps_.Tmodbus.stop();
    TickFromMask(c_.CBinvdigin, deps_.decoder.DigInInvertMask);
    TickFromMask(c_.CBinvdigout, deps_.decoder.DigOutInvertMask);
    deps_.clock.Sleep(LoadPauseMs);
    deps_.link.DrainInput();

    FwdRevTimeout = ReadRegister(reg::kFwdRevTimeout, FwdRevTimeout);
    c_.LEfwdrevtout->setText(QString::number(FwdRevTimeout / 100));
    if (deps_.decoder.HasDebounce) {
        DebounceMs = ReadRegister(reg::kDebounce, DebounceMs);
        c_.LEdebounce->setText(QString::number(DebounceMs));
    }
}

// The value is taken whatever the outcome: a silent unit leaves the cleared
// buffer, so 0; a damaged reply gives what its bytes hold there.
uint16_t ConfigTab::ReadRegister(uint16_t number, uint16_t keep) {
    if (!deps_.link.ModbusTransact(kFnReadHolding, number, 2, 0)) return keep;
    return static_cast<uint16_t>(RegValue(deps_.link.RxBuf, number, number, 1));
}

void ConfigTab::BapplyClick() {
    CursorOverride busy(Qt::WaitCursor);
    StatusDecoder& decoder = deps_.decoder;
    const uint16_t previousInMask = decoder.DigInInvertMask;
    const uint16_t previousOutMask = decoder.DigOutInvertMask;
    const uint16_t previousTimeout = FwdRevTimeout;

    // Converted before the masks are rebuilt: a timeout that does not convert
    // leaves them as the unit has them, so the corrected Apply still finds
    // the inversions changed and writes them.
    FwdRevTimeout = FwdRevTimeoutHundredths(TextOf(c_.LEfwdrevtout));
    decoder.DigInInvertMask = MaskFromTicks(c_.CBinvdigin);
    decoder.DigOutInvertMask = MaskFromTicks(c_.CBinvdigout);

    if (decoder.DigInInvertMask != previousInMask)
        GuardedWrite(reg::kDigInInvert, 1, [&] { return decoder.DigInInvertMask; });
    ApplyOutputInversion(previousOutMask);
    if (FwdRevTimeout != previousTimeout)
        GuardedWrite(reg::kFwdRevTimeout, 1, [this] { return FwdRevTimeout; });
    ApplyDebounce();
    if (SlaveAddressNeedsWrite(NewSlaveAddress, deps_.link.ReplyAddress))
        GuardedWrite(reg::kSlaveAddress, 1, [this] { return NewSlaveAddress; });

    ApplyTracked(Tags.CBpcorchan, reg::kPcorSource, 1,
                 [this] { return SelectedValue(c_.CBpcorchan); });
    ApplyTracked(Tags.Epcorslave, reg::kPcorSlave, 1, [this] {
        return RegisterWordFromText(TextOf(c_.Epcorslave), "Pressure Compensation Slave Addr");
    });
    ApplyTracked(Tags.Epcorreg, reg::kPcorRegister, 1, [this] {
        return RegisterWordFromText(TextOf(c_.Epcorreg), "Pressure Compensation Register");
    });
    ApplyTracked(Tags.Epcorma4, reg::kPressureAt4mA, 2,
                 [this] { return SingleBits(StrToFloat(TextOf(c_.Epcorma4))); });
    ApplyTracked(Tags.Epcorma20, reg::kPressureAt20mA, 2,
                 [this] { return SingleBits(StrToFloat(TextOf(c_.Epcorma20))); });
    ApplyBaud422();
    ResumePolling();
}

void ConfigTab::GuardedWrite(uint16_t registerNumber, uint16_t count,
                             const std::function<uint32_t()>& takeValue) {
    deps_.link.ModbusTransact(kFnWriteMultiple, reg::kWriteUnlock, 1, deps_.writeUnlockCode);
    deps_.clock.Sleep(WritePauseMs);
    deps_.link.ModbusTransact(kFnWriteMultiple, registerNumber, count, takeValue());
    deps_.clock.Sleep(WritePauseMs);
}

void ConfigTab::ApplyTracked(int& tag, uint16_t registerNumber, uint16_t count,
                             const std::function<uint32_t()>& takeValue) {
    if (tag != 1) return;
    GuardedWrite(registerNumber, count, takeValue);
    tag = 0;
}

// A new output inversion that would close a contact is written only when the
// operator agrees; the rebuilt mask stays in memory either way.
void ConfigTab::ApplyOutputInversion(uint16_t previousMask) {
    const uint16_t newMask = deps_.decoder.DigOutInvertMask;
    if (newMask == previousMask) return;
    const uint16_t closing = ClosingSet(previousMask, newMask, deps_.outputTest.SavedOutputs);
    if (closing != 0) {
        CursorOverride ordinary(Qt::ArrowCursor);
        if (!deps_.dialogs.ConfirmWarning(ClosingConfirmation(closing))) return;
    }
    GuardedWrite(reg::kDigOutInvert, 1, [newMask] { return newMask; });
}

void ConfigTab::ApplyDebounce() {
    if (!deps_.decoder.HasDebounce || Tags.LEdebounce != 1) return;
    const uint16_t debounce = DebounceToWrite(StrToInt(TextOf(c_.LEdebounce)));
    GuardedWrite(reg::kDebounce, 1, [debounce] { return debounce; });
    Tags.LEdebounce = 0;
}

// Written last: the unit may answer at the new rate from its reply on, so the
// rate is found again before polling resumes.
void ConfigTab::ApplyBaud422() {
    if (Tags.CBbaud422 != 1) return;
    GuardedWrite(reg::kBaud422, 1, [this] { return SelectedValue(c_.CBbaud422); });
    Tags.CBbaud422 = 0;
    deps_.pollPhase = 0;
    deps_.autoBaud();
}

void ConfigTab::ResumePolling() {
    deps_.showInfoTab();
    deps_.pollPhase = 0;
    if (!deps_.Tmodbus.isActive()) deps_.Tmodbus.start();
}
