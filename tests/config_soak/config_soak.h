// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "soak_steps.h"

// Random configuration sessions: a seeded operator drives the real session
// and configuration tab, as the window does, over a line to two simulated
// units of different serial and type behind a fault layer, on a fake clock.
// After every step an oracle checks the tool's promises on the wire.

// The faults the line and the units were given, counted by kind each time one
// is switched on.
enum class FaultKind : uint8_t {
    Drop, Delay, Cut, Damage, FlipByte, Stray, Echo, Exception,
    StoreOther, IgnoreWrite, RefuseWrite, PortLost, PortLostToOtherUnit, CableMoved,
};
inline constexpr int kFaultKinds = static_cast<int>(FaultKind::CableMoved) + 1;
std::string FaultName(FaultKind kind);

struct ConfigSoakFigures {
    uint64_t sessions = 0;
    uint64_t steps = 0;
    uint64_t transactions = 0;  // requests that reached a unit
    uint64_t invariantsChecked = 0;
    uint64_t applies = 0;
    uint64_t cleanApplies = 0;
    uint64_t outputTests = 0;
    uint64_t restores = 0;          // reports put onto the configuration tab
    uint64_t closedWithEdits = 0;   // windows closed with edits not applied
    std::array<uint64_t, kFaultKinds> faults{};
    double cpuSeconds = 0;
};

// A broken promise, and the steps of the session that led to it.
struct SoakFailure {
    uint32_t sessionSeed = 0;
    StepMix mix = StepMix::Full;
    std::vector<size_t> steps;  // indices into SessionSteps(sessionSeed, stepsPerSession)
    std::string broken;
};

struct ConfigSoakOptions {
    uint32_t seed = 1;
    uint64_t transactions = 20'000;  // ends after the session that reaches it
    size_t stepsPerSession = 60;
};

struct ConfigSoakResult {
    ConfigSoakFigures figures;
    std::optional<SoakFailure> failure;
};

ConfigSoakResult RunConfigSoak(const ConfigSoakOptions& options);

// The indices of every step of a session of `count` steps.
std::vector<size_t> EveryStep(size_t count);

// Runs the session's steps picked by `steps`; what broke, if anything.
std::optional<std::string> ReplaySession(uint32_t sessionSeed, size_t stepsPerSession,
                                         const std::vector<size_t>& steps,
                                         ConfigSoakFigures* figures = nullptr,
                                         StepMix mix = StepMix::Full);

// The shortest list of the failure's steps found that still breaks a promise:
// a step the operator could not take (typing with the tab not shown, Apply
// hidden) changes nothing and goes.
SoakFailure Shrink(const SoakFailure& failure, size_t stepsPerSession);

// The seed, the steps and what broke, ready to replay.
std::string FailureText(const SoakFailure& failure, size_t stepsPerSession);
std::string FiguresText(const ConfigSoakFigures& figures);
