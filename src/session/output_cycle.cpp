// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/output_cycle.h"

#include "unit/register_map.h"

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
    CycleRestorePending = CyclePattern != 0;
    if (CyclePattern != 0) LastPattern = static_cast<uint16_t>(CyclePattern);
    if (CyclePattern == 0) {
        CyclePattern = SavedOutputs;
        HoldOutputs = false;
    }
    return CyclePattern;
}

bool OutputTest::OutputWordDue(bool cycleTicked) const {
    return cycleTicked || CycleRestorePending || (HoldOutputs && CyclePattern != 0);
}

void OutputTest::RestoreAnswered(bool confirmed) {
    RestoreOwed = !confirmed;
    if (confirmed) return;
    CyclePattern = 0;
    CycleRestorePending = true;
    HoldOutputs = true;
}

uint16_t OutputTest::MayStayDriven() const {
    return static_cast<uint16_t>((LastPattern ^ SavedOutputs) & ((1u << reg::kDigitalOutputs) - 1));
}

std::string OwedRestoreQuestion(uint16_t mayStayDriven) {
    std::string message =
        "The outputs could not be restored after the output test: the unit does not answer.\n";
    if (mayStayDriven != 0) {
        message += "These DigOut \"contacts\" may stay as the test left them:\n\n";
        for (int output = 1; output <= reg::kDigitalOutputs; ++output)
            if (mayStayDriven & (1u << (output - 1)))
                message += "DigOut" + std::to_string(output) + "\n";
    }
    message += "\nClose anyway?";
    return message;
}
