// SPDX-License-Identifier: GPL-3.0-or-later
// The technician moves the cable from one unit to the next with the tool
// running. Whatever the tool was doing for the first unit (the output test,
// its restore, an Apply, a report), nothing meant for it reaches the second,
// and what it owes the first reaches the first when it is back. Read on the
// wire of each unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "modbus/baud_rate.h"
#include "support/config_rig.h"
#include "support/fake_clock.h"
#include "support/operator_input.h"
#include "support/two_units.h"
#include "session/unit_report_read.h"
#include "unit/register_map.h"

namespace {

using Writes = std::vector<std::string>;
constexpr auto kA = TwoUnitsOnOnePort::A;
constexpr auto kB = TwoUnitsOnOnePort::B;
const std::string kSerialA = "001234-56789A";
const std::string kSerialB = "ABCDEF-010203";

UnitConfig UnitA() {
    return {};  // type 10008, 001234-56789A
}

// A unit of a type without debounce and pressure compensation.
UnitConfig UnitB() {
    UnitConfig config;
    config.unitType = 10006;
    config.serial = {0xABCD, 0xEF01, 0x0203};
    return config;
}

// The session and the configuration tab over the one port, at the units'
// rate, with the first unit confirmed by the poll.
class UnitSwap : public ::testing::Test {
public:
    UnitSwap() {
        units.SetBaudRate(BaudRate::br57600);
        units.Open();
        rig.link.MarkUsable();
        Ticks(4);  // identity twice, pressure range, live
    }

    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(75);
            rig.cycle.Tick();
        }
    }
    // Ticks while a port error reaches the test, as the rig hands it over.
    void TicksThroughPortErrors(int count) {
        for (int i = 0; i < count; ++i) {
            try {
                Ticks(1);
            } catch (const PortError&) {
            }
        }
    }
    void Silent(TwoUnitsOnOnePort::Which which, bool silent) {
        units[which].slave.Faults().silence = silent ? 1.0 : 0.0;
    }
    // As a cable is moved by hand: the unit behind it falls silent for a
    // while, then the other answers.
    void MoveCableAfterSilence(TwoUnitsOnOnePort::Which to) {
        const TwoUnitsOnOnePort::Which from = units.Behind();
        Silent(from, true);
        Ticks(3);
        Silent(from, false);
        units.MoveCableTo(to);
    }
    std::string Shown() const { return rig.session.Unit().identity.confirmedSerial.value_or(""); }
    std::string OwedTo() const {
        const std::optional<UnitKey> owed = rig.session.RestoreOwedTo();
        return owed ? owed->serial : "";
    }
    // The writes of register 1003 that reached a unit, as values.
    Writes OutputWordsTo(TwoUnitsOnOnePort::Which which) const {
        Writes words;
        for (const std::string& w : units.WritesTo(which))
            if (w.rfind("1003<-", 0) == 0) words.push_back(w.substr(6));
        return words;
    }
    void UnitDrives(TwoUnitsOnOnePort::Which which, uint16_t drive) {
        units[which].model.Write(reg::kOutputCommand, {drive});
    }
    // The operator applies what is on the configuration tab, as the window
    // runs the click.
    void Apply() { RunHandler(rig.dialogs, [this] { rig.tab.BapplyClick(); }); }

    FakeClock clock{1000};
    TwoUnitsOnOnePort units{clock, UnitA(), UnitB()};
    ConfigRig rig{units, clock, reg::kDefaultWriteUnlockCode};
};

// The operator's edits on the tab filled from unit A.
void EditForUnitA(ConfigRig& rig) {
    rig.SelectConfigTab();
    ClickBox(rig.controls.CBinvdigin(2));
    TypeInto(rig.controls.LEfwdrevtout, "12");
    TypeInto(rig.controls.LEdebounce, "400");
    TypeInto(rig.controls.Epcorslave, "18");
}

// --- the output test -------------------------------------------------------------

struct TestSwapCase {
    const char* name;
    // What happens on the line between the test's last pattern and the
    // second unit answering.
    void (*move)(UnitSwap&);
};

