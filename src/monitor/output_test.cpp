/*
 * Walks a single set bit through the outputs, one step per cycle tick, and afterwards hands out
 * the saved output word once to restore them.
 */
#include "monitor/output_test.h"

#include "monitor/register_map.h"

namespace {

constexpr uint32_t kLastOutputBit = 1u << (reg::kDigitalOutputs - 1);

}  // namespace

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
    // A nonzero pattern leaves a restore owed; taking the word at pattern 0 settles it and
    // releases the hold, so OutputWordDue goes quiet.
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
