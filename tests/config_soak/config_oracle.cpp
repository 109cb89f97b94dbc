// SPDX-License-Identifier: GPL-3.0-or-later
#include "config_oracle.h"

#include "modbus/transaction.h"
#include "unit/register_map.h"

namespace {

std::string Named(const std::optional<std::string>& serial) { return serial.value_or("none"); }

// Where the unit shows a setting written to `write` when it is read: a
// mask in the low word of its pair in the live block, a single over two
// registers, the others in the register written.
struct ReadPlace {
    uint16_t write;
    uint16_t read;
    bool single;
};
constexpr ReadPlace kReadPlaces[] = {
    {reg::kDigInInvert, reg::kDigInInvertRead + 1, false},
    {reg::kDigOutInvert, reg::kDigOutInvertRead + 1, false},
    {reg::kFwdRevTimeout, reg::kFwdRevTimeout, false},
    {reg::kDebounce, reg::kDebounce, false},
    {reg::kSlaveAddress, reg::kSlaveAddress, false},
    {reg::kPcorSource, reg::kPcorSource, false},
    {reg::kPcorSlave, reg::kPcorSlave, false},
    {reg::kPcorRegister, reg::kPcorRegister, false},
    {reg::kBaud422, reg::kBaud422, false},
    {reg::kPressureAt4mA, reg::kPressureAt4mA, true},
    {reg::kPressureAt20mA, reg::kPressureAt20mA, true},
};

// What the wire last showed the unit to hold for the setting written to `write`.
std::optional<uint32_t> OnWire(const WireModel& model, int unit, uint16_t write) {
    for (const ReadPlace& place : kReadPlaces) {
        if (place.write != write) continue;
        const std::optional<uint16_t> first = model.Holds(unit, place.read);
        if (!place.single || !first) return first;
        const std::optional<uint16_t> second = model.Holds(unit, place.read + 1);
        if (!second) return std::nullopt;
        return static_cast<uint32_t>(*first) << 16 | *second;
    }
    return std::nullopt;
}

}  // namespace

void ConfigOracle::Restored(int unit, const std::map<uint16_t, uint32_t>& report,
                            const std::set<uint16_t>& notRead, const WireModel& model) {
    for (const auto& [write, value] : report) {
        if (!TypeHas(unit, write)) continue;
        if (notRead.contains(write) || OnWire(model, unit, write) != value) edited_.insert(write);
    }
}

// Settings of the extended types and of the debounce type; the others every type has.
bool ConfigOracle::TypeHas(int unit, uint16_t reg) const {
    switch (reg) {
        case reg::kDebounce: return types_[unit].debounce;
        case reg::kPcorSource:
        case reg::kPcorSlave:
        case reg::kPcorRegister:
        case reg::kBaud422:
        case reg::kPressureAt4mA:
        case reg::kPressureAt20mA: return types_[unit].extended;
        default: return true;
    }
}

std::optional<std::string> ConfigOracle::Check(
    const ToolFacts& facts, const std::array<WireModel::News, WireModel::kUnits>& news,
    const WireModel& model) {
    for (const WireModel::News& n : news) {
        if (n.identityFrom) identityFrom_ = n.identityFrom;
        for (const WireModel::Write& write : n.writes) {
            ++checked_;
            if (auto broken = CheckWrites(facts, write)) return broken;
        }
    }
    checked_ += 5;
    if (auto broken = CheckRestore(facts)) return broken;
    if (auto broken = CheckRestoreShown(facts)) return broken;
    if (auto broken = CheckIdentity(facts)) return broken;
    if (auto broken = CheckApplyReport(facts, model)) return broken;
    return CheckCounters(facts, news);
}

// No write that was not asked for: the unlock and the settings only from an
// Apply, a setting only when the operator changed it and only behind its
// unlock; the output word only from the output test or its restore, and only
// to the unit the test started on.
std::optional<std::string> ConfigOracle::CheckWrites(const ToolFacts& facts,
                                                     const WireModel::Write& write) {
    const std::string where = " (to " + serials_[write.unit] + ")";
    const std::string what = "write of " + std::to_string(write.start) + where;
    if (write.start == reg::kOutputCommand) {
        if (!facts.testWantedOrRunning && !facts.owedBefore && !facts.owedAfter)
            return "unasked " + what + ": no output test, no restore owed";
        // A unit the test drove stays the test's until its drive is back.
        const std::string& to = serials_[write.unit];
        const bool drivenByTest = driveToRestore_[write.unit].has_value();
        if (to != facts.testOn && to != facts.owedBefore && to != facts.owedAfter && !drivenByTest)
            return "output word to a unit the test did not start on: " + what + ", test on " +
                   Named(facts.testOn);
        if (!driveToRestore_[write.unit]) driveToRestore_[write.unit] = facts.driveBefore[write.unit];
        return std::nullopt;
    }
    if (!facts.applyClicked && !facts.applyingBefore) return "unasked " + what + ": no Apply";
    if (write.start == reg::kWriteUnlock) return std::nullopt;
    if (!TypeHas(write.unit, write.start)) return what + ": a setting its type does not have";
    if (!edited_.contains(write.start)) return "unasked " + what + ": the operator did not change it";
    if (!write.behindUnlock) return what + " not behind its unlock";
    return std::nullopt;
}