void PrintTo(const TestSwapCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputTestSwap : public UnitSwap, public ::testing::WithParamInterface<TestSwapCase> {};

TEST_P(OutputTestSwap, TheNextUnitGetsNoWordAndTheFirstGetsItsRestoreWhenBack) {
    int restoredTold = 0;
    QObject::connect(&rig.session, &UnitSession::outputsRestored, [&] { ++restoredTold; });
    UnitDrives(kA, 4);
    UnitDrives(kB, 1);
    Ticks(1);
    rig.ClickCycle();
    Ticks(6);  // three patterns to unit A
    ASSERT_EQ(OutputWordsTo(kA), (Writes{"1", "2", "4"}));

    GetParam().move(*this);
    TicksThroughPortErrors(12);
    EXPECT_EQ(units.WritesTo(kB), Writes{}) << "no word of the test, nor its restore";
    EXPECT_FALSE(rig.session.OutputTestWanted()) << "the test stopped at once";
    EXPECT_EQ(OwedTo(), kSerialA);
    EXPECT_EQ(Shown(), kSerialB);
    EXPECT_EQ(units[kB].model.Register(reg::kOutputCommand), 1) << "B keeps its own drive";
    EXPECT_EQ(restoredTold, 0) << "nothing was restored";
    units[kB].port.ClearRequests();
    Ticks(4);
    for (const SimulatedPort::Request& r : units[kB].port.Requests())
        EXPECT_EQ(r.bytes[2] << 8 | r.bytes[3], reg::kLiveBlock) << "B is polled as any unit";

    MoveCableAfterSilence(kA);
    Ticks(8);
    EXPECT_EQ(OutputWordsTo(kA), (Writes{"1", "2", "4", "4"})) << "A's own drive back, once";
    EXPECT_EQ(OwedTo(), "");
    EXPECT_EQ(restoredTold, 1);
    EXPECT_EQ(units.WritesTo(kB), Writes{});
}

INSTANTIATE_TEST_SUITE_P(
    Cable, OutputTestSwap,
    ::testing::Values(
        TestSwapCase{"moved_at_once", [](UnitSwap& t) { t.units.MoveCableTo(kB); }},
        TestSwapCase{"moved_after_a_silence",
                     [](UnitSwap& t) { t.MoveCableAfterSilence(kB); }},
        TestSwapCase{"port_hung_up_and_opened_on_the_next_unit", [](UnitSwap& t) {
                         t.units.HangUpAndMoveTo(kB);
                         t.TicksThroughPortErrors(2);
                     }}),
    [](const ::testing::TestParamInfo<TestSwapCase>& info) { return info.param.name; });

// Moves the cable to unit B once the link sees a frame of `kind` with that
// function at `reg`: a request once it has gone out (its reply, on its way,
// never comes), a reply once the unit has answered.
struct MovesCableOn final : LinkObserver {
    MovesCableOn(TwoUnitsOnOnePort& u, FrameKind k, uint8_t f, uint16_t r)
        : units(u), kind(k), function(f), reg(r) {}
    void FrameSeen(const LinkFrame& frame) override {
        const std::vector<uint8_t>& b = frame.bytes;
        if (frame.kind == kind && b[1] == function && (b[2] << 8 | b[3]) == reg)
            units.MoveCableTo(TwoUnitsOnOnePort::B);
    }
    TwoUnitsOnOnePort& units;
    FrameKind kind;
    uint8_t function;
    uint16_t reg;
};

// The cable moves while a write waits for its answer: the write is not sent
// again, since the unit that would hear it now is another.
TEST_F(UnitSwap, AWriteLeftUnansweredByAMovedCableIsNotSentAgainToTheNextUnit) {
    MovesCableOn mover(units, FrameKind::Request, kFnWriteMultiple, reg::kOutputCommand);
    rig.cycle.SetLinkObserver(&mover);
    rig.ClickCycle();
    Ticks(8);
    rig.cycle.SetLinkObserver(nullptr);
    EXPECT_EQ(OutputWordsTo(kA), Writes{"1"});
    EXPECT_EQ(units.WritesTo(kB), Writes{});
    EXPECT_EQ(OwedTo(), kSerialA);

    MoveCableAfterSilence(kA);
    units.MoveCableTo(kA);
    EditForUnitA(rig);
    MovesCableOn applyMover(units, FrameKind::Request, kFnWriteMultiple, reg::kFwdRevTimeout);
    rig.cycle.SetLinkObserver(&applyMover);
    Apply();
    rig.cycle.SetLinkObserver(nullptr);
    EXPECT_EQ(units.WritesTo(kB), Writes{});
}

// The restore became owed while nothing answered; the unit that answers next
// is another: it is asked who it is, and gets nothing.
TEST_F(UnitSwap, ARestoreOwedToASilentUnitNeverGoesToTheNextOne) {
    UnitDrives(kA, 8);
    Ticks(1);
    rig.ClickCycle();
    Ticks(2);
    Silent(kA, true);
    rig.ClickCycle();
    Ticks(3);
    ASSERT_TRUE(rig.outputTest.CycleRestorePending) << "the restore waits for an answer";

    Silent(kA, false);
    units.MoveCableTo(kB);
    Ticks(8);
    EXPECT_EQ(units.WritesTo(kB), Writes{});
    EXPECT_EQ(Shown(), kSerialB);
    EXPECT_EQ(OwedTo(), kSerialA);

    MoveCableAfterSilence(kA);
    Ticks(4);
    EXPECT_EQ(OutputWordsTo(kA).back(), "8");
    EXPECT_EQ(OwedTo(), "");
}

// Setup and AutoBaud leave the port at a new name or rate: the unit there is
// greyed and asked who it is before anything else, and never logged as the
// unit named before.
TEST_F(UnitSwap, APortSetUpAnewPutsTheUnitInDoubtAndReadsWhoItIsFirst) {
    std::vector<LineRecord::Kind> kinds;
    QObject::connect(&rig.session, &UnitSession::recorded,
                     [&](const LineRecord& record) { kinds.push_back(record.kind); });
    units.MoveCableTo(kB);
    rig.session.PortSetUp(units.Port(), 57600);
    EXPECT_FALSE(rig.session.Unit().identity.confirmed);
    EXPECT_TRUE(rig.session.IdentityStale());
    EXPECT_EQ(rig.cycle.Phase(), PollPhase::Info);
    Ticks(2);
    EXPECT_EQ(Shown(), kSerialB);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), LineRecord::Kind::Sample), 0);
}

