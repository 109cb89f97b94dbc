#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "modbus/frames.h"
#include "monitor/output_test.h"
#include "monitor/register_map.h"
#include "monitor/status_decoder.h"
#include "rtu_slave.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/poll_rig.h"
#include "support/request_text.h"
#include "unit_model.h"

namespace {

// Poll ticks of the program's poll cycle against the simulated unit, on a
// fake clock: each tick described by the request it put on the line, the
// output test's pattern and the phase it left.
class CycleOnUnit {
public:
    struct Row {
        int tick;
        int phaseAtStart;
        std::string request;
        uint32_t patternAfter;
        int phaseAfter;
    };

    CycleOnUnit() {
        port.SetBaudRate(BaudRate::br57600);
        port.Open();
    }

    // Runs one tick, as the timer would, and describes it as the tables of
    // the poll cycle do; a request sent again after silence is one request.
    Row Tick() {
        Row row{++ticks, rig.cycle.Phase(), "none", 0, 0};
        port.ClearRequests();
        clock.Advance(75);
        rig.cycle.Tick();
        if (!port.Requests().empty()) row.request = DescribeRequest(port.Requests().front().bytes);
        for (const auto& request : port.Requests())
            if (request.bytes.size() > 1 && request.bytes[1] == kFnWriteMultiple && !unitSilent)
                outputWrites.push_back(request.bytes[7] << 8 | request.bytes[8]);
        row.patternAfter = rig.outputTest.CyclePattern;
        row.phaseAfter = rig.cycle.Phase();
        return row;
    }

    void ClickCycle() { rig.ClickCycle(); }

    void RunUntilSteady() {
        while (ticks < 4) Tick();
    }

    // The outputs another master drove, as the unit then reports them.
    void UnitDrives(uint16_t drive) { unit.Write(reg::kOutputCommand, {drive}); }
    void UnitInvertsOutputs(uint16_t mask) {
        unit.Write(reg::kWriteUnlock, {reg::kDefaultWriteUnlockCode});
        unit.Write(reg::kDigOutInvert, {mask});
    }
    void UnitSilent(bool silent) {
        unitSilent = silent;
        slave.Faults().silence = silent ? 1.0 : 0.0;
    }

    FakeClock clock{1000};
    UnitModel unit{UnitOfType10006()};
    RtuSlave slave{unit};
    SimulatedPort port{slave, clock};
    PollRig rig{port, clock};
    OutputTest& test = rig.outputTest;
    FakeStatusView& view = rig.view;
    StatusDecoder& decoder = rig.decoder;
    std::vector<uint32_t> outputWrites;  // the writes of register 1003 the unit took

private:
    static UnitConfig UnitOfType10006() {
        UnitConfig config;
        config.unitType = 10006;
        config.serial = {0x0012, 0, 0};
        return config;
    }

    bool unitSilent = false;
    int ticks = 0;
};

void ExpectRows(CycleOnUnit& cycle, const std::vector<CycleOnUnit::Row>& rows) {
    for (const auto& expected : rows) {
        const CycleOnUnit::Row row = cycle.Tick();
        ASSERT_EQ(row.tick, expected.tick);
        EXPECT_EQ(row.phaseAtStart, expected.phaseAtStart) << "tick " << row.tick;
        EXPECT_EQ(row.request, expected.request) << "tick " << row.tick;
        EXPECT_EQ(row.patternAfter, expected.patternAfter) << "tick " << row.tick;
        EXPECT_EQ(row.phaseAfter, expected.phaseAfter) << "tick " << row.tick;
    }
}

const std::string kReadInfo = "read 1000x18";
const std::string kReadRange = "read 1200x36";
const std::string kReadLive = "read 1100x50";

std::string Write(uint32_t value) {
    return "write " + std::to_string(value) + " to 1003";
}

}  // namespace

