// SPDX-License-Identifier: GPL-3.0-or-later
#include "config_oracle.h"

#include "unit/register_map.h"

namespace {

std::string Named(const std::optional<std::string>& serial) { return serial.value_or("none"); }

}  // namespace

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
    checked_ += 4;
    if (auto broken = CheckRestore(facts)) return broken;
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
    const std::pair<const char*, std::pair<uint16_t, std::optional<uint32_t>>> held[] = {
        {"time-out", {reg::kFwdRevTimeout, facts.heldTimeout}},
        {"debounce", {reg::kDebounce, facts.heldDebounce}},
    };
    for (const auto& [name, setting] : held) {
        const auto& [reg, value] = setting;
        if (!value || !edited_.contains(reg)) continue;
        const std::optional<uint16_t> onWire = model.Holds(*unit, reg);
        if (onWire != value)
            return std::string("Apply confirmed the ") + name + " " + std::to_string(*value) +
                   " that " + serials_[*unit] + " does not hold (wire: " +
                   (onWire ? std::to_string(*onWire) : "never read") + ")";
    }
    return std::nullopt;
}

// The counters equal the wire: every attempt the session counted is a
// request that reached a unit, and none went out uncounted (AutoBaud's probes
// go before the counters start afresh).
std::optional<std::string> ConfigOracle::CheckCounters(
    const ToolFacts& facts, const std::array<WireModel::News, WireModel::kUnits>& news) {
    uint64_t stepRequests = 0;
    for (const WireModel::News& n : news) stepRequests += n.requests;
    if (facts.countersResetAfter)
        requestsSeen_ = stepRequests - *facts.countersResetAfter;
    else
        requestsSeen_ += stepRequests;
    if (facts.attempts == requestsSeen_) return std::nullopt;
    return "the session counted " + std::to_string(facts.attempts) + " attempts, the units met " +
           std::to_string(requestsSeen_) + " requests";
}

std::optional<int> ConfigOracle::UnitOf(const std::optional<std::string>& serial) const {
    for (int unit = 0; unit < WireModel::kUnits; ++unit)
        if (serial == serials_[unit]) return unit;
    return std::nullopt;
}
