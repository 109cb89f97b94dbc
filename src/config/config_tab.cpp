#include "config/config_tab.h"

#include <QGuiApplication>
#include <utility>

#include "app/dialogs.h"
#include "app/errors.h"
#include "config/apply_rules.h"
#include "modbus/transaction.h"
#include "monitor/link_jobs.h"
#include "monitor/output_test.h"
#include "monitor/register_map.h"
#include "monitor/status_decoder.h"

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

// One read of two registers: the first one's value, 0 without a good reply.
uint16_t ReadRegister(Transactor& link, uint16_t number) {
    const TransactionResult result = link.Transact(kFnReadHolding, number, 2, 0);
    if (!result.Good()) return 0;
    return static_cast<uint16_t>(RegValue(result.reply, number, number, 1));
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
    deps_.stopPolling();
    TickFromMask(c_.CBinvdigin, deps_.decoder.DigInInvertMask);
    TickFromMask(c_.CBinvdigout, deps_.decoder.DigOutInvertMask);
    const bool hasDebounce = deps_.decoder.HasDebounce;
    auto timeout = std::make_shared<uint16_t>(0);
    auto debounce = std::make_shared<uint16_t>(0);
    deps_.jobs.Run(
        [hasDebounce, timeout, debounce](Transactor& link) {
            link.Pause(LoadPauseMs);
            link.DrainInput();
            *timeout = ReadRegister(link, reg::kFwdRevTimeout);
            if (hasDebounce) *debounce = ReadRegister(link, reg::kDebounce);
        },
        [this, hasDebounce, timeout, debounce] {
            FwdRevTimeout = *timeout;
            c_.LEfwdrevtout->setText(QString::number(FwdRevTimeout / 100));
            if (!hasDebounce) return;
            DebounceMs = *debounce;
            c_.LEdebounce->setText(QString::number(DebounceMs));
        });
}

// Every entry is converted, and the closing question asked, before the first
// write; the writes then go out as one job.
void ConfigTab::BapplyClick() {
    plannedTags_.clear();
    const std::vector<Write> writes = PlanWrites();
    const std::vector<int*> writtenTags = plannedTags_;
    const bool baudChanged = Tags.CBbaud422 == 1;
    const uint16_t unlockCode = deps_.writeUnlockCode;
    deps_.jobs.Run(
        [writes, unlockCode](Transactor& link) {
            for (const Write& write : writes) GuardedWrite(link, unlockCode, write);
        },
        [this, baudChanged, writtenTags] {
            for (int* tag : writtenTags) *tag = 0;
            // The unit may answer at its new rate from its reply on, so the
            // rate is found again before polling resumes.
            if (baudChanged) deps_.autoBaud();
            deps_.showInfoTab();
            deps_.resumePolling();
        });
}

std::vector<ConfigTab::Write> ConfigTab::PlanWrites() {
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

    std::vector<Write> writes;
    if (decoder.DigInInvertMask != previousInMask)
        writes.push_back({reg::kDigInInvert, 1, decoder.DigInInvertMask});
    if (decoder.DigOutInvertMask != previousOutMask && OutputInversionConfirmed(previousOutMask))
        writes.push_back({reg::kDigOutInvert, 1, decoder.DigOutInvertMask});
    if (FwdRevTimeout != previousTimeout) writes.push_back({reg::kFwdRevTimeout, 1, FwdRevTimeout});
    if (decoder.HasDebounce) {
        PlanTracked(writes, Tags.LEdebounce, reg::kDebounce, 1,
                    [this] { return DebounceToWrite(StrToInt(TextOf(c_.LEdebounce))); });
    }
    if (SlaveAddressNeedsWrite(NewSlaveAddress, deps_.replyAddress()))
        writes.push_back({reg::kSlaveAddress, 1, NewSlaveAddress});
    PlanTracked(writes, Tags.CBpcorchan, reg::kPcorSource, 1,
                [this] { return SelectedValue(c_.CBpcorchan); });
    PlanTracked(writes, Tags.Epcorslave, reg::kPcorSlave, 1, [this] {
        return RegisterWordFromText(TextOf(c_.Epcorslave), "Pressure Compensation Slave Addr");
    });
    PlanTracked(writes, Tags.Epcorreg, reg::kPcorRegister, 1, [this] {
        return RegisterWordFromText(TextOf(c_.Epcorreg), "Pressure Compensation Register");
    });
    PlanTracked(writes, Tags.Epcorma4, reg::kPressureAt4mA, 2,
                [this] { return SingleBits(StrToFloat(TextOf(c_.Epcorma4))); });
    PlanTracked(writes, Tags.Epcorma20, reg::kPressureAt20mA, 2,
                [this] { return SingleBits(StrToFloat(TextOf(c_.Epcorma20))); });
    PlanTracked(writes, Tags.CBbaud422, reg::kBaud422, 1,
                [this] { return SelectedValue(c_.CBbaud422); });
    return writes;
}

void ConfigTab::PlanTracked(std::vector<Write>& writes, int& tag, uint16_t registerNumber,
                            uint16_t count, const std::function<uint32_t()>& takeValue) {
    if (tag != 1) return;
    writes.push_back({registerNumber, count, takeValue()});
    plannedTags_.push_back(&tag);
}

void ConfigTab::GuardedWrite(Transactor& link, uint16_t unlockCode, const Write& write) {
    link.Transact(kFnWriteMultiple, reg::kWriteUnlock, 1, unlockCode);
    link.Pause(WritePauseMs);
    link.Transact(kFnWriteMultiple, write.registerNumber, write.count, write.value);
    link.Pause(WritePauseMs);
}

// A new output inversion that would close a contact is written only when the
// operator agrees; the rebuilt mask stays in memory either way.
bool ConfigTab::OutputInversionConfirmed(uint16_t previousMask) {
    const uint16_t closing =
        ClosingSet(previousMask, deps_.decoder.DigOutInvertMask, deps_.outputTest.SavedOutputs);
    if (closing == 0) return true;
    CursorOverride ordinary(Qt::ArrowCursor);
    return deps_.dialogs.ConfirmWarning(ClosingConfirmation(closing));
}