// No restore lost: once the output test has ended, every unit it drove holds
// its drive of before, or the restore is still owed to it.
std::optional<std::string> ConfigOracle::CheckRestore(const ToolFacts& facts) {
    if (!facts.testEnded) return std::nullopt;
    for (int unit = 0; unit < WireModel::kUnits; ++unit) {
        if (!driveToRestore_[unit]) continue;
        if (facts.driveAfter[unit] == *driveToRestore_[unit]) {
            driveToRestore_[unit].reset();
            continue;
        }
        if (facts.owedAfter != serials_[unit])
            return "restore lost: " + serials_[unit] + " drives " +
                   std::to_string(facts.driveAfter[unit]) + " instead of " +
                   std::to_string(*driveToRestore_[unit]) + ", restore owed to " +
                   Named(facts.owedAfter);
    }
    return std::nullopt;
}

// The status line says "Outputs of <unit> not restored" exactly while a
// restore is owed, naming the unit it is owed to.
std::optional<std::string> ConfigOracle::CheckRestoreShown(const ToolFacts& facts) {
    if (!facts.restoreOwed) {
        if (!facts.outputsRowShown) return std::nullopt;
        return "the status line says \"" + facts.outputsRowText + "\" with no restore owed";
    }
    const std::string owedText =
        facts.owedAfter ? "Outputs of " + *facts.owedAfter + " not restored" : "Outputs not restored";
    if (facts.outputsRowShown && facts.outputsRowText == owedText) return std::nullopt;
    return "a restore is owed to " + Named(facts.owedAfter) + ", the status line says " +
           (facts.outputsRowShown ? "\"" + facts.outputsRowText + "\"" : std::string("nothing"));
}

// Nothing on screen from an earlier unit: a confirmed identity is the one of
// the unit that answered the latest identity read.
std::optional<std::string> ConfigOracle::CheckIdentity(const ToolFacts& facts) {
    if (!facts.confirmedSerial || !identityFrom_) return std::nullopt;
    if (*facts.confirmedSerial == serials_[*identityFrom_]) return std::nullopt;
    return "the panels confirm " + *facts.confirmedSerial + " while " +
           serials_[*identityFrom_] + " answered the latest identity read";
}

// Every setting accounted for: a clean Apply confirms only what the unit
// holds; an Apply with something to do always says how it went.
std::optional<std::string> ConfigOracle::CheckApplyReport(const ToolFacts& facts,
                                                          const WireModel& model) {
    if (facts.applyUntold) return std::string("an Apply with edits ended without a word");
    if (!facts.cleanApply) return std::nullopt;
    const std::optional<int> unit = UnitOf(facts.editsFor);
    if (!unit) return std::nullopt;
    for (const auto& [write, value] : facts.held) {
        if (!edited_.contains(write) || !TypeHas(*unit, write)) continue;
        // A mask is held from the live reads, and Apply judges it box by box
        // against the mask it reads afresh: its held value says nothing of
        // what Apply confirmed.
        if (write == reg::kDigInInvert || write == reg::kDigOutInvert) continue;
        const std::optional<uint32_t> onWire = OnWire(model, *unit, write);
        if (onWire != value)
            return "Apply confirmed " + std::to_string(value) + " for register " +
                   std::to_string(write) + " that " + serials_[*unit] + " does not hold (wire: " +
                   (onWire ? std::to_string(*onWire) : "never read") + ")";
    }
    return std::nullopt;
}

// The counters equal the wire: every attempt the session counted is a
// request that reached a unit, and none went out uncounted (AutoBaud's probes
// go before the counters start afresh); each attempt and each request ended
// one way; no attempt counts a good reply or an exception the units did not
// send intact, and no reply is counted twice (good, exception, or late).
std::optional<std::string> ConfigOracle::CheckCounters(
    const ToolFacts& facts, const std::array<WireModel::News, WireModel::kUnits>& news) {
    WireModel::Counts step;
    for (const WireModel::News& n : news) step += n.counts;
    if (facts.countersResetAfter)
        seen_ = step - *facts.countersResetAfter;
    else
        seen_ += step;
    const auto total = [](const OutcomeCounts& c) { return c.good + c.noReply + c.damaged + c.exception; };
    const OutcomeCounts& a = facts.perAttempt;
    const auto counted = [&] {
        return " (attempts " + std::to_string(facts.attempts) + ": good " + std::to_string(a.good) +
               ", no reply " + std::to_string(a.noReply) + ", damaged " + std::to_string(a.damaged) +
               ", exception " + std::to_string(a.exception) + ", late " +
               std::to_string(facts.lateReplies) + "; the units met " + std::to_string(seen_.requests) +
               " requests and sent " + std::to_string(seen_.repliesSent) + " replies, " +
               std::to_string(seen_.intactReplies) + " intact, " + std::to_string(seen_.exceptionsSent) +
               " of them exceptions)";
    };
    if (facts.attempts != seen_.requests)
        return "the session counted " + std::to_string(facts.attempts) + " attempts, the units met " +
               std::to_string(seen_.requests) + " requests";
    if (total(a) != facts.attempts) return "the attempts' outcomes do not add up" + counted();
    if (total(facts.perRequest) != facts.requests || facts.requests > facts.attempts ||
        facts.attempts > facts.requests * kMaxAttempts)
        return "the requests (" + std::to_string(facts.requests) + ") do not match their outcomes or attempts" +
               counted();
    if (a.good + a.exception > seen_.intactReplies)
        return "more good replies and exceptions counted than the units sent intact" + counted();
    if (a.exception > seen_.exceptionsSent) return "more exceptions counted than the units sent" + counted();
    if (a.good + a.exception + facts.lateReplies > seen_.repliesSent)
        return "more replies counted than the units sent" + counted();
    return std::nullopt;
}

std::optional<int> ConfigOracle::UnitOf(const std::optional<std::string>& serial) const {
    for (int unit = 0; unit < WireModel::kUnits; ++unit)
        if (serial == serials_[unit]) return unit;
    return std::nullopt;
}