TEST(NextRequest, OneRequestPerPhase) {
    struct Case {
        int phase;
        bool extended;
        PollAction action;
    };
    const Case cases[] = {
        {0, false, {true, 3, 1000, 18}},
        {1, true, {true, 3, 1200, 36}},
        {2, false, {true, 3, 1100, 50}},
        {2, true, {true, 3, 1100, 86}},
        {3, false, {true, 16, 1003, 1}},
        {4, false, {}},
        {-1, false, {}},
        {1000, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextRequest(c.phase, c.extended), c.action) << c.phase << ' ' << c.extended;
}

TEST(OutputTest, WrapKeepsTheWritePhaseOnlyWhileATestRunsOrARestoreIsDue) {
    struct Case {
        int phase;
        bool ticked;
        bool pending;
        int wrapped;
    };
    const Case cases[] = {
        {0, false, false, 0},  {1, false, false, 1},   {2, false, false, 2}, {3, false, false, 2},
        {3, true, false, 3},   {3, false, true, 3},    {4, true, true, 2},   {4, false, false, 2},
        {100, true, false, 2}, {-1, false, false, -1},  // signed: never raised, never wrapped
    };
    for (const auto& c : cases) {
        OutputTest test;
        test.CycleRestorePending = c.pending;
        EXPECT_EQ(test.WrapPhase(c.phase, c.ticked), c.wrapped)
            << c.phase << ' ' << c.ticked << ' ' << c.pending;
    }
}

TEST(OutputTest, PatternWalksOneBitAndStartsAgainPastTheLastOutput) {
    OutputTest test;
    const uint32_t walk[] = {1, 2, 4, 8, 16, 1, 2};
    for (uint32_t expected : walk) {
        test.UpdatePattern(true);
        EXPECT_EQ(test.CyclePattern, expected);
    }
    test.CyclePattern = 0x80000000;  // doubling overflows to 0
    test.UpdatePattern(true);
    EXPECT_EQ(test.CyclePattern, 1u);
    test.UpdatePattern(false);
    EXPECT_EQ(test.CyclePattern, 0u);
}

TEST(PollCycleTest, StartUpConfirmsTheSerialNumberThenReadsTheLiveBlock) {
    CycleOnUnit cycle;
    ExpectRows(cycle, {
                          {1, 0, kReadInfo, 0, 0},
                          {2, 0, kReadInfo, 0, 1},
                          {3, 1, kReadRange, 0, 2},
                          {4, 2, kReadLive, 0, 2},
                          {5, 2, kReadLive, 0, 2},
                      });
    EXPECT_EQ(cycle.view.Panel("Psno"), "001200-000000");
}

TEST(PollCycleTest, CyclingWritesEachPatternOnEverySecondTickAndRestoresAtTheEnd) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0005);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    ExpectRows(cycle, {
                          {5, 2, kReadLive, 1, 3},
                          {6, 3, Write(1), 1, 2},
                          {7, 2, kReadLive, 2, 3},
                          {8, 3, Write(2), 2, 2},
                          {9, 2, kReadLive, 4, 3},
                          {10, 3, Write(4), 4, 2},
                          {11, 2, kReadLive, 8, 3},
                          {12, 3, Write(8), 8, 2},
                          {13, 2, kReadLive, 16, 3},
                          {14, 3, Write(16), 16, 2},
                          {15, 2, kReadLive, 1, 3},
                          {16, 3, Write(1), 1, 2},
                      });
    EXPECT_EQ(cycle.test.SavedOutputs, 0x0005);  // frozen at the drive before the test

    cycle.ClickCycle();  // unticked before a read tick
    ExpectRows(cycle, {
                          {17, 2, kReadLive, 0, 3},
                          {18, 3, Write(5), 5, 2},
                      });
    EXPECT_FALSE(cycle.test.CycleRestorePending);
    EXPECT_FALSE(cycle.test.HoldOutputs);

    cycle.UnitDrives(0x0002);  // SavedOutputs follows the drive again
    ExpectRows(cycle, {{19, 2, kReadLive, 0, 2}, {20, 2, kReadLive, 0, 2}});
    EXPECT_EQ(cycle.test.SavedOutputs, 0x0002);
}

TEST(PollCycleTest, UntickingBeforeAWriteTickStillWritesThatPattern) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0003);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.Tick();
    cycle.ClickCycle();
    ExpectRows(cycle, {
                          {6, 3, Write(1), 1, 2},
                          {7, 2, kReadLive, 0, 3},
                          {8, 3, Write(3), 3, 2},
                          {9, 2, kReadLive, 0, 2},
                      });
}

TEST(PollCycleTest, OpenOutputsWithNoTestRunningWritesTheInversionMask) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0005);
    cycle.UnitInvertsOutputs(0x0003);
    cycle.RunUntilSteady();
    EXPECT_EQ(cycle.view.Panel("Pdigout2"), "CLOSED");

    cycle.test.BclroutputsClick(cycle.decoder.DigOutInvertMask);
    ExpectRows(cycle, {
                          {5, 2, kReadLive, 0, 3},
                          {6, 3, Write(3), 3, 2},
                          {7, 2, kReadLive, 0, 2},
                          {8, 2, kReadLive, 0, 2},
                      });
    for (int i = 1; i <= reg::kDigitalOutputs; ++i)
        EXPECT_EQ(cycle.view.Panel("Pdigout" + std::to_string(i)), "OPEN") << i;
    EXPECT_EQ(cycle.outputWrites, std::vector<uint32_t>{3});
}

