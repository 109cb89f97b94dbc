// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "modbus/frames.h"
#include "rtu_slave.h"
#include "session/output_cycle.h"
#include "session/status_decoder.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/poll_phase_print.h"
#include "support/poll_rig.h"
#include "support/request_text.h"
#include "unit/register_map.h"
#include "unit_model.h"

namespace {

constexpr PollPhase kInfo = PollPhase::Info;
constexpr PollPhase kRange = PollPhase::PressureRange;
constexpr PollPhase kLive = PollPhase::Live;
constexpr PollPhase kOut = PollPhase::OutputCommand;
constexpr PollPhase kPast = PollPhase::PastTheCycle;

// Poll ticks of the program's poll cycle against the simulated unit, on a
// fake clock: each tick described by the request it put on the line, the
// output test's pattern and the phase it left.
class CycleOnUnit {
public:
    struct Row {
        int tick;
        PollPhase phaseAtStart;
        std::string request;
        uint32_t patternAfter;
        PollPhase phaseAfter;
    };

    CycleOnUnit() {
        port.SetBaudRate(BaudRate::br57600);
        port.Open();
    }

    // Runs one tick, as the timer would, and describes it as the tables of
    // the poll cycle do; a request sent again after silence is one request.
    Row Tick() {
        Row row{++ticks, rig.cycle.Phase(), "none", 0, kInfo};
        port.ClearRequests();
        clock.Advance(75);
        rig.cycle.Tick();
        row.request = RequestsOfTick();
        for (const auto& request : port.Requests())
            if (request.bytes.size() > 1 && request.bytes[1] == kFnWriteMultiple && !unitSilent)
                outputWrites.push_back(request.bytes[7] << 8 | request.bytes[8]);
        row.patternAfter = rig.outputTest.CyclePattern;
        row.phaseAfter = rig.cycle.Phase();
        return row;
    }

    void ClickCycle() { rig.ClickCycle(); }
    bool TestWanted() const { return rig.session.OutputTestWanted(); }

    void RunUntilSteady() {
        while (ticks < 4) Tick();
    }
    // Reads of another job (the configuration tab's), each answered well:
    // each moves the phase on, as every good reply does.
    void OtherJobReads(int count) {
        for (int i = 0; i < count; ++i)
            rig.link.ModbusTransact(kFnReadHolding, reg::kFwdRevTimeout, 2, 0);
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
    // The requests the tick put on the line, in order, joined by " + ".
    std::string RequestsOfTick() const {
        std::string described;
        std::string last;
        for (const auto& request : port.Requests()) {
            const std::string text = DescribeRequest(request.bytes);
            if (text == last) continue;
            described += (described.empty() ? "" : " + ") + text;
            last = text;
        }
        return described.empty() ? "none" : described;
    }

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

// The unit is asked who it is right before every word of the output test.
std::string CheckedWrite(uint32_t value) {
    return kReadInfo + " + write " + std::to_string(value) + " to 1003";
}

}  // namespace

TEST(NextRequest, OneRequestPerPhase) {
    struct Case {
        PollPhase phase;
        bool extended;
        PollAction action;
    };
    const Case cases[] = {
        {kInfo, false, {true, 3, 1000, 18}},
        {kRange, true, {true, 3, 1200, 36}},
        {kLive, false, {true, 3, 1100, 50}},
        {kLive, true, {true, 3, 1100, 86}},
        {kOut, false, {true, 16, 1003, 1}},
        {kPast, false, {}},
        {kPast, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextRequest(c.phase, c.extended), c.action)
            << ::testing::PrintToString(c.phase) << ' ' << c.extended;
}

TEST(PollPhaseRule, AGoodReplyMovesOnByOneAndStaysPastTheCycle) {
    const std::pair<PollPhase, PollPhase> steps[] = {
        {kInfo, kRange}, {kRange, kLive}, {kLive, kOut}, {kOut, kPast}, {kPast, kPast}};
    for (const auto& [from, to] : steps) EXPECT_EQ(PhaseAfter(from), to);
}

TEST(PollPhaseRule, WrapKeepsTheWritePhaseOnlyWhileATestRunsOrARestoreIsDue) {
    struct Case {
        PollPhase phase;
        bool ticked;
        bool pending;
        PollPhase wrapped;
    };
    const Case cases[] = {
        {kInfo, false, false, kInfo}, {kRange, false, false, kRange}, {kLive, false, false, kLive},
        {kOut, false, false, kLive},  {kOut, true, false, kOut},      {kOut, false, true, kOut},
        {kPast, true, true, kLive},   {kPast, false, false, kLive},
    };
    for (const auto& c : cases) {
        OutputTest test;
        test.CycleRestorePending = c.pending;
        EXPECT_EQ(WrapPhase(c.phase, test.WritePhaseKept(c.ticked)), c.wrapped)
            << ::testing::PrintToString(c.phase) << ' ' << c.ticked << ' ' << c.pending;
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
                          {1, kInfo, kReadInfo, 0, kInfo},
                          {2, kInfo, kReadInfo, 0, kRange},
                          {3, kRange, kReadRange, 0, kLive},
                          {4, kLive, kReadLive, 0, kLive},
                          {5, kLive, kReadLive, 0, kLive},
                      });
    EXPECT_EQ(cycle.view.Panel("Psno"), "001200-000000");
}

TEST(PollCycleTest, CyclingWritesEachPatternOnEverySecondTickAndRestoresAtTheEnd) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0005);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    ExpectRows(cycle, {
                          {5, kLive, kReadLive, 1, kOut},
                          {6, kOut, CheckedWrite(1), 1, kLive},
                          {7, kLive, kReadLive, 2, kOut},
                          {8, kOut, CheckedWrite(2), 2, kLive},
                          {9, kLive, kReadLive, 4, kOut},
                          {10, kOut, CheckedWrite(4), 4, kLive},
                          {11, kLive, kReadLive, 8, kOut},
                          {12, kOut, CheckedWrite(8), 8, kLive},
                          {13, kLive, kReadLive, 16, kOut},
                          {14, kOut, CheckedWrite(16), 16, kLive},
                          {15, kLive, kReadLive, 1, kOut},
                          {16, kOut, CheckedWrite(1), 1, kLive},
                      });
    EXPECT_EQ(cycle.test.SavedOutputs, 0x0005);  // frozen at the drive before the test

