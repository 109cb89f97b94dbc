// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/apply_plan.h"

#include <algorithm>
#include <bit>

#include "config/apply_rules.h"
#include "modbus/serial_port.h"
#include "unit/display_text.h"
#include "unit/outcome_words.h"
#include "unit/register_map.h"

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

constexpr SettingPlace kSettingPlaces[] = {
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
    return *std::find_if(std::begin(kSettingPlaces), std::end(kSettingPlaces),
                         [setting](const SettingPlace& p) { return p.setting == setting; });
}

SettingWrite WriteOf(Setting setting, uint32_t value) {
    const SettingPlace& place = PlaceOf(setting);
    return {setting, place.registerNumber, place.count, value, std::nullopt};
}

constexpr const char* kPortNotOpen = "not sent, the port is not open";

// Why a setting was not taken, in the words every view uses. A request that
// never went out got no answer it could have had: it says why it was not sent.
std::string Reason(LinkOutcome outcome, uint8_t exceptionCode, bool sent = true) {
    if (!sent) return kPortNotOpen;
    return OutcomeWord(outcome, exceptionCode);
}

// Hundredths of a second in seconds, as the field gives them: "10", "10.5".
std::string SecondsText(uint32_t hundredths) {
    std::string text = std::to_string(hundredths / kHundredthsPerSecond);
    const uint32_t fraction = hundredths % kHundredthsPerSecond;
    if (fraction != 0) {
        text += "." + std::to_string(fraction / 10);
        if (fraction % 10 != 0) text += std::to_string(fraction % 10);
    }
    return text;
}

// A value in its field's own unit: the timeout in seconds, the debounce in
// milliseconds, a pressure as its field shows it.
std::string ValueText(Setting setting, uint32_t value) {
    if (PlaceOf(setting).count == 2) return SingleEditText(std::bit_cast<float>(value));
    if (setting == Setting::FwdRevTimeout) return SecondsText(value) + " s";
    if (setting == Setting::Debounce) return std::to_string(value) + " ms";
    return std::to_string(value);
}

std::string NotTakenReason(const SettingResult& r, bool portFailed) {
    if (portFailed && !r.readBackDone) return "not confirmed, the port failed";
    if (r.written != LinkOutcome::Good) return Reason(r.written, r.writeException, r.writeSent);
    if (r.valueRead) return "read back as " + ValueText(r.write.setting, *r.valueRead);
    if (!r.readBackDone) return "not read back";
    if (!r.readBackSent) return "read-back not sent, the port is not open";
    return Reason(r.readBack, r.readBackException) + " to the read-back";
}

// "SS Debounce: 300 ms written; 0 is not a debounce the unit takes".
std::string ReplacedText(const SettingResult& r) {
    return SettingName(r.write.setting) + ": " + ValueText(r.write.setting, r.write.value) +
           " written; " + *r.write.replacedEntry + " is not a debounce the unit takes";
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
    if (e.debounce) {
        const int32_t entered = StrToInt(*e.debounce);
        add(Setting::Debounce, DebounceToWrite(entered));
        if (plan.back().value != static_cast<uint32_t>(entered))
            plan.back().replacedEntry = *e.debounce;
    }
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

constexpr const char* kNotSentAfterPortFailure = "the port had failed";
constexpr uint16_t kMaskReadCount = 2;  // a mask is reported as the low word of a pair

// One transaction of a setting. `sent` is set before the request goes and
// then to what the link says, so a port that fails on the way leaves it set:
// the request may have gone out.
TransactionResult TransactNoting(Transactor& link, bool& sent, uint8_t functionCode,
                                 uint16_t registerNumber, uint16_t count, uint32_t value) {
    sent = true;
    TransactionResult result = link.Transact(functionCode, registerNumber, count, value);
    sent = result.sent;
    return result;
}

void GuardedWrite(Transactor& link, SettingResult& result, uint16_t unlockCode) {
    result.unlock =
        TransactNoting(link, result.unlockSent, kFnWriteMultiple, reg::kWriteUnlock, 1, unlockCode)
            .outcome;
    link.Pause(kWritePauseMs);
    const SettingWrite& write = result.write;
    const TransactionResult written = TransactNoting(link, result.writeSent, kFnWriteMultiple,
                                                     write.registerNumber, write.count, write.value);
    result.written = written.outcome;
    result.writeException = written.exceptionCode;
    link.Pause(kWritePauseMs);
}

// A guarded write that keeps a failure of the port in the report; once the
// port has failed, nothing more is sent.
void WriteKeepingPortError(Transactor& link, const SettingWrite& write, uint16_t unlockCode,
                           ApplyReport& report) {
    SettingResult& result = report.settings.emplace_back();
    result.write = write;
    if (!report.portError.empty()) {
        result.notSent = kNotSentAfterPortFailure;
        return;
    }
    try {
        GuardedWrite(link, result, unlockCode);
    } catch (const PortError& e) {
        report.portError = e.what();
    }
}

}  // namespace

void RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                  uint16_t writeUnlockCode, ApplyReport& report) {
    const SettingWrite* baud = nullptr;
    const size_t alreadyThere = report.settings.size();
    for (const SettingWrite& write : plan) {
        if (write.setting == Setting::Baud422) {
            baud = &write;
            continue;
        }
        WriteKeepingPortError(link, write, writeUnlockCode, report);
    }
    for (size_t i = alreadyThere; i < report.settings.size(); ++i)
        if (report.settings[i].Sent()) ReadBack(link, report.settings[i], report);
    // The rate goes last, read back or not: the unit's next reply may come at it.
    if (baud != nullptr) WriteKeepingPortError(link, *baud, writeUnlockCode, report);
}

ApplyReport RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                         uint16_t writeUnlockCode) {
    ApplyReport report;
    RunApplyPlan(link, plan, writeUnlockCode, report);
    return report;
}

void ReadBack(Transactor& link, SettingResult& result, ApplyReport& report) {
    if (!report.portError.empty()) return;
    const SettingPlace& place = PlaceOf(result.write.setting);
    TransactionResult outcome;
    std::optional<uint32_t> value;
    try {
        result.readBackSent = true;
        value = ReadRegisters(link, place.readRegister, place.readCount, outcome);
        result.readBackSent = outcome.sent;
    } catch (const PortError& e) {
        report.portError = e.what();
        return;
    }
    // A mask reported as a pair is its low word.
    if (value && place.readRegister != place.registerNumber) value = *value & 0xFFFF;
    result.readBackDone = true;
    result.readBack = outcome.outcome;
    result.readBackException = outcome.exceptionCode;
    result.valueRead = value;
}

std::optional<uint16_t> ReadHeldMask(Transactor& link, Setting mask, TransactionResult& outcome) {
    const std::optional<uint32_t> pair =
        ReadRegisters(link, PlaceOf(mask).readRegister, kMaskReadCount, outcome);
    if (!pair) return std::nullopt;
    return static_cast<uint16_t>(*pair & 0xFFFF);
}

uint16_t MaskWithChange(uint16_t held, uint16_t ticked, uint16_t changed) {
    return static_cast<uint16_t>((held & ~changed) | (ticked & changed));
}

SettingResult NotReadFirst(Setting setting, const TransactionResult& read) {
    SettingResult result;
    result.write = WriteOf(setting, 0);
    result.notSent = "not written, what the unit holds could not be read first (" +
                     Reason(read.outcome, read.exceptionCode, read.sent) + ")";
    return result;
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
    std::string replaced;
    std::string notTaken;
    std::string notSent;
    bool unlockHint = false;
    for (const SettingResult& r : report.settings) {
        const std::string name = SettingName(r.write.setting);
        if (r.Confirmed()) {
            confirmed += (confirmed.empty() ? "" : ", ") + name;
            if (r.write.replacedEntry) replaced += "\n" + ReplacedText(r);
            continue;
        }
        if (!r.notSent.empty()) {
            notSent += "\n" + name + ": " + r.notSent;
        } else if (!r.Sent()) {
            notSent += "\n" + name + ": " +
                       (report.portError.empty() ? "the port is not open" : kNotSentAfterPortFailure);
        } else {
            notTaken += "\n" + name + ": " + NotTakenReason(r, !report.portError.empty());
        }
        unlockHint = unlockHint || r.UnlockSuspect();
    }
    std::vector<std::string> parts;
    if (!report.portError.empty()) parts.push_back("The port failed: " + report.portError);
    if (!confirmed.empty()) parts.push_back("Written and confirmed: " + confirmed + "." + replaced);
    if (!notTaken.empty()) parts.push_back("Not taken by the unit:" + notTaken);
    if (!notSent.empty()) parts.push_back("Not sent:" + notSent);
    if (unlockHint)
        parts.push_back(
            "The write-unlock code in the settings file (COMMS/UNLOCKCODE) may not match "
            "this unit.");
    std::string message;
    for (const std::string& part : parts) message += (message.empty() ? "" : "\n") + part;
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
