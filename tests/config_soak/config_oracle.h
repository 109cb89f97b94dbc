// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wire_model.h"

// What the tool shows and holds after a step, and what the operator asked
// of it in that step: the oracle's whole view of the tool.
struct ToolFacts {
    bool applyClicked = false;           // Apply, at once or from the leave question
    bool applyingBefore = false;         // an Apply was still running when the step began
    std::optional<std::string> testOn;   // the unit the output test started on, when one did
    bool testWantedOrRunning = false;    // at the step's start or end
    std::optional<std::string> owedBefore, owedAfter;  // the unit a restore is owed to
    bool testEnded = false;              // after the step: neither wanted nor running
    std::optional<std::string> confirmedSerial;  // the unit the panels name as confirmed
    std::array<uint16_t, WireModel::kUnits> driveBefore{};  // register 1003 at the step's start
    std::array<uint16_t, WireModel::kUnits> driveAfter{};
    // A clean Apply said what it confirmed: the tab's values and the unit
    // they were for.
    bool cleanApply = false;
    std::optional<std::string> editsFor;
    std::optional<uint32_t> heldTimeout, heldDebounce;
    // An Apply click that had edits to apply said nothing at all, and stayed
    // on the configuration tab.
    bool applyUntold = false;
    // The session's counters of the line; AutoBaud starts them afresh once
    // it has ended, after this many of the step's requests.
    uint64_t attempts = 0;
    std::optional<uint64_t> countersResetAfter;
};

// Checks after every step that the tool broke none of its promises about the
// configuration path, as read on the wire of each unit. Returns what broke,
// or nothing.
class ConfigOracle {
public:
    explicit ConfigOracle(std::array<std::string, WireModel::kUnits> serials)
        : serials_(std::move(serials)) {}

    // The operator changed a setting held in `reg`, or left the tab's
    // edits behind (a new visit, a discard).
    void Edited(uint16_t reg) { edited_.insert(reg); }
    void EditsForgotten() { edited_.clear(); }

    std::optional<std::string> Check(const ToolFacts& facts,
                                     const std::array<WireModel::News, WireModel::kUnits>& news,
                                     const WireModel& model);

    uint64_t InvariantsChecked() const { return checked_; }

private:
    std::optional<std::string> CheckWrites(const ToolFacts& facts, const WireModel::Write& write);
    std::optional<std::string> CheckRestore(const ToolFacts& facts);
    std::optional<std::string> CheckIdentity(const ToolFacts& facts);
    std::optional<std::string> CheckApplyReport(const ToolFacts& facts, const WireModel& model);
    std::optional<std::string> CheckCounters(const ToolFacts& facts,
                                             const std::array<WireModel::News, WireModel::kUnits>& news);
    std::optional<int> UnitOf(const std::optional<std::string>& serial) const;

    std::array<std::string, WireModel::kUnits> serials_;
    std::set<uint16_t> edited_;
    // A unit the output test wrote to, and the drive it held before.
    std::array<std::optional<uint16_t>, WireModel::kUnits> driveToRestore_;
    std::optional<int> identityFrom_;
    uint64_t requestsSeen_ = 0;
    uint64_t checked_ = 0;
};