    cycle.ClickCycle();  // unticked before a read tick
    ExpectRows(cycle, {
                          {17, kLive, kReadLive, 0, kOut},
                          {18, kOut, CheckedWrite(5), 5, kLive},
                      });
    EXPECT_FALSE(cycle.test.CycleRestorePending);
    EXPECT_FALSE(cycle.test.HoldOutputs);

    cycle.UnitDrives(0x0002);  // SavedOutputs follows the drive again
    ExpectRows(cycle, {{19, kLive, kReadLive, 0, kLive}, {20, kLive, kReadLive, 0, kLive}});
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
                          {6, kOut, CheckedWrite(1), 1, kLive},
                          {7, kLive, kReadLive, 0, kOut},
                          {8, kOut, CheckedWrite(3), 3, kLive},
                          {9, kLive, kReadLive, 0, kLive},
                      });
}

TEST(PollCycleTest, OpenOutputsWithNoTestRunningWritesTheInversionMask) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0005);
    cycle.UnitInvertsOutputs(0x0003);
    cycle.RunUntilSteady();
    EXPECT_EQ(cycle.view.Panel("Pdigout2"), "CLOSED");

    cycle.rig.ClickOpenOutputs();
    ExpectRows(cycle, {
                          {5, kLive, kReadLive, 0, kOut},
                          {6, kOut, CheckedWrite(3), 3, kLive},
                          {7, kLive, kReadLive, 0, kLive},
                          {8, kLive, kReadLive, 0, kLive},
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
    cycle.rig.ClickOpenOutputs();
    ExpectRows(cycle, {
                          {6, kOut, CheckedWrite(3), 3, kLive},
                          {7, kLive, kReadLive, 6, kOut},  // the restored word doubled
                          {8, kOut, CheckedWrite(6), 6, kLive},
                          {9, kLive, kReadLive, 12, kOut},
                          {10, kOut, CheckedWrite(12), 12, kLive},
                          {11, kLive, kReadLive, 1, kOut},
                      });
}

TEST(PollCycleTest, TickingAndUntickingBeforeAnyTickSawItLeavesTheOutputsHeld) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0004);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.ClickCycle();
    cycle.UnitDrives(0x0001);
    ExpectRows(cycle, {{5, kLive, kReadLive, 0, kLive}, {6, kLive, kReadLive, 0, kLive}});
    EXPECT_TRUE(cycle.test.HoldOutputs);
    EXPECT_EQ(cycle.test.SavedOutputs, 0x0004);
    EXPECT_TRUE(cycle.outputWrites.empty());
}

