// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_steps.h"

#include <array>
#include <random>

namespace {

// How often each kind of step comes, in the order of StepKind: edits and
// Apply often, the line's troubles now and then, the close once at the end.
constexpr std::array<int, kStepKinds> kWeights = {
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
};

constexpr std::array<const char*, kStepKinds> kNames = {
    "wait",           "show-config-tab", "show-info-tab",  "type-timeout",
    "type-debounce",  "click-input-box", "click-output-box", "apply",
    "apply-twice",    "leave-answering", "start-output-test", "stop-output-test",
    "autobaud",       "set-faults",      "move-cable",     "hang-up",
    "close",
};

}  // namespace

std::vector<SoakStep> SessionSteps(uint32_t seed, size_t count) {
    std::mt19937 engine(seed);
    std::discrete_distribution<int> kind(kWeights.begin(), kWeights.end());
    std::vector<SoakStep> steps;
    for (size_t i = 0; i + 1 < count; ++i)
        steps.push_back({static_cast<StepKind>(kind(engine)), static_cast<uint32_t>(engine())});
    steps.push_back({StepKind::Close, static_cast<uint32_t>(engine())});
    return steps;
}

std::string StepText(const SoakStep& step) {
    return std::string(kNames[static_cast<size_t>(step.kind)]) + "/" + std::to_string(step.draw);
}
