// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/apply_plan.h"

#include <algorithm>

#include "config/apply_rules.h"
#include "modbus/serial_port.h"
#include "unit/display_text.h"
#include "unit/outcome_words.h"
#include "unit/register_map.h"

namespace {

SettingWrite WriteOf(SettingId setting, uint32_t value) {
    const SettingEntry& entry = EntryOf(setting);
    const uint16_t count = entry.width == RegisterWidth::Single ? 2 : 1;
    return {setting, entry.writeRegister, count, value, std::nullopt};
}

constexpr const char* kPortNotOpen = "not sent, the port is not open";

// Why a setting was not taken, in the words every view uses. A request that
// never went out got no answer it could have had: it says why it was not sent.
std::string Reason(LinkOutcome outcome, uint8_t exceptionCode, bool sent = true) {
    if (!sent) return kPortNotOpen;
    return OutcomeWord(outcome, exceptionCode);
}

// The unit answered the write as done, and then the port failed or another
// unit came on the line before its read-back: taken, as far as anyone knows,
// but not proved.
bool AcknowledgedNotReadBack(const SettingResult& r, const ApplyReport& report) {
    return r.written == LinkOutcome::Good && !r.readBackDone &&
           (!report.portError.empty() || report.notThatUnit);
}

std::string NotReadBackReason(const ApplyReport& report) {
    if (!report.portError.empty()) return "the port failed before its read-back";
    return "not read back, " + NotThatUnitText(*report.notThatUnit);
}

std::string NotTakenReason(const SettingResult& r, const ApplyReport& report) {
    if (!report.portError.empty() && !r.readBackDone) return "not confirmed, the port failed";
    if (report.notThatUnit && !r.readBackDone)
        return "not read back, " + NotThatUnitText(*report.notThatUnit);
    if (r.written != LinkOutcome::Good) return Reason(r.written, r.writeException, r.writeSent);
    if (r.valueRead) return "read back as " + EntryOf(r.write.setting).applyText(*r.valueRead);
    if (!r.readBackDone) return "not read back";
    if (!r.readBackSent) return "read-back not sent, the port is not open";
    return Reason(r.readBack, r.readBackException) + " to the read-back";
}

// "SS Debounce: 300 ms written; 0 is not a debounce the unit takes".
std::string ReplacedText(const SettingResult& r) {
    const SettingEntry& entry = EntryOf(r.write.setting);
    return std::string(entry.name) + ": " + entry.applyText(r.write.value) + " written; " +
           *r.write.replacedEntry + " is not a debounce the unit takes";
}

// The operator's entry as the register value, converted by the entry's rule.
SettingWrite Converted(const SettingEntry& entry, const FieldEntry& field) {
    if (entry.conversion == EntryConversion::AsGiven)
        return WriteOf(entry.id, std::get<uint32_t>(field));
    const std::string& text = std::get<std::string>(field);
    switch (entry.conversion) {
        case EntryConversion::WholeSeconds:
            return WriteOf(entry.id, FwdRevTimeoutHundredths(text));
        case EntryConversion::RegisterWord:
            return WriteOf(entry.id, RegisterWordFromText(text, entry.name));
        case EntryConversion::Single:
            return WriteOf(entry.id, SingleBits(StrToFloat(text)));
        case EntryConversion::Debounce:
        case EntryConversion::AsGiven:
            break;
    }
    const int32_t entered = StrToInt(text);
    SettingWrite write = WriteOf(entry.id, DebounceToWrite(entered));
    if (write.value != static_cast<uint32_t>(entered)) write.replacedEntry = text;
    return write;
}

bool NeedsWrite(const SettingEntry& entry, uint32_t value, const std::optional<uint32_t>& held) {
    switch (entry.writeRule) {
        case WriteRule::WhenNotHeld:
            return value != held;
        case WriteRule::NewSlaveAddress:
            return held ? SlaveAddressNeedsWrite(static_cast<uint16_t>(value),
                                                 static_cast<uint16_t>(*held))
                        : IsSlaveAddress(static_cast<uint16_t>(value));
        case WriteRule::Always:
            break;
    }
    return true;
}

uint16_t Word(const FrameBuffer& reply, int index) {
    return static_cast<uint16_t>(reply[3 + 2 * index] << 8 | reply[4 + 2 * index]);
}

}  // namespace