TEST(PollCycleTest, CyclingTickedBeforeTheFirstLiveDecodeRestoresZero) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0015);
    cycle.ClickCycle();
    ExpectRows(cycle, {
                          {1, kInfo, kReadInfo, 0, kInfo},
                          {2, kInfo, kReadInfo, 0, kRange},
                          {3, kRange, kReadRange, 0, kLive},
                          {4, kLive, kReadLive, 1, kOut},
                          {5, kOut, CheckedWrite(1), 1, kLive},
                      });
    cycle.ClickCycle();
    ExpectRows(cycle, {{6, kLive, kReadLive, 0, kOut}, {7, kOut, CheckedWrite(0), 0, kLive}});
}

TEST(PollCycleTest, APhasePastTheCycleSendsNothingAndWrapsToTheLiveBlock) {
    CycleOnUnit cycle;
    cycle.RunUntilSteady();
    cycle.OtherJobReads(2);
    ExpectRows(cycle, {{5, kPast, "none", 0, kLive}});
    cycle.OtherJobReads(5);
    cycle.ClickCycle();
    ExpectRows(cycle, {{6, kPast, "none", 0, kLive}, {7, kLive, kReadLive, 1, kOut}});
}

// The configuration tab's reads move the phase on to 3; the first tick back
// on the information tab finds no test and writes nothing, least of all the
// drive read before the tab was shown.
TEST(PollCycleTest, PhaseThreeWithNoTestRunningWritesNothing) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0009);
    cycle.RunUntilSteady();
    cycle.OtherJobReads(1);
    cycle.UnitDrives(0x0002);  // another master drove the outputs meanwhile
    ExpectRows(cycle, {{5, kOut, "none", 0, kLive}, {6, kLive, kReadLive, 0, kLive}});
    EXPECT_TRUE(cycle.outputWrites.empty());
}

TEST(PollCycleTest, PhaseThreeReachedByOtherTransactionsStillRestoresWhenARestoreIsDue) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0009);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    ExpectRows(cycle, {{5, kLive, kReadLive, 1, kOut}, {6, kOut, CheckedWrite(1), 1, kLive}});
    cycle.ClickCycle();
    ExpectRows(cycle, {{7, kLive, kReadLive, 0, kOut}});
    cycle.OtherJobReads(2);  // the configuration tab was shown: its reads moved the phase on
    ExpectRows(cycle, {{8, kPast, "none", 0, kLive},
                       {9, kLive, kReadLive, 0, kOut},
                       {10, kOut, CheckedWrite(9), 9, kLive}});
}

// A unit that does not say who it is gets no word of the test: the test
// stops there, with nothing to restore while no pattern has gone out.
TEST(PollCycleTest, AUnitSilentBeforeThePatternStopsTheTestAndNothingIsWritten) {
    CycleOnUnit cycle;
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.Tick();
    cycle.UnitSilent(true);
    ExpectRows(cycle, {{6, kOut, kReadInfo, 0, kInfo}});
    EXPECT_FALSE(cycle.TestWanted());
    EXPECT_FALSE(cycle.test.CycleRestorePending);
    EXPECT_FALSE(cycle.test.RestoreOwed);
    cycle.UnitSilent(false);
    ExpectRows(cycle, {
                          {7, kInfo, kReadInfo, 0, kRange},
                          {8, kRange, kReadRange, 0, kLive},
                          {9, kLive, kReadLive, 0, kLive},
                      });
    EXPECT_TRUE(cycle.outputWrites.empty());
}

// Once a pattern has gone out, a unit that falls silent before the next one
// is owed its restore, which goes out as soon as it answers as itself.
TEST(PollCycleTest, AUnitSilentAfterAPatternIsOwedItsRestore) {
    CycleOnUnit cycle;
    cycle.UnitDrives(0x0004);
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    ExpectRows(cycle, {{5, kLive, kReadLive, 1, kOut},
                       {6, kOut, CheckedWrite(1), 1, kLive},
                       {7, kLive, kReadLive, 2, kOut}});
    cycle.UnitSilent(true);
    ExpectRows(cycle, {{8, kOut, kReadInfo, 0, kInfo}});
    EXPECT_FALSE(cycle.TestWanted());
    EXPECT_TRUE(cycle.test.RestoreOwed);
    cycle.UnitSilent(false);
    ExpectRows(cycle, {{9, kInfo, kReadInfo + " + write 4 to 1003 + " + kReadInfo, 4, kLive}});
    EXPECT_FALSE(cycle.test.RestoreOwed);
    EXPECT_EQ(cycle.outputWrites, (std::vector<uint32_t>{1, 4}));
}

TEST(PollCycleTest, TheLiveReadThatFailsStillUpdatesThePattern) {
    CycleOnUnit cycle;
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.UnitSilent(true);
    ExpectRows(cycle, {{5, kLive, kReadLive, 1, kInfo}});
}

