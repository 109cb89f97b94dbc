#include "config/apply_plan.h"

#include <algorithm>
#include <bit>

#include "config/apply_rules.h"
#include "monitor/display_text.h"
#include "monitor/outcome_words.h"
#include "monitor/register_map.h"

namespace {

struct SettingPlace {
    Setting setting;
    const char* name;
    uint16_t registerNumber;
    uint16_t count;
    // Where the unit reports it: the inversion masks come back in the live
    // block, as the low word of a pair.
    uint16_t readRegister;
    uint16_t readCount;
};

constexpr SettingPlace kPlaces[] = {
    {Setting::InputInversion, "Digital Input Inversion", reg::kDigInInvert, 1,
     reg::kDigInInvertRead, 2},
    {Setting::OutputInversion, "Digital Output Inversion", reg::kDigOutInvert, 1,
     reg::kDigOutInvertRead, 2},
    {Setting::FwdRevTimeout, "Fwd/Rev Timeout", reg::kFwdRevTimeout, 1, reg::kFwdRevTimeout, 1},
    {Setting::Debounce, "SS Debounce", reg::kDebounce, 1, reg::kDebounce, 1},
    {Setting::SlaveAddress, "Modbus Slave Addr", reg::kSlaveAddress, 1, reg::kSlaveAddress, 1},
    {Setting::SourceChannel, "Pressure Compensation Source Channel", reg::kPcorSource, 1,
     reg::kPcorSource, 1},
    {Setting::PressureSlave, "Pressure Compensation Slave Addr", reg::kPcorSlave, 1,
     reg::kPcorSlave, 1},
    {Setting::PressureRegister, "Pressure Compensation Register", reg::kPcorRegister, 1,
     reg::kPcorRegister, 1},
    {Setting::PressureAt4mA, "Pressure @4mA", reg::kPressureAt4mA, 2, reg::kPressureAt4mA, 2},
    {Setting::PressureAt20mA, "Pressure @20mA", reg::kPressureAt20mA, 2, reg::kPressureAt20mA, 2},
    {Setting::Baud422, "RS422/485 Baud Rate", reg::kBaud422, 1, reg::kBaud422, 1},
};

const SettingPlace& PlaceOf(Setting setting) {
    return *std::find_if(std::begin(kPlaces), std::end(kPlaces),
                         [setting](const SettingPlace& p) { return p.setting == setting; });
}

SettingWrite WriteOf(Setting setting, uint32_t value) {
    const SettingPlace& place = PlaceOf(setting);
    return {setting, place.registerNumber, place.count, value};
}

// Why a setting was not taken, in the words every view uses.
std::string Reason(LinkOutcome outcome, uint8_t exceptionCode) {
    return OutcomeWord(outcome, exceptionCode);
}

// A value as the unit holds it, a pressure as its field shows it.
std::string ValueText(Setting setting, uint32_t value) {
    if (PlaceOf(setting).count == 2) return SingleEditText(std::bit_cast<float>(value));
    return std::to_string(value);
}

std::string NotTakenReason(const SettingResult& r) {
    if (r.written != LinkOutcome::Good) return Reason(r.written, r.writeException);
    if (r.valueRead) return "read back as " + ValueText(r.write.setting, *r.valueRead);
    if (!r.readBackDone) return "not read back";
    return Reason(r.readBack, r.readBackException) + " to the read-back";
}

uint16_t Word(const FrameBuffer& reply, int index) {
    return static_cast<uint16_t>(reply[3 + 2 * index] << 8 | reply[4 + 2 * index]);
}

}  // namespace

std::string SettingName(Setting setting) {
    return PlaceOf(setting).name;
}

std::vector<SettingWrite> PlanApply(const ApplyEntries& e) {
    std::vector<SettingWrite> plan;
    const auto add = [&plan](Setting setting, uint32_t value) {
        plan.push_back(WriteOf(setting, value));
    };
    if (e.inputInversion) add(Setting::InputInversion, *e.inputInversion);
    if (e.outputInversion) add(Setting::OutputInversion, *e.outputInversion);
    if (e.fwdRevTimeoutSeconds) {
        const uint16_t timeout = FwdRevTimeoutHundredths(*e.fwdRevTimeoutSeconds);
        if (timeout != e.heldFwdRevTimeout) add(Setting::FwdRevTimeout, timeout);
    }
    if (e.debounce) add(Setting::Debounce, DebounceToWrite(StrToInt(*e.debounce)));
    if (e.slaveAddress) add(Setting::SlaveAddress, *e.slaveAddress);
    if (e.sourceChannel) add(Setting::SourceChannel, *e.sourceChannel);
    if (e.pressureSlave)
        add(Setting::PressureSlave, RegisterWordFromText(*e.pressureSlave,
                                                         SettingName(Setting::PressureSlave)));
    if (e.pressureRegister)
        add(Setting::PressureRegister,
            RegisterWordFromText(*e.pressureRegister, SettingName(Setting::PressureRegister)));
    if (e.pressureAt4mA) add(Setting::PressureAt4mA, SingleBits(StrToFloat(*e.pressureAt4mA)));
    if (e.pressureAt20mA) add(Setting::PressureAt20mA, SingleBits(StrToFloat(*e.pressureAt20mA)));
    // Last: the unit may answer at the new rate from its reply on.
    if (e.baud422Code) add(Setting::Baud422, *e.baud422Code);
    return plan;
}

