// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the random operator, and the line under it, do in one step of a
// configuration session. Each step carries its own draw, so a step list with
// steps taken out still replays every remaining step exactly as before.
enum class StepKind : uint8_t {
    Wait,             // the poll runs on for a few ticks
    ShowConfigTab,    // the operator picks the configuration tab
    ShowInfoTab,      // the operator picks the information tab (the tab may ask)
    TypeTimeout,      // a valid or invalid forward/reverse time-out
    TypeDebounce,     // a valid or invalid debounce
    ClickInputBox,    // ticks or unticks an input inversion box
    ClickOutputBox,   // ticks or unticks an output inversion box
    Apply,            // one click
    ApplyTwice,       // two clicks, the second at once
    LeaveAnswering,   // leaves the tab; the question is answered Apply, Discard or Stay
    StartOutputTest,  // ticks Cycle Outputs
    StopOutputTest,   // unticks it
    AutoBaud,         // Comms > AutoBaud
    SetFaults,        // the line and the unit behind it change their faults
    MoveCable,        // to the other unit, at once or after a silence
    HangUp,           // the port fails and opens again, on either unit
    Close,            // the window is closed, edits left unapplied: the output test ends with its restore
    TypeSlaveAddress,  // a valid or invalid Modbus slave address
    PickBaud422,       // an RS422/485 rate from its list
    TypePressure,      // a valid or invalid pressure at 4 or 20 mA
    PickPressureSource,  // a pressure compensation source channel, or Disabled
    RestoreFromReport,   // File > Apply Settings From Report, with a report of either unit
};
inline constexpr int kStepKinds = static_cast<int>(StepKind::RestoreFromReport) + 1;

// Which steps a session draws from: every kind, or the kinds of the first
// sessions alone (the sessions of the fixed cases found then replay as found).
enum class StepMix : uint8_t { Full, BeforeSettingsAndRestore };

struct SoakStep {
    StepKind kind = StepKind::Wait;
    uint32_t draw = 0;  // the step's own random number: which box, value, fault, answer
};

// The steps of one session: `count` steps drawn from `seed`, the last one
// the window's close.
std::vector<SoakStep> SessionSteps(uint32_t seed, size_t count, StepMix mix = StepMix::Full);

std::string StepText(const SoakStep& step);