// Every good reply moves the phase on, whoever asked for it (a write too),
// but only once the unit's identity is confirmed.
TEST(PollCycleTest, OtherJobsRepliesMoveThePhaseOnlyOnceTheIdentityIsConfirmed) {
    CycleOnUnit cycle;
    cycle.OtherJobReads(2);
    cycle.rig.link.ModbusTransact(kFnWriteMultiple, reg::kOutputCommand, 1, 0);
    EXPECT_EQ(cycle.rig.cycle.Phase(), kInfo) << "nothing read alike yet";
    ExpectRows(cycle, {{1, kInfo, kReadInfo, 0, kInfo}, {2, kInfo, kReadInfo, 0, kRange}});
    cycle.OtherJobReads(1);
    EXPECT_EQ(cycle.rig.cycle.Phase(), kLive);
    cycle.rig.link.ModbusTransact(kFnWriteMultiple, reg::kOutputCommand, 1, 0);
    EXPECT_EQ(cycle.rig.cycle.Phase(), kOut);
}

// "Cycle Outputs" is asked once the transaction has ended: a click made while
// the link waited for the reply counts for this tick.
TEST(PollCycleTest, ACycleClickDuringTheReadIsSeenByThatTick) {
    CycleOnUnit cycle;
    cycle.RunUntilSteady();
    struct ClickOnRequest final : LinkObserver {
        CycleOnUnit& cycle;
        bool clicked = false;
        explicit ClickOnRequest(CycleOnUnit& c) : cycle(c) {}
        void FrameSeen(const LinkFrame& frame) override {
            if (frame.kind == FrameKind::Request && !std::exchange(clicked, true))
                cycle.ClickCycle();
        }
    } clicker(cycle);
    cycle.rig.cycle.SetLinkObserver(&clicker);
    ExpectRows(cycle, {{5, kLive, kReadLive, 1, kOut}});
    cycle.rig.cycle.SetLinkObserver(nullptr);
}

// A port that fails under the output word ends the tick with its error and
// the test; the cycle then starts again at the identity.
TEST(PollCycleTest, APortFailingUnderAWriteStartsAgainAtTheIdentity) {
    CycleOnUnit cycle;
    std::vector<std::string> errors;
    QObject::connect(&cycle.rig.session, &UnitSession::failed,
                     [&](std::exception_ptr error, bool) {
                         try {
                             std::rethrow_exception(error);
                         } catch (const std::exception& e) {
                             errors.push_back(e.what());
                         }
                     });
    cycle.RunUntilSteady();
    cycle.ClickCycle();
    cycle.Tick();
    cycle.port.PullCable();
    ExpectRows(cycle, {{6, kOut, "none", 0, kInfo}});
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(cycle.decoder.SerialConfirmed());
    EXPECT_FALSE(cycle.TestWanted()) << "no pattern for a unit not known to be there";
    cycle.port.PlugCable();
    ExpectRows(cycle, {{7, kInfo, kReadInfo, 0, kRange}, {8, kRange, kReadRange, 0, kLive}});
}

// --- the unit on the line now ------------------------------------------------------

namespace {

UnitConfig ReplacementUnit() {
    UnitConfig config;
    config.unitType = 10008;
    config.serial = {0xABCD, 0xEF01, 0x0203};
    return config;
}

// What the rig's decoder told its listeners, and whether any state it told
// of showed the unit before as the unit on the line.
struct UnitWatch {
    explicit UnitWatch(StatusDecoder& decoder) {
        decoder.Listen([this](const UnitChange& change, const UnitState& unit) {
            changes.push_back(change.kind);
            if (swapped && unit.identity.confirmed && unit.identity.confirmedSerial == kOldSerial)
                oldShownAsCurrent = true;
        });
    }
    int Count(UnitChange::Kind kind) const {
        return static_cast<int>(std::count(changes.begin(), changes.end(), kind));
    }