bool ApplyReport::AllConfirmed() const {
    return std::all_of(settings.begin(), settings.end(),
                       [](const SettingResult& r) { return r.Confirmed(); });
}

const SettingResult* ApplyReport::Find(Setting setting) const {
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [setting](const SettingResult& r) {
                                        return r.write.setting == setting;
                                    });
    return found == settings.end() ? nullptr : &*found;
}

namespace {

SettingResult GuardedWrite(Transactor& link, const SettingWrite& write, uint16_t unlockCode) {
    SettingResult result;
    result.write = write;
    result.unlock = link.Transact(kFnWriteMultiple, reg::kWriteUnlock, 1, unlockCode).outcome;
    link.Pause(kWritePauseMs);
    const TransactionResult written =
        link.Transact(kFnWriteMultiple, write.registerNumber, write.count, write.value);
    result.written = written.outcome;
    result.writeException = written.exceptionCode;
    link.Pause(kWritePauseMs);
    return result;
}

}  // namespace

ApplyReport RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                         uint16_t writeUnlockCode) {
    ApplyReport report;
    const SettingWrite* baud = nullptr;
    for (const SettingWrite& write : plan) {
        if (write.setting == Setting::Baud422) {
            baud = &write;
            continue;
        }
        report.settings.push_back(GuardedWrite(link, write, writeUnlockCode));
    }
    for (SettingResult& result : report.settings) ReadBack(link, result);
    // The rate goes last, read back or not: the unit's next reply may come at it.
    if (baud != nullptr) report.settings.push_back(GuardedWrite(link, *baud, writeUnlockCode));
    return report;
}

void ReadBack(Transactor& link, SettingResult& result) {
    const SettingPlace& place = PlaceOf(result.write.setting);
    TransactionResult outcome;
    std::optional<uint32_t> value =
        ReadRegisters(link, place.readRegister, place.readCount, outcome);
    // A mask reported as a pair is its low word.
    if (value && place.readRegister != place.registerNumber) value = *value & 0xFFFF;
    result.readBackDone = true;
    result.readBack = outcome.outcome;
    result.readBackException = outcome.exceptionCode;
    result.valueRead = value;
}

std::optional<uint32_t> ReadRegisters(Transactor& link, uint16_t first, uint16_t count,
                                      TransactionResult& outcome) {
    outcome = link.Transact(kFnReadHolding, first, count, 0);
    if (!outcome.Good()) return std::nullopt;
    const FrameBuffer& reply = outcome.reply;
    // A good reply to this read carries exactly the registers asked for.
    if (reply[2] != 2 * count || outcome.replyLength != 5 + 2 * count) {
        outcome.outcome = LinkOutcome::Damaged;
        return std::nullopt;
    }
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 16 | Word(reply, i);
    return value;
}

std::string ApplyMessage(const ApplyReport& report) {
    std::string confirmed;
    std::string notTaken;
    bool unlockHint = false;
    for (const SettingResult& r : report.settings) {
        const std::string name = SettingName(r.write.setting);
        if (r.Confirmed()) {
            confirmed += (confirmed.empty() ? "" : ", ") + name;
            continue;
        }
        notTaken += "\n" + name + ": " + NotTakenReason(r);
        unlockHint = unlockHint || r.RefusedAfterUnlock();
    }
    std::string message;
    if (!confirmed.empty()) message = "Written and confirmed: " + confirmed + ".";
    if (!notTaken.empty()) {
        if (!message.empty()) message += "\n";
        message += "Not taken by the unit:" + notTaken;
    }
    if (unlockHint)
        message +=
            "\nThe write-unlock code in the settings file (COMMS/UNLOCKCODE) may not match "
            "this unit.";
    return message;
}

LoadedSettings ReadUnitSettings(Transactor& link, bool hasDebounce) {
    LoadedSettings loaded;
    link.Pause(kLoadPauseMs);
    link.DrainInput();
    // Two registers, as the unit has always been asked; the first is the setting.
    const auto readFirst = [&](uint16_t number) -> std::optional<uint16_t> {
        TransactionResult outcome;
        const std::optional<uint32_t> pair = ReadRegisters(link, number, 2, outcome);
        if (!pair) return std::nullopt;
        loaded.unitAddress = outcome.replyAddress;
        return static_cast<uint16_t>(*pair >> 16);
    };
    loaded.fwdRevTimeout = readFirst(reg::kFwdRevTimeout);
    if (hasDebounce) loaded.debounceMs = readFirst(reg::kDebounce);
    return loaded;
}