TEST(PollCycleTest, OpenOutputsBetweenAReadAndItsWriteRestoresAtOnceAndTheWalkGoesOn) {
    CycleOnUnit cycle;
    cycle.UnitInvertsOutputs(0x0003);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.Tick();  // read, pattern 1
    cycle.test.BclroutputsClick(cycle.decoder.DigOutInvertMask);
    ExpectRows(cycle, {
                          {6, 3, Write(3), 3, 2},
                          {7, 2, kReadLive, 6, 3},  // the restored word doubled
                          {8, 3, Write(6), 6, 2},
                          {9, 2, kReadLive, 12, 3},
                          {10, 3, Write(12), 12, 2},
                          {11, 2, kReadLive, 1, 3},
                      });
}

TEST(PollCycleTest, TickingAndUntickingBeforeAnyTickSawItLeavesTheOutputsHeld) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0004);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.ClickCycle();
    cycle.UnitDrives(0x0001);
    ExpectRows(cycle, {{5, 2, kReadLive, 0, 2}, {6, 2, kReadLive, 0, 2}});
    EXPECT_TRUE(cycle.test.HoldOutputs);
    EXPECT_EQ(cycle.test.SavedOutputs, 0x0004);
    EXPECT_TRUE(cycle.outputWrites.empty());
}

TEST(PollCycleTest, CyclingTickedBeforeTheFirstLiveDecodeRestoresZero) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0015);
    cycle.ClickCycle();
    ExpectRows(cycle, {
                          {1, 0, kReadInfo, 0, 0},
                          {2, 0, kReadInfo, 0, 1},
                          {3, 1, kReadRange, 0, 2},
                          {4, 2, kReadLive, 1, 3},
                          {5, 3, Write(1), 1, 2},
                      });
    cycle.ClickCycle();
    ExpectRows(cycle, {{6, 2, kReadLive, 0, 3}, {7, 3, Write(0), 0, 2}});
}

TEST(PollCycleTest, APhaseOfFourOrMoreSendsNothingAndWrapsToTwo) {
    CycleOnUnit cycle;
    cycle.RunUntilSteady();
    cycle.rig.cycle.Phase() = 4;
    ExpectRows(cycle, {{5, 4, "none", 0, 2}});
    cycle.rig.cycle.Phase() = 9;
    cycle.ClickCycle();
    ExpectRows(cycle, {{6, 9, "none", 0, 2}, {7, 2, kReadLive, 1, 3}});
}

// The configuration tab's reads move the phase on to 3; the first tick back
// on the information tab finds no test and writes nothing, least of all the
// drive read before the tab was shown.
TEST(PollCycleTest, PhaseThreeWithNoTestRunningWritesNothing) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0009);
    cycle.RunUntilSteady();
    cycle.rig.cycle.Phase() = 3;
    cycle.UnitDrives(0x0002);  // another master drove the outputs meanwhile
    ExpectRows(cycle, {{5, 3, "none", 0, 2}, {6, 2, kReadLive, 0, 2}});
    EXPECT_TRUE(cycle.outputWrites.empty());
}

TEST(PollCycleTest, PhaseThreeReachedByOtherTransactionsStillRestoresWhenARestoreIsDue) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0009);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    ExpectRows(cycle, {{5, 2, kReadLive, 1, 3}, {6, 3, Write(1), 1, 2}});
    cycle.ClickCycle();
    ExpectRows(cycle, {{7, 2, kReadLive, 0, 3}});
    cycle.rig.cycle.Phase() = 4;  // the configuration tab was shown: its read moved the phase on
    ExpectRows(cycle, {{8, 4, "none", 0, 2}, {9, 2, kReadLive, 0, 3}, {10, 3, Write(9), 9, 2}});
}

TEST(PollCycleTest, AFailedPatternWriteRestartsTheCycleAndTheWalkGoesOn) {
    CycleOnUnit cycle;
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.Tick();
    cycle.UnitSilent(true);
    ExpectRows(cycle, {{6, 3, Write(1), 1, 0}});
    EXPECT_TRUE(cycle.test.CycleRestorePending);
    cycle.UnitSilent(false);
    ExpectRows(cycle, {
                          {7, 0, kReadInfo, 1, 1},
                          {8, 1, kReadRange, 1, 2},
                          {9, 2, kReadLive, 2, 3},
                          {10, 3, Write(2), 2, 2},
                      });
}

TEST(PollCycleTest, TheLiveReadThatFailsStillUpdatesThePattern) {
    CycleOnUnit cycle;
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.UnitSilent(true);
    ExpectRows(cycle, {{5, 2, kReadLive, 1, 0}});
}
