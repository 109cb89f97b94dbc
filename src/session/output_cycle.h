// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "unit/unit_state.h"

// The output test of the poll cycle: a single drive bit walks through the five
// outputs while "Cycle Outputs" is ticked, and the drive in force before the
// test (or the all-open word of "Open Outputs") is written back at its end.
class OutputTest {
public:
    // 0 while no test runs, else normally 1, 2, 4, 8 or 16; just after a
    // restore write it holds the restored word.
    uint32_t CyclePattern = 0;
    // One more write of register 1003, the restore, is due.
    bool CycleRestorePending = false;
    // While set, a live-block decode leaves SavedOutputs alone.
    bool HoldOutputs = false;
    // The drive word that ends a test.
    uint16_t SavedOutputs = 0;
    // The restore went out and the unit did not confirm it, or it could not
    // be sent: it stays due until a restore is answered.
    bool RestoreOwed = false;
    // The last test pattern written to register 1003.
    uint16_t LastPattern = 0;
    // The unit whose outputs the test drives, and to which its restore is
    // owed: no word of the test goes to any other.
    std::optional<UnitKey> Unit;
    // A pattern went out since the drive was saved: the unit's outputs are
    // not as it left them until the restore is confirmed.
    bool DriveChanged = false;

    // Any click on "Cycle Outputs", ticking or unticking.
    void CBcycleClick();
    // "Open Outputs": the restore becomes the word that opens every contact.
    // Nothing is sent at once.
    void BclroutputsClick(uint16_t digOutInvertMask);

    // After the live-block read of a tick, whether or not it succeeded.
    void UpdatePattern(bool cycleTicked);
    // The output command phase has something to write: a test runs, its first pattern is out
    // though "Cycle Outputs" was just unticked, or a restore is due. Else the
    // phase was reached only because other transactions moved it on, and the
    // drive of the last poll (maybe minutes old) must not be written again.
    bool OutputWordDue(bool cycleTicked) const;
    // The output command phase, before the write: the word for register 1003. When no pattern
    // runs this is the restore.
    uint32_t TakeOutputWord();
    // The output command stays in the poll cycle: a test runs or a restore is due.
    bool WritePhaseKept(bool cycleTicked) const { return cycleTicked || CycleRestorePending; }
    // The next word taken is the restore, not a pattern.
    bool RestoreIsNext() const { return CyclePattern == 0; }
    // How the unit answered a restore: unconfirmed, it is due again and
    // SavedOutputs is held for it; confirmed, the hold ends, unless "Cycle
    // Outputs" is ticked again: the word restored is what the new test must
    // restore too.
    void RestoreAnswered(bool confirmed, bool cycleTicked);
    // A pattern taken by TakeOutputWord went out to the test's unit.
    void PatternWritten(uint16_t pattern);
    // The word taken was not written: the unit on the line is not the test's,
    // or did not say who it is. A restore stays due; a pattern ends the test,
    // and its restore is owed once a pattern has gone out.
    void WordNotWritten(bool wasRestore);
    // The outputs (bit j-1 for DigOut j) that may stay as the last pattern
    // drove them while the restore is owed.
    uint16_t MayStayDriven() const;
};

// The question before the window closes while a restore is owed to `unit`.
std::string OwedRestoreQuestion(uint16_t mayStayDriven, const std::string& unit);
// The question before a test starts on `named` while the restore of an
// earlier test is owed to `owedTo`.
std::string RestoreOwedToAnotherQuestion(const std::string& owedTo, const std::string& named);
