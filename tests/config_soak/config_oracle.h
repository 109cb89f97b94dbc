// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session/line_stats.h"
#include "wire_model.h"

// What the tool shows and holds after a step, and what the operator asked
// of it in that step: the oracle's whole view of the tool.
struct ToolFacts {
    bool applyClicked = false;           // Apply, at once or from the leave question
    bool applyingBefore = false;         // an Apply was still running when the step began
    std::optional<std::string> testOn;   // the unit the output test started on, when one did
    bool testWantedOrRunning = false;    // at the step's start or end
    std::optional<std::string> owedBefore, owedAfter;  // the unit a restore is owed to
    bool restoreOwed = false;                          // after the step, to a unit named or not
    bool testEnded = false;              // after the step: neither wanted nor running
    std::optional<std::string> confirmedSerial;  // the unit the panels name as confirmed
    std::array<uint16_t, WireModel::kUnits> driveBefore{};  // register 1003 at the step's start
    std::array<uint16_t, WireModel::kUnits> driveAfter{};
    // A clean Apply said what it confirmed: the tab's values and the unit
    // they were for.
    bool cleanApply = false;
    std::optional<std::string> editsFor;
    // The settings the tool holds as the unit's after the Apply, by the
    // register they are written to (a single as its bits).
    std::map<uint16_t, uint32_t> held;
    // An Apply click that had edits to apply said nothing at all, and stayed
    // on the configuration tab.
    bool applyUntold = false;
    // The session's counters of the line; AutoBaud starts them afresh once
    // it has ended, after this many of the step's requests.
    uint64_t attempts = 0;
    uint64_t requests = 0;
    OutcomeCounts perAttempt, perRequest;
    uint64_t lateReplies = 0;  // answers to the request before, told by the link since the reset
    std::optional<WireModel::Counts> countersResetAfter;  // the step's traffic before it
    // The status line's row for the output test's restore: shown, and its words.
    bool outputsRowShown = false;
    std::string outputsRowText;
};

// Which settings registers a unit type has besides those all types have.
struct UnitTypeRegisters {
    bool extended = false;  // RS422/485 rate and pressure compensation
    bool debounce = false;
};

// Checks after every step that the tool broke none of its promises about the
// configuration path, as read on the wire of each unit. Returns what broke,
// or nothing.
class ConfigOracle {
public:
    ConfigOracle(std::array<std::string, WireModel::kUnits> serials,
                 std::array<UnitTypeRegisters, WireModel::kUnits> types = {})
        : serials_(std::move(serials)), types_(types) {}

    // The operator changed a setting held in `reg`, or left the tab's
    // edits behind (a new visit, a discard).
    void Edited(uint16_t reg) { edited_.insert(reg); }
    void EditsForgotten() { edited_.clear(); }
    // A report's settings (by the register written, a single as its bits)
    // were put onto the tab for `unit`: those the unit's type has and the
    // wire does not show the unit to hold already are the operator's edits,
    // and so are those the tool said it could not read on the unit.
    void Restored(int unit, const std::map<uint16_t, uint32_t>& report,
                  const std::set<uint16_t>& notRead, const WireModel& model);

    std::optional<std::string> Check(const ToolFacts& facts,
                                     const std::array<WireModel::News, WireModel::kUnits>& news,
                                     const WireModel& model);

    uint64_t InvariantsChecked() const { return checked_; }

private:
    std::optional<std::string> CheckWrites(const ToolFacts& facts, const WireModel::Write& write);
    std::optional<std::string> CheckRestore(const ToolFacts& facts);
    std::optional<std::string> CheckRestoreShown(const ToolFacts& facts);
    std::optional<std::string> CheckIdentity(const ToolFacts& facts);
    std::optional<std::string> CheckApplyReport(const ToolFacts& facts, const WireModel& model);
    std::optional<std::string> CheckCounters(const ToolFacts& facts,
                                             const std::array<WireModel::News, WireModel::kUnits>& news);
    std::optional<int> UnitOf(const std::optional<std::string>& serial) const;
    bool TypeHas(int unit, uint16_t reg) const;

    std::array<std::string, WireModel::kUnits> serials_;
    std::array<UnitTypeRegisters, WireModel::kUnits> types_;
    std::set<uint16_t> edited_;
    // A unit the output test wrote to, and the drive it held before.
    std::array<std::optional<uint16_t>, WireModel::kUnits> driveToRestore_;
    std::optional<int> identityFrom_;
    WireModel::Counts seen_;  // since the counters started afresh
    uint64_t checked_ = 0;
};