std::vector<SettingWrite> PlanApply(const ApplyEntries& entries, const HeldSettings& held,
                                    const SettingLocks& locks) {
    std::vector<SettingWrite> plan;
    for (const SettingEntry& entry : kSettings) {
        const std::optional<FieldEntry>& field = entries[entry.id];
        if (!field || locks.Locked(entry.id)) continue;
        const SettingWrite write = Converted(entry, *field);
        if (NeedsWrite(entry, write.value, held[entry.id].value)) plan.push_back(write);
    }
    return plan;
}

bool ApplyReport::AllConfirmed() const {
    return std::all_of(settings.begin(), settings.end(),
                       [](const SettingResult& r) { return r.Confirmed(); });
}

const SettingResult* ApplyReport::Find(SettingId setting) const {
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [setting](const SettingResult& r) {
                                        return r.write.setting == setting;
                                    });
    return found == settings.end() ? nullptr : &*found;
}

namespace {

constexpr const char* kNotSentAfterPortFailure = "the port had failed";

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

// The unlock, then the write; a write after an unlock that got no answer
// would be refused, so it waits for the next attempt.
void GuardedWrite(Transactor& link, SettingResult& result, uint16_t unlockCode) {
    result.unlock =
        TransactNoting(link, result.unlockSent, kFnWriteMultiple, reg::kWriteUnlock, 1, unlockCode)
            .outcome;
    link.Pause(kWritePauseMs);
    if (result.unlock == LinkOutcome::NoReply) return;
    const SettingWrite& write = result.write;
    const TransactionResult written = TransactNoting(link, result.writeSent, kFnWriteMultiple,
                                                     write.registerNumber, write.count, write.value);
    result.written = written.outcome;
    result.writeException = written.exceptionCode;
    link.Pause(kWritePauseMs);
}

// Nothing more goes out once the port has failed or another unit is on the line.
bool Stopped(const ApplyReport& report) {
    return !report.portError.empty() || report.notThatUnit.has_value();
}

// A guarded write to `unit`, asked who it is before each attempt, that keeps
// a failure of the port in the report; once the port has failed or another
// unit answers, nothing more is sent.
void WriteForUnit(Transactor& link, const SettingWrite& write, uint16_t unlockCode,
                           const UnitKey& unit, ApplyReport& report) {
    const size_t index = report.settings.size();
    report.settings.emplace_back().write = write;
    // A write goes out once at a time; one that got no answer goes again
    // only after the unit on the line has said again who it is.
    for (uint16_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (Stopped(report) || !UnitStillOnLine(link, unit, report)) break;
        SettingResult& result = report.settings[index];
        result.written = LinkOutcome::NoReply;
        try {
            GuardedWrite(link, result, unlockCode);
        } catch (const PortError& e) {
            report.portError = e.what();
        }
        if (result.written != LinkOutcome::NoReply || !report.portError.empty()) return;
    }
    SettingResult& result = report.settings[index];
    if (result.Sent()) return;
    if (report.notThatUnit) {
        result.notSent = "not sent, " + NotThatUnitText(*report.notThatUnit);
    } else if (!report.portError.empty()) {
        result.notSent = kNotSentAfterPortFailure;
    }
}

// A failure of the port is kept in `report`, not thrown.
void ReadBackRegisters(Transactor& link, SettingResult& result, ApplyReport& report);

}  // namespace

bool UnitStillOnLine(Transactor& link, const UnitKey& unit, ApplyReport& report) {
    try {
        UnitCheck check = CheckUnitOnLine(link, unit);
        if (check.ThatUnit()) return true;
        // A closed port sent nothing: each setting says so for itself.
        if (check.read.sent) report.notThatUnit = std::move(check);
    } catch (const PortError& e) {
        report.portError = e.what();
    }
    return false;
}

void RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                  uint16_t writeUnlockCode, const UnitKey& unit, ApplyReport& report) {
    const SettingWrite* baud = nullptr;
    const size_t alreadyThere = report.settings.size();
    for (const SettingWrite& write : plan) {
        if (write.setting == SettingId::Baud422) {
            baud = &write;
            continue;
        }
        WriteForUnit(link, write, writeUnlockCode, unit, report);
    }
    const bool anySent = std::any_of(report.settings.begin() + static_cast<long>(alreadyThere),
                                     report.settings.end(),
                                     [](const SettingResult& r) { return r.Sent(); });
    // The read-backs are of the unit written to: another unit's values would
    // confirm nothing.
    if (anySent && !Stopped(report) && UnitStillOnLine(link, unit, report))
        for (size_t i = alreadyThere; i < report.settings.size(); ++i)
            if (report.settings[i].Sent()) ReadBackRegisters(link, report.settings[i], report);
    // The rate goes last, read back or not: the unit's next reply may come at it.
    if (baud != nullptr) WriteForUnit(link, *baud, writeUnlockCode, unit, report);
}