    static constexpr const char* kOldSerial = "001200-000000";
    bool swapped = false;
    bool oldShownAsCurrent = false;
    std::vector<UnitChange::Kind> changes;
};

// Ticks until the identity is confirmed, at most `limit`; how many it took.
int TicksUntilConfirmed(CycleOnUnit& cycle, int limit) {
    for (int n = 1; n <= limit; ++n) {
        cycle.Tick();
        if (cycle.decoder.SerialConfirmed()) return n;
    }
    return limit + 1;
}

// The technician moves the cable to the replacement unit: for a while no unit
// answers, then another serial number and type on the same port.
TEST(UnitOnTheLine, AnotherUnitAfterASilenceIsConfirmedAndTheOldOneIsNeverShownAsCurrent) {
    CycleOnUnit cycle;
    UnitWatch watch(cycle.decoder);
    cycle.RunUntilSteady();
    cycle.OtherJobReads(1);  // the timeout, as the configuration tab reads it
    cycle.Tick();            // which moved the phase on: nothing to send, back to the live block
    ASSERT_TRUE(cycle.decoder.State().settings[SettingId::FwdRevTimeout].Known());
    ASSERT_EQ(cycle.decoder.State().identity.confirmedSerial, UnitWatch::kOldSerial);

    cycle.UnitSilent(true);
    cycle.Tick();
    EXPECT_FALSE(cycle.decoder.SerialConfirmed()) << "a silent line puts the unit in doubt";
    cycle.unit = UnitModel(ReplacementUnit());
    watch.swapped = true;
    cycle.UnitSilent(false);

    EXPECT_EQ(TicksUntilConfirmed(cycle, 4), 2) << "two reads of the identity, alike";
    const UnitState& unit = cycle.decoder.State();
    EXPECT_EQ(unit.identity.confirmedSerial, "ABCDEF-010203");
    EXPECT_EQ(unit.identity.unitType, 10008);
    EXPECT_EQ(cycle.view.Panel("Psno"), "ABCDEF-010203");
    EXPECT_FALSE(unit.settings[SettingId::FwdRevTimeout].Known()) << "held of the unit before";
    EXPECT_FALSE(watch.oldShownAsCurrent);
    EXPECT_EQ(watch.Count(UnitChange::Kind::AnotherUnit), 1);

    // The new type's live block reaches the pressure correction.
    ExpectRows(cycle, {{9, kRange, kReadRange, 0, kLive}, {10, kLive, "read 1100x86", 0, kLive}});
}

// While the port is away the cable may move: when it is back, the identity
// is read before anything else, and a unit that stayed is confirmed at once.
TEST(UnitOnTheLine, ThePortsReturnReadsTheIdentityFirst) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "another unit" : "the same unit");
        CycleOnUnit cycle;
        UnitWatch watch(cycle.decoder);
        cycle.RunUntilSteady();
        cycle.port.PullCable();
        ExpectRows(cycle, {{5, kLive, "none", 0, kInfo}});
        cycle.rig.portPresent = false;
        ExpectRows(cycle, {{6, kInfo, "none", 0, kInfo}});
        EXPECT_FALSE(cycle.decoder.SerialConfirmed());
        EXPECT_EQ(watch.Count(UnitChange::Kind::PortLost), 1) << "once, as it went";
        if (swapped) cycle.unit = UnitModel(ReplacementUnit());
        watch.swapped = swapped;
        cycle.port.PlugCable();
        cycle.rig.portPresent = true;

        ExpectRows(cycle, {{7, kInfo, kReadInfo, 0, swapped ? kInfo : kRange}});
        EXPECT_EQ(cycle.decoder.SerialConfirmed(), !swapped) << "alike with the unit held";
        EXPECT_EQ(TicksUntilConfirmed(cycle, 3), 1);
        EXPECT_EQ(cycle.decoder.State().identity.confirmedSerial,
                  swapped ? "ABCDEF-010203" : UnitWatch::kOldSerial);
        EXPECT_FALSE(watch.oldShownAsCurrent);
        EXPECT_EQ(watch.Count(UnitChange::Kind::AnotherUnit), swapped ? 1 : 0);
    }
}

// What a trend samples: every good live read with its time, and every read
// that failed, with its time and how.
TEST(UnitOnTheLine, ListenersAreToldOfEveryLiveReadAndEveryFailureWithItsTime) {
    CycleOnUnit cycle;
    std::vector<std::pair<UnitChange, uint32_t>> told;  // with the state's read time
    cycle.decoder.Listen([&](const UnitChange& change, const UnitState& unit) {
        told.emplace_back(change, unit.live.readAtMs.value_or(0));
    });
    cycle.RunUntilSteady();
    const uint32_t before = cycle.clock.Now();
    cycle.UnitSilent(true);
    cycle.Tick();

    std::vector<uint32_t> liveReads;
    for (const auto& [change, readAt] : told)
        if (change.LiveValuesRead()) {
            liveReads.push_back(change.atMs);
            EXPECT_EQ(readAt, change.atMs) << "the state told of is the one read";
        }
    ASSERT_EQ(liveReads.size(), 1u);
    EXPECT_LE(liveReads[0], before);
    const UnitChange& last = told.back().first;
    EXPECT_EQ(last.kind, UnitChange::Kind::ReadFailed);
    EXPECT_EQ(last.outcome, LinkOutcome::NoReply);
    EXPECT_GE(last.atMs, before + 450) << "after three silent attempts";
}

}  // namespace