// The value log and the trend are told of another unit once, and take no
// sample while the unit on the line is in doubt.
TEST_F(UnitSwap, TheRecordersMarkAnotherUnitAndTakeNoSampleOfAUnitInDoubt) {
    std::vector<LineRecord::Kind> kinds;
    std::vector<bool> confirmedAtSample;
    QObject::connect(&rig.session, &UnitSession::recorded, [&](const LineRecord& record) {
        kinds.push_back(record.kind);
        if (record.kind == LineRecord::Kind::Sample)
            confirmedAtSample.push_back(rig.session.Unit().identity.confirmed);
    });
    MoveCableAfterSilence(kB);
    Ticks(6);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), LineRecord::Kind::AnotherUnit), 1);
    EXPECT_EQ(std::count(confirmedAtSample.begin(), confirmedAtSample.end(), false), 0);
    EXPECT_EQ(kinds.back(), LineRecord::Kind::Sample) << "B's live values, once it is confirmed";
}

// After a hang-up the port is opened again on whatever its name now leads
// to: the unit there is asked who it is before anything else.
TEST_F(UnitSwap, APortOpenedAgainIsAskedWhoIsThereFirst) {
    units.HangUpAndMoveTo(kB);
    TicksThroughPortErrors(2);
    const std::vector<SimulatedPort::Request>& toB = units[kB].port.Requests();
    ASSERT_FALSE(toB.empty());
    EXPECT_EQ((toB.front().bytes[2] << 8 | toB.front().bytes[3]), reg::kInfoBlock);
    Ticks(2);
    EXPECT_EQ(Shown(), kSerialB);
}

// --- Apply -----------------------------------------------------------------------

TEST_F(UnitSwap, EditsMadeForOneUnitGoToAnotherOnlyWhenTheOperatorSaysSoAndOnlyWhatItHas) {
    EditForUnitA(rig);
    units.MoveCableTo(kB);

    rig.dialogs.answers = {false};
    Apply();
    ASSERT_EQ(rig.dialogs.questions.size(), 1u);
    EXPECT_NE(rig.dialogs.questions[0].find("made for unit " + kSerialA), std::string::npos);
    EXPECT_NE(rig.dialogs.questions[0].find("on the line now is " + kSerialB), std::string::npos);
    EXPECT_EQ(units.WritesTo(kB), Writes{});
    EXPECT_TRUE(rig.tab.HasUnappliedEdits()) << "the edits stay on the tab";
    EXPECT_FALSE(rig.controls.LeditsFor->isHidden());
    EXPECT_EQ(rig.controls.LeditsFor->text().toStdString(), "Changes made for unit " + kSerialA);

    rig.dialogs.answers = {true};
    Apply();
    // Type 10006 has neither the debounce nor the pressure compensation.
    EXPECT_EQ(units.WritesTo(kB),
              (Writes{"1000<-" + std::to_string(reg::kDefaultWriteUnlockCode), "1004<-2",
                      "1000<-" + std::to_string(reg::kDefaultWriteUnlockCode), "1006<-1200"}));
    EXPECT_EQ(units.WritesTo(kA), Writes{});
    EXPECT_TRUE(rig.controls.LeditsFor->isHidden());
}

