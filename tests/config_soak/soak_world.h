// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "config_oracle.h"
#include "config_soak.h"
#include "soak_steps.h"
#include "support/config_rig.h"
#include "support/fake_clock.h"
#include "support/two_units.h"
#include "wire_model.h"

// One configuration session: the tool's session and configuration tab over
// the cable to two simulated units, the window's part played as the window
// plays it, and the oracle watching the units' wire.
class SoakWorld {
public:
    explicit SoakWorld(ConfigSoakFigures& figures);

    // Runs one step, then checks every promise; what broke, if anything.
    std::optional<std::string> Do(const SoakStep& step);

private:
    struct Told;  // how much the tool had said to the operator so far

    void Act(const SoakStep& step, std::mt19937& draw, ToolFacts& facts);
    void ShowConfigTab();
    void LeaveConfigTab(std::mt19937& draw, bool answer, ToolFacts& facts);
    void ClickApply(std::mt19937& draw, ToolFacts& facts);
    void Type(QLineEdit* field, uint16_t reg, std::initializer_list<const char*> texts,
              std::mt19937& draw);
    void ClickBox(QCheckBox* box, uint16_t reg);
    void StartOutputTest();
    void RunAutoBaud();
    void SetFaults(std::mt19937& draw);
    void MoveCable(std::mt19937& draw);
    void HangUp(std::mt19937& draw);
    void Close(std::mt19937& draw);
    void AfterApply();
    void Ticks(int count);
    Told ToldSoFar() const;
    void Trace(const SoakStep& step, const std::array<WireModel::News, WireModel::kUnits>& news,
               const ToolFacts& facts);
    std::optional<std::string> Serial(const std::optional<UnitKey>& unit) const;
    int Behind() const { return static_cast<int>(units.Behind()); }
    SimulatedPort& PortOf(int unit) { return units[TwoUnitsOnOnePort::Which(unit)].port; }
    uint64_t RequestsAtUnits();

    ConfigSoakFigures& figures_;
    FakeClock clock{1000};
    TwoUnitsOnOnePort units;
    ConfigRig rig;
    WireModel model_;
    ConfigOracle oracle_;
    bool trace_ = false;  // VANTREL_CONFIG_SOAK_TRACE: each step told on the standard output
    bool onConfigTab_ = false;
    std::optional<std::string> testOn_;
    // The step's requests before AutoBaud started the counters afresh.
    std::optional<uint64_t> countersResetAfter_;
};
