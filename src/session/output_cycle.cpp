// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/output_cycle.h"

#include "unit/register_map.h"

namespace {

// Steps a single set bit through the digital outputs during the output test and afterwards puts
// the saved drive back. UpdatePattern picks the next bit, OutputWordDue tells whether a word must
// go out, and TakeOutputWord yields either the pattern or the saved word. The result comes back
// through PatternWritten, RestoreAnswered or WordNotWritten, and an unconfirmed restore stays
// pending.
constexpr uint32_t kLastOutputBit = 1u << (reg::kDigitalOutputs - 1);

}  // namespace

void OutputTest::CBcycleClick() {
    HoldOutputs = true;
}

// With the pattern at zero and the restore pending, the next word taken is the mask saved here.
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
    // Zero is the start of a test, and a bit past the last output wraps round. With four outputs
    // the patterns would run 1, 2, 4, 8, 1.
    if (CyclePattern == 0 || CyclePattern > kLastOutputBit) CyclePattern = 1;
}

uint32_t OutputTest::TakeOutputWord() {
    // Must come before the substitution below, or a nonzero saved word would pass for a test
    // pattern. Pattern 2 leaves a restore pending; pattern 0 sends SavedOutputs and clears the
    // flag.
    CycleRestorePending = CyclePattern != 0;
    if (CyclePattern == 0) CyclePattern = SavedOutputs;
    return CyclePattern;
}

bool OutputTest::OutputWordDue(bool cycleTicked) const {
    return cycleTicked || CycleRestorePending || (HoldOutputs && CyclePattern != 0);
}

// The hold lasts until the unit has confirmed the restore: a live read in
// between shows the drive the test left, or the patterns of a test ticked
// again, not the drive to put back.
void OutputTest::RestoreAnswered(bool confirmed, bool cycleTicked) {
    RestoreOwed = !confirmed;
    if (confirmed) {
        DriveChanged = false;
        // A test ticked again meanwhile keeps the hold.
        HoldOutputs = cycleTicked;
        return;
    }
    // Zero makes TakeOutputWord choose SavedOutputs again on the next try.
    CyclePattern = 0;
    CycleRestorePending = true;
    HoldOutputs = true;
}

void OutputTest::PatternWritten(uint16_t pattern) {
    LastPattern = pattern;
    DriveChanged = true;
}

void OutputTest::WordNotWritten(bool wasRestore) {
    // Once an earlier pattern has reached the unit, a failed later write still leaves a restore
    // owed.
    if (wasRestore || DriveChanged) {
        RestoreAnswered(false, false);
        return;
    }
    // Nothing of the test reached the unit: there is nothing to restore.
    CyclePattern = 0;
    CycleRestorePending = false;
    HoldOutputs = false;
}

uint16_t OutputTest::MayStayDriven() const {
    // XOR leaves the outputs whose last pattern differs from the saved drive: 4 against 1 gives 5,
    // which OwedRestoreQuestion lists as DigOut1 and DigOut3.
    return static_cast<uint16_t>((LastPattern ^ SavedOutputs) & ((1u << reg::kDigitalOutputs) - 1));
}

std::string RestoreOwedToAnotherQuestion(const std::string& owedTo, const std::string& named) {
    return "The outputs of unit " + owedTo +
           " have not been restored since its output test: the restore goes out when that "
           "unit answers on this port again.\n\nStart the output test on unit " + named +
           " and give that restore up?";
}

std::string OwedRestoreQuestion(uint16_t mayStayDriven, const std::string& unit) {
    std::string message = (unit.empty() ? std::string("The outputs") : "The outputs of unit " + unit) +
                          " could not be restored after the output test: the unit does not "
                          "answer on this port.\n";
    if (mayStayDriven != 0) {
        message += "These DigOut \"contacts\" may stay as the test left them:\n\n";
        for (int output = 1; output <= reg::kDigitalOutputs; ++output)
            if (mayStayDriven & (1u << (output - 1)))
                message += "DigOut" + std::to_string(output) + "\n";
    }
    message += "\nClose anyway?";
    return message;
}
