// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/poll_phase.h"

#include "modbus/frames.h"
#include "unit/register_map.h"

// Holds the poll cycle's order without any state of its own: NextRequest turns a phase into a
// request, PhaseAfter steps forward and WrapPhase settles where the next tick starts. Info and
// PressureRange are passed once, then wrapping leads back to Live.
PollAction NextRequest(PollPhase phase, bool extendedLive) {
    switch (phase) {
        case PollPhase::Info:
            return {true, kFnReadHolding, reg::kInfoBlock, reg::kInfoCount};
        case PollPhase::PressureRange:
            return {true, kFnReadHolding, reg::kPressureRangeBlock, reg::kPressureRangeCount};
        case PollPhase::Live:
            return {true, kFnReadHolding, reg::kLiveBlock,
                    extendedLive ? reg::kLiveCountExtended : reg::kLiveCount};
        case PollPhase::OutputCommand:
            return {true, kFnWriteMultiple, reg::kOutputCommand, 1};
        case PollPhase::PastTheCycle:
            break;
    }
    return {};
}

PollPhase PhaseAfter(PollPhase phase) {
    switch (phase) {
        case PollPhase::Info:
            return PollPhase::PressureRange;
        case PollPhase::PressureRange:
            return PollPhase::Live;
        case PollPhase::Live:
            return PollPhase::OutputCommand;
        // Further steps stay at the end; only WrapPhase leads back from here.
        case PollPhase::OutputCommand:
        case PollPhase::PastTheCycle:
            break;
    }
    return PollPhase::PastTheCycle;
}

PollPhase WrapPhase(PollPhase phase, bool writePhaseKept) {
    if (phase == PollPhase::PastTheCycle) return PollPhase::Live;
    // With no write phase kept, Live steps to OutputCommand and returns to Live, so NextRequest
    // never gets the write.
    if (phase == PollPhase::OutputCommand && !writePhaseKept) return PollPhase::Live;
    return phase;
}
