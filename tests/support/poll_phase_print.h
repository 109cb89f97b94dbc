// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include "session/poll_phase.h"

// Names the phase in a test's failure message.
inline void PrintTo(PollPhase phase, std::ostream* out) {
    constexpr const char* kNames[] = {"Info", "PressureRange", "Live", "OutputCommand",
                                      "PastTheCycle"};
    *out << kNames[static_cast<int>(phase)];
}