ApplyReport RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                         uint16_t writeUnlockCode, const UnitKey& unit) {
    ApplyReport report;
    RunApplyPlan(link, plan, writeUnlockCode, unit, report);
    return report;
}

void ReadBack(Transactor& link, SettingResult& result, const UnitKey& unit, ApplyReport& report) {
    if (Stopped(report) || !UnitStillOnLine(link, unit, report)) return;
    ReadBackRegisters(link, result, report);
}

namespace {

void ReadBackRegisters(Transactor& link, SettingResult& result, ApplyReport& report) {
    if (Stopped(report)) return;
    const SettingEntry& entry = EntryOf(result.write.setting);
    TransactionResult outcome;
    std::optional<uint32_t> value;
    try {
        result.readBackSent = true;
        value = ReadRegisters(link, entry.read.reg, entry.read.count, outcome);
        result.readBackSent = outcome.sent;
    } catch (const PortError& e) {
        report.portError = e.what();
        return;
    }
    // A mask reported as a pair is its low word.
    if (value && entry.width == RegisterWidth::Word && entry.read.count == 2)
        value = *value & 0xFFFF;
    result.readBackDone = true;
    result.readBack = outcome.outcome;
    result.readBackException = outcome.exceptionCode;
    result.valueRead = value;
}

}  // namespace

std::optional<uint16_t> ReadHeldMask(Transactor& link, SettingId mask, TransactionResult& outcome) {
    return ReadLowWord(link, EntryOf(mask).read.reg, outcome);
}

std::optional<uint16_t> ReadLowWord(Transactor& link, uint16_t first, TransactionResult& outcome) {
    const std::optional<uint32_t> pair = ReadRegisters(link, first, 2, outcome);
    if (!pair) return std::nullopt;
    return static_cast<uint16_t>(*pair & 0xFFFF);
}

uint16_t MaskWithChange(uint16_t held, uint16_t ticked, uint16_t changed) {
    return static_cast<uint16_t>((held & ~changed) | (ticked & changed));
}

SettingResult NotReadFirst(SettingId setting, const TransactionResult& read) {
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
    std::string acknowledged;
    std::string notSent;
    bool unlockHint = false;
    for (const SettingResult& r : report.settings) {
        const std::string name = EntryOf(r.write.setting).name;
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
        } else if (AcknowledgedNotReadBack(r, report)) {
            acknowledged += "\n" + name + ": " + NotReadBackReason(report);
        } else {
            notTaken += "\n" + name + ": " + NotTakenReason(r, report);
        }
        unlockHint = unlockHint || r.UnlockSuspect();
    }
    std::vector<std::string> parts;
    if (!report.portError.empty()) parts.push_back("The port failed: " + report.portError);
    if (report.notThatUnit)
        parts.push_back("Stopped: " + NotThatUnitText(*report.notThatUnit) +
                        "; nothing more was sent.");
    if (!confirmed.empty()) parts.push_back("Written and confirmed: " + confirmed + "." + replaced);
    if (!acknowledged.empty()) parts.push_back("Acknowledged, not read back:" + acknowledged);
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

std::string ReplacedQuestion(const std::vector<SettingWrite>& plan) {
    std::string replaced;
    for (const SettingWrite& write : plan) {
        if (!write.replacedEntry) continue;
        const SettingEntry& entry = EntryOf(write.setting);
        replaced += std::string(entry.name) + ": " + *write.replacedEntry +
                    " is not a debounce the unit takes; " + entry.applyText(write.value) +
                    " would be written instead.\n";
    }
    if (replaced.empty()) return {};
    return replaced +
           "\nWrite it so? No writes nothing, and the entry stays on the tab to be "
           "changed.";
}

std::vector<SettingId> ReadUnitSettings(Transactor& link, std::optional<uint16_t> unitType) {
    std::vector<SettingId> read;
    link.Pause(kLoadPauseMs);
    link.DrainInput();
    for (SettingId id : SettingsReadOnTheirOwn(unitType)) {
        // Two registers, as the unit has always been asked; the first is the setting.
        TransactionResult outcome;
        if (ReadRegisters(link, EntryOf(id).read.reg, 2, outcome)) read.push_back(id);
    }
    return read;
}
