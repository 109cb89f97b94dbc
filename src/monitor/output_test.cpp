#include "monitor/output_test.h"

#include "modbus/frames.h"
#include "monitor/register_map.h"

namespace {

constexpr uint32_t kLastOutputBit = 1u << (reg::kDigitalOutputs - 1);
constexpr int kSteadyPhase = 2;

}  // namespace

PollAction NextRequest(int phase, bool extendedLive) {
    switch (phase) {
        case 0:
            return {true, kFnReadHolding, reg::kInfoBlock, reg::kInfoCount};
        case 1:
            return {true, kFnReadHolding, reg::kPressureRangeBlock, reg::kPressureRangeCount};
        case 2:
            return {true, kFnReadHolding, reg::kLiveBlock,
                    extendedLive ? reg::kLiveCountExtended : reg::kLiveCount};
        case 3:
            return {true, kFnWriteMultiple, reg::kOutputCommand, 1};
        default:
            return {};
    }
}

void OutputTest::CBcycleClick() {
    HoldOutputs = true;
}

void OutputTest::BclroutputsClick(uint16_t digOutInvertMask) {
    HoldOutputs = true;
    CyclePattern = 0;
    SavedOutputs = digOutInvertMask;
    CycleRestorePending = true;
}

void OutputTest::UpdatePattern(bool cycleTicked) {
    if (!cycleTicked) {
        CyclePattern = 0;
        return;
    }
    CyclePattern *= 2;
    if (CyclePattern == 0 || CyclePattern > kLastOutputBit) CyclePattern = 1;
}

uint32_t OutputTest::TakeOutputWord() {
    CycleRestorePending = CyclePattern != 0;
    if (CyclePattern == 0) {
        CyclePattern = SavedOutputs;
        HoldOutputs = false;
    }
    return CyclePattern;
}

bool OutputTest::OutputWordDue(bool cycleTicked) const {
    return cycleTicked || CycleRestorePending || (HoldOutputs && CyclePattern != 0);
}

int OutputTest::WrapPhase(int phase, bool cycleTicked) const {
    // While a test runs or a restore is due, the write phase 3 stays in the cycle.
    const int limit = cycleTicked || CycleRestorePending ? 4 : kSteadyPhase;
    return phase >= limit ? kSteadyPhase : phase;
}

void OutputTest::RunPhase(int& phase, bool extendedLive, const Transact& transact,
                          const std::function<bool()>& cycleTicked) {
    const int startPhase = phase;
    PollAction request = NextRequest(startPhase, extendedLive);
    if (startPhase == 3 && !OutputWordDue(cycleTicked())) request.send = false;
    try {
        if (request.send) transact(request, startPhase == 3 ? TakeOutputWord() : 0);
        if (startPhase == 2) UpdatePattern(cycleTicked());
    } catch (...) {
        phase = WrapPhase(phase, cycleTicked());
        throw;
    }
    phase = WrapPhase(phase, cycleTicked());
}
