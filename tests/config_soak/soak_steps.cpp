// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_steps.h"

#include <array>
#include <random>

namespace {

// How often each kind of step comes, in the order of StepKind: edits and
// Apply often, the line's troubles now and then, the close once at the end.
// The kinds added last weigh nothing in the first mix, which then draws
// exactly the steps it drew before they came.
constexpr std::array<int, kStepKinds> kFirstWeights = {
    10,  // Wait
    8,   // ShowConfigTab
    5,   // ShowInfoTab
    7,   // TypeTimeout
    5,   // TypeDebounce
    5,   // ClickInputBox
    4,   // ClickOutputBox
    8,   // Apply
    3,   // ApplyTwice
    4,   // LeaveAnswering
    5,   // StartOutputTest
    4,   // StopOutputTest
    2,   // AutoBaud
    6,   // SetFaults
    3,   // MoveCable
    2,   // HangUp
    0,   // Close: only as the last step
    0, 0, 0, 0, 0,
};

constexpr std::array<int, kStepKinds> kWeights = {
    10, 8, 5, 7, 5, 5, 4, 8, 3, 4, 5, 4, 2, 6, 3, 2, 0,
    3,  // TypeSlaveAddress
    2,  // PickBaud422
    4,  // TypePressure
    2,  // PickPressureSource
    3,  // RestoreFromReport
};

constexpr std::array<const char*, kStepKinds> kNames = {
    "wait",           "show-config-tab", "show-info-tab",  "type-timeout",
    "type-debounce",  "click-input-box", "click-output-box", "apply",
    "apply-twice",    "leave-answering", "start-output-test", "stop-output-test",
    "autobaud",       "set-faults",      "move-cable",     "hang-up",
    "close",          "type-slave-address", "pick-baud422", "type-pressure",
    "pick-pressure-source", "restore-from-report",
};

}  // namespace

std::vector<SoakStep> SessionSteps(uint32_t seed, size_t count, StepMix mix) {
    std::mt19937 engine(seed);
    const std::array<int, kStepKinds>& weights = mix == StepMix::Full ? kWeights : kFirstWeights;
    std::discrete_distribution<int> kind(weights.begin(), weights.end());
    std::vector<SoakStep> steps;
    for (size_t i = 0; i + 1 < count; ++i)
        steps.push_back({static_cast<StepKind>(kind(engine)), static_cast<uint32_t>(engine())});
    steps.push_back({StepKind::Close, static_cast<uint32_t>(engine())});
    return steps;
}

std::string StepText(const SoakStep& step) {
    return std::string(kNames[static_cast<size_t>(step.kind)]) + "/" + std::to_string(step.draw);
}
