// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// What the next poll tick does. A good reply moves the phase on by one once
// the unit's identity is confirmed, whoever asked for it (the configuration
// tab's reads too); no good reply starts the cycle again at the identity.
enum class PollPhase {
    Info,           // the info block: serial number, type, checksum, settings
    PressureRange,  // the pressure-range block
    Live,           // the live block, the phase the cycle settles in
    OutputCommand,  // the output test's word to register 1003
    PastTheCycle,   // moved on by other transactions: sends nothing
};

// The request one poll tick sends for its phase.
struct PollAction {
    bool send = false;
    uint8_t functionCode = 0;
    uint16_t start = 0;
    uint16_t count = 0;

    friend bool operator==(const PollAction&, const PollAction&) = default;
};

// extendedLive: the unit's type has pressure compensation, so the live block
// is read far enough to reach the pressure correction.
PollAction NextRequest(PollPhase phase, bool extendedLive);

// One step on, after a good reply with the identity confirmed.
PollPhase PhaseAfter(PollPhase phase);

// End of every tick: the phase the next tick starts from. The output command
// stays in the cycle only while `writePhaseKept` (a test runs or its restore
// is due); anything past it wraps to the live block.
PollPhase WrapPhase(PollPhase phase, bool writePhaseKept);
