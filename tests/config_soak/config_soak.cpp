// SPDX-License-Identifier: GPL-3.0-or-later
#include "config_soak.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <sstream>

#include "soak_world.h"

namespace {

// Runs seeded random sessions until enough transactions are counted or a promise breaks, and turns
// a break into a short list of steps to replay. RunConfigSoak draws a seed for each session and
// hands it to ReplaySession, which builds the steps from the seed and stops at the first break.
// Shrink calls ReplaySession again and again on fewer steps, so the same seed, step count, mix and
// indices must give the same session each time. FailureText and FiguresText put the outcome into
// words. Time is measured as CPU time of the whole process, so waiting does not count.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

std::vector<size_t> EveryStep(size_t count) {
    std::vector<size_t> all(count);
    for (size_t i = 0; i < count; ++i) all[i] = i;
    return all;
}

std::string FaultName(FaultKind kind) {
    // Looked up by the enum's value, so the names must keep FaultKind's order. A kind added
    // without a name here would leave a null pointer at the end of the table.
    static const char* const kNames[kFaultKinds] = {
        "reply dropped",    "reply delayed",      "reply cut short",  "reply damaged",
        "byte flipped",     "garbage before reply", "request echoed", "exception reply",
        "another value stored", "write ignored",  "write refused",    "port lost, back on the same unit",
        "port lost, back on the other unit", "cable moved"};
    return kNames[static_cast<size_t>(kind)];
}

std::optional<std::string> ReplaySession(uint32_t sessionSeed, size_t stepsPerSession,
                                         const std::vector<size_t>& steps,
                                         ConfigSoakFigures* figures, StepMix mix) {
    ConfigSoakFigures unused;
    ConfigSoakFigures& counted = figures != nullptr ? *figures : unused;
    // The full list is built even when few steps are picked, so an index means the same step in
    // every subset. An index past its end makes at() throw.
    const std::vector<SoakStep> all = SessionSteps(sessionSeed, stepsPerSession, mix);
    SoakWorld world(counted, mix);
    ++counted.sessions;
    for (size_t index : steps) {
        if (std::optional<std::string> broken = world.Do(all.at(index))) return broken;
    }
    return std::nullopt;
}

ConfigSoakResult RunConfigSoak(const ConfigSoakOptions& options) {
    ConfigSoakResult result;
    std::mt19937 sessions(options.seed);
    const double cpuStart = CpuSeconds();
    while (result.figures.transactions < options.transactions) {
        const uint32_t sessionSeed = static_cast<uint32_t>(sessions());
        std::optional<std::string> broken =
            ReplaySession(sessionSeed, options.stepsPerSession, EveryStep(options.stepsPerSession),
                          &result.figures);
        if (broken) {
            result.failure = SoakFailure{sessionSeed, StepMix::Full, {}, *broken};
            // The steps after the one that broke the promise play no part.
            ConfigSoakFigures scratch;
            // Replays the prefixes 0, then 0 and 1, and so on, until one breaks: a break at step 7
            // leaves steps 0 to 7. The scratch figures keep these replays out of the run's counts,
            // though their CPU time is included.
            for (size_t i = 0; i < options.stepsPerSession; ++i) {
                result.failure->steps.push_back(i);
                if (ReplaySession(sessionSeed, options.stepsPerSession, result.failure->steps, &scratch))
                    break;
            }
            break;
        }
    }
    result.figures.cpuSeconds = CpuSeconds() - cpuStart;
    return result;
}

// Takes out chunks of steps, halving the chunk when none can go, as long as
// some promise still breaks; again from the largest chunk while a round took
// any out, since a step may go only once another has. A step the operator
// could not take spends no time (SoakWorld::Do), so the last round of single
// steps takes every such step out.
SoakFailure Shrink(const SoakFailure& failure, size_t stepsPerSession) {
    SoakFailure best = failure;
    for (bool fewerFound = true; fewerFound;) {
        fewerFound = false;
        // With 11 steps the chunks are 5, 2 and 1; halving 1 gives 0, which ends the loop. An
        // empty list still gets a chunk of 1, which fits nowhere.
        for (size_t chunk = std::max<size_t>(best.steps.size() / 2, 1); chunk >= 1; chunk /= 2) {
            for (size_t at = 0; at + chunk <= best.steps.size();) {
                std::vector<size_t> fewer = best.steps;
                fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(at),
                            fewer.begin() + static_cast<std::ptrdiff_t>(at + chunk));
                if (std::optional<std::string> broken =
                        ReplaySession(best.sessionSeed, stepsPerSession, fewer, nullptr, best.mix)) {
                    // The position stays, since the steps after the chunk have moved down to it.
                    // The break may differ from the first one, so its text is replaced too.
                    best.steps = std::move(fewer);
                    best.broken = *broken;
                    fewerFound = true;
                } else {
                    at += chunk;
                }
            }
        }
    }
    return best;
}

std::string FailureText(const SoakFailure& failure, size_t stepsPerSession) {
    const std::vector<SoakStep> all = SessionSteps(failure.sessionSeed, stepsPerSession, failure.mix);
    std::ostringstream text;
    text << "broken: " << failure.broken << "\nsession seed " << failure.sessionSeed << ", "
         << failure.steps.size() << " steps (replay: VANTREL_CONFIG_SOAK_SESSION="
         << failure.sessionSeed << " VANTREL_CONFIG_SOAK_STEPS=";
    // Joined by commas without spaces, as the replay test reads the list.
    for (size_t i = 0; i < failure.steps.size(); ++i) text << (i ? "," : "") << failure.steps[i];
    text << ")\n";
    for (size_t index : failure.steps) text << "  " << index << " " << StepText(all[index]) << '\n';
    return text.str();
}

std::string FiguresText(const ConfigSoakFigures& f) {
    std::ostringstream text;
    text << "sessions            " << f.sessions << "\nsteps               " << f.steps
         << "\ntransactions        " << f.transactions << "\ninvariants checked  "
         << f.invariantsChecked << "\napplies             " << f.applies << " (" << f.cleanApplies
         << " clean)\noutput tests        " << f.outputTests
         << "\nreports restored    " << f.restores << "\nclosed with edits   " << f.closedWithEdits
         << "\ncpu seconds         "
         << f.cpuSeconds << "\ntransactions/s cpu  "
         << (f.cpuSeconds > 0 ? static_cast<double>(f.transactions) / f.cpuSeconds : 0.0)
         << "\nfaults injected:\n";
    for (int kind = 0; kind < kFaultKinds; ++kind)
        text << "  " << FaultName(static_cast<FaultKind>(kind)) << "  " << f.faults[static_cast<size_t>(kind)]
             << '\n';
    return text.str();
}