// Only a setting the unit now on the line lacks was changed, and the poll
// has read that unit's type already: the operator is still asked, not sent
// back to the information tab as if nothing had been changed.
TEST_F(UnitSwap, AnEditTheNextUnitLacksIsNotDroppedUnsaid) {
    rig.SelectConfigTab();
    TypeInto(rig.controls.LEdebounce, "400");
    MoveCableAfterSilence(kB);
    Ticks(4);
    ASSERT_EQ(rig.session.Unit().identity.unitType, UnitB().unitType);

    rig.dialogs.answers = {false};
    Apply();
    EXPECT_EQ(rig.dialogs.questions.size(), 1u);
    EXPECT_EQ(rig.infoTabShown.size(), 0u);
    EXPECT_TRUE(rig.tab.HasUnappliedEdits());
    EXPECT_EQ(units.WritesTo(kB), Writes{});
}

// The cable moves between two of Apply's writes: the rest goes nowhere.
TEST_F(UnitSwap, ACableMovedDuringApplyStopsItBeforeTheNextWrite) {
    // Apply's first setting is the input inversion.
    MovesCableOn mover(units, FrameKind::Reply, kFnWriteMultiple, reg::kDigInInvert);
    EditForUnitA(rig);
    rig.cycle.SetLinkObserver(&mover);
    Apply();
    rig.cycle.SetLinkObserver(nullptr);

    EXPECT_EQ(units.WritesTo(kA).size(), 2u) << "the first setting, behind its unlock";
    EXPECT_EQ(units.WritesTo(kB), Writes{});
    ASSERT_EQ(rig.dialogs.errors.size(), 1u);
    EXPECT_NE(rig.dialogs.errors[0].find("Stopped: another unit (" + kSerialB +
                                         ") is on the line; nothing more was sent."),
              std::string::npos)
        << rig.dialogs.errors[0];
    EXPECT_TRUE(rig.tab.Edits().Marked(SettingId::FwdRevTimeout)) << "not written: still marked";
}

// The port went while the tab was shown with a restore owed; once it is back
// the tab's own work opens it, and the restore and Apply go out to their unit.
TEST_F(UnitSwap, ThePortBackOnTheConfigurationTabCarriesTheOwedRestoreAndApply) {
    UnitDrives(kA, 2);
    Ticks(1);
    rig.ClickCycle();
    Ticks(2);
    rig.portPresent = false;
    units.HangUpAndMoveTo(kA);  // the adapter is pulled
    TicksThroughPortErrors(2);
    // Showing the tab ends the test; its restore cannot go out.
    rig.session.EndOutputTest(nullptr);
    ASSERT_EQ(OwedTo(), kSerialA);
    rig.SelectConfigTab();
    TypeInto(rig.controls.LEfwdrevtout, "9");

    rig.portPresent = true;
    Apply();
    const Writes toA = units.WritesTo(kA);
    ASSERT_GE(toA.size(), 3u);
    EXPECT_EQ(toA[toA.size() - 3], "1003<-2") << "the restore first";
    EXPECT_EQ(toA.back(), "1006<-900");
    EXPECT_EQ(OwedTo(), "");
}

// --- the report ------------------------------------------------------------------

TEST_F(UnitSwap, AReportReadAcrossASwapIsNotAReport) {
    MovesCableOn mover(units, FrameKind::Request, kFnReadHolding, reg::kLiveBlock);
    rig.cycle.SetLinkObserver(&mover);
    UnitReport report;
    UnitRead read = UnitRead::Read;
    rig.cycle.Run([&](Transactor& link) { read = ReadUnitForReport(link, u'F', report); },
                  nullptr);
    rig.cycle.SetLinkObserver(nullptr);
    EXPECT_EQ(read, UnitRead::UnitChanged);
    EXPECT_EQ(report.serialNumber, kSerialA) << "the unit it began with";
}

}  // namespace
