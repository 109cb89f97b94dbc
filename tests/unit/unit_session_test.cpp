// SPDX-License-Identifier: GPL-3.0-or-later
// The session with the unit, built without a window: what it decides once
// for every view (a sample, a gap, a port mark) and the state its models own
// (polling paused, the output test wanted).
#include "session/unit_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "rtu_slave.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/fake_status_view.h"
#include "support/temp_folder.h"
#include "unit/register_map.h"
#include "unit_model.h"

namespace {

using Kind = LineRecord::Kind;

// A session on a simulated unit, its work run in line on a fake clock, with
// every record and every transaction's result kept.
struct SessionRig {
    SessionRig() {
        QObject::connect(&session, &UnitSession::recorded,
                         [this](const LineRecord& record) { records.push_back(record.kind); });
        QObject::connect(&session, &UnitSession::transactionEnded,
                         [this](const TransactionResult& result) { results.push_back(result); });
        QObject::connect(&session, &UnitSession::portLost, [this] { ++portsLost; });
        QObject::connect(&session, &UnitSession::portBack, [this] { ++portsBack; });
        QObject::connect(&session, &UnitSession::lineProbed,
                         [this](const std::string&) { ++probingTold; });
        QObject::connect(&session, &UnitSession::failed,
                         [this](std::exception_ptr, bool portFailure) {
                             portFailures += portFailure ? 1 : 0;
                         });
        session.Start();
    }

    void Tick() {
        clock.Advance(session.PollIntervalMs());
        session.Cycle().Tick();
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) Tick();
    }
    // Polls until the unit's identity is confirmed and the live block read.
    void PollUntilLive() {
        for (int i = 0; i < 10 && records.empty(); ++i) Tick();
        ASSERT_EQ(records, std::vector<Kind>{Kind::Sample});
        records.clear();
        results.clear();
    }
    int Count(Kind kind) const {
        return static_cast<int>(std::count(records.begin(), records.end(), kind));
    }

    FakeClock clock;
    UnitModel unit;
    RtuSlave slave{unit};
    FakeStatusView view;
    bool portPresent = true;
    // What the system says of a port that lost replies, and how often it was asked.
    std::string probing;
    int probingLooks = 0;
    std::unique_ptr<SimulatedPort> ownPort = std::make_unique<SimulatedPort>(slave, clock);
    SimulatedPort& port = *ownPort;
    UnitSession session{std::move(ownPort), view,
                        UnitSession::Settings{"/dev/ttySIM0", 57600, 75, u'F'}, Environment()};
    std::vector<Kind> records;
    std::vector<TransactionResult> results;
    int portFailures = 0;
    int portsLost = 0;
    int portsBack = 0;
    int probingTold = 0;

private:
    LinkEnvironment Environment() {
        LinkEnvironment environment{clock, [this](const std::string&) { return portPresent; }};
        environment.lineProbed = [this](const std::string&) {
            ++probingLooks;
            return probing;
        };
        return environment;
    }
};

TEST(UnitSession, AGoodLiveReadIsASampleAndAReadWithoutAGoodReplyAGap) {
    SessionRig rig;
    rig.PollUntilLive();

    rig.slave.Faults().silence = 1;
    rig.Tick();
    EXPECT_EQ(rig.records, std::vector<Kind>{Kind::Gap});

    rig.slave.Faults().silence = 0;
    rig.records.clear();
    rig.Ticks(6);
    EXPECT_GE(rig.Count(Kind::Sample), 1) << "polling goes on from the identity";
    EXPECT_EQ(rig.Count(Kind::Gap), 0);
}

// Replies lost on a port that another program probes: the link's state
// carries the cause and its fix, told once; the system is asked only about
// lost replies, and at most every two seconds.
TEST(UnitSession, LostRepliesOnAProbedPortAreGivenTheirCause) {
    SessionRig rig;
    rig.probing = "ModemManager runs, and /dev/ttyUSB0 appeared 2 s ago";
    rig.PollUntilLive();
    EXPECT_EQ(rig.probingLooks, 0) << "good replies ask nothing";

    const uint32_t start = rig.clock.Now();
    rig.slave.Faults().silence = 1;
    rig.Ticks(12);
    EXPECT_EQ(rig.session.Link().LineAdvice(), rig.probing);
    EXPECT_EQ(rig.probingTold, 1);
    EXPECT_GE(rig.probingLooks, 2);
    EXPECT_LE(rig.probingLooks, static_cast<int>((rig.clock.Now() - start) / 2000 + 1));

    rig.session.PortSetUp("/dev/ttySIM0", 57600);
    EXPECT_EQ(rig.session.Link().LineAdvice(), "") << "a port set up again starts afresh";
}

// The output test's writes fail here while every read is answered: a write is
// neither a sample nor a gap, so the value log and the trend show no hole.
TEST(UnitSession, AFailedWriteIsNeitherSampleNorGap) {
    SessionRig rig;
    rig.PollUntilLive();
    rig.slave.Faults().aimed.registerNumber = reg::kOutputCommand;

    rig.session.SetOutputTestWanted(true);
    rig.Ticks(12);

    int failedWrites = 0;
    for (const TransactionResult& result : rig.results)
        if (result.functionCode == kFnWriteMultiple && !result.Good()) ++failedWrites;
    ASSERT_GE(failedWrites, 2) << "the test's writes went out and failed";
    EXPECT_EQ(rig.Count(Kind::Gap), 0);
    EXPECT_GE(rig.Count(Kind::Sample), 2);
}

// The cable is pulled under a poll, and the adapter's port vanishes: one mark,
// one failure of the port shown, however many ticks find it gone.
TEST(UnitSession, ThePortGoingAndComingBackIsMarkedOnceEach) {
    SessionRig rig;
    rig.PollUntilLive();

    rig.port.PullCable();
    rig.portPresent = false;
    rig.Ticks(4);
    EXPECT_EQ(rig.records, std::vector<Kind>{Kind::PortLost});
    EXPECT_EQ(rig.portFailures, 1);
    EXPECT_EQ(rig.portsLost, 1);
    EXPECT_EQ(rig.portsBack, 0);
    EXPECT_EQ(rig.session.Link().CurrentState(), LinkStatus::State::PortNotFound);

    rig.records.clear();
    rig.port.PlugCable();
    rig.portPresent = true;
    rig.Ticks(6);
    ASSERT_FALSE(rig.records.empty());
    EXPECT_EQ(rig.records.front(), Kind::PortBack);
    EXPECT_EQ(rig.Count(Kind::PortBack), 1);
    EXPECT_EQ(rig.portsLost, 1);
    EXPECT_EQ(rig.portsBack, 1);
}

// A name that leads to a plain file or a fifo is no port the link can use, and
// the status says what it is instead; a name that leads nowhere is not found.
TEST(UnitSession, APortNameThatIsNoSerialDeviceIsNamedForWhatItIs) {
    TempFolder folder;
    const std::string plain = folder.PathOf("values.csv");
    TempFolder::WriteFile(plain, "time,value\n");
    const std::string fifo = folder.PathOf("line");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = folder.PathOf("ttyUSB9");
    const std::pair<std::string, std::string> cases[] = {
        {plain, "Not a serial device: " + plain + " is a plain file"},
        {fifo, "Not a serial device: " + fifo + " is a fifo (named pipe)"},
        {missing, "Port not found: " + missing},
    };
    for (const auto& [name, state] : cases) {
        SessionRig rig;
        rig.session.PortSetUp(name, 57600);
        rig.portPresent = false;  // as the system's look finds none of them a serial device
        rig.Ticks(2);
        EXPECT_EQ(rig.session.Link().StateText(), state);
        EXPECT_EQ(rig.session.Link().CurrentState(), LinkStatus::State::PortNotFound);
    }
}

// A request that never went out (the port closed under a job) is no request on
// the line: the counters and the state stay as the last sent one left them.
TEST(UnitSession, ARequestThatNeverWentOutIsNoRequestInTheCounters) {
    SessionRig rig;
    rig.PollUntilLive();
    const LinkStatus& link = rig.session.Link();
    const uint64_t requests = link.Stats().Requests();
    const uint64_t attempts = link.Stats().Attempts();
    ASSERT_GT(requests, 0u);
    ASSERT_EQ(link.StateText(), "Polling");

    TransactionResult notSent;  // no reply, no attempt, not sent
    notSent.functionCode = kFnWriteMultiple;
    notSent.startRegister = reg::kOutputCommand;
    notSent.count = 1;
    rig.session.Cycle().TakeResult(notSent);

    EXPECT_EQ(link.Stats().Requests(), requests);
    EXPECT_EQ(link.Stats().Attempts(), attempts);
    EXPECT_EQ(link.Count().noReply, 0u);
    EXPECT_EQ(link.StateText(), "Polling");

    // Nor does it bring a port that went back.
    rig.port.PullCable();
    rig.portPresent = false;
    rig.Ticks(2);
    ASSERT_EQ(rig.portsLost, 1);
    rig.session.Cycle().TakeResult(notSent);
    EXPECT_EQ(rig.portsBack, 0);
    EXPECT_EQ(rig.Count(Kind::PortBack), 0);
}

// Whether polling is paused and whether the output test is wanted live in the
// session, not in a widget: the status says so, and a tick that was already
// due when polling paused does not start the poll timer again.
TEST(UnitSession, PollingPausedAndTheOutputTestAreTheSessionsOwnState) {
    SessionRig rig;
    rig.PollUntilLive();

    rig.session.SetOutputTestWanted(true);
    EXPECT_TRUE(rig.session.OutputTestRunning());
    EXPECT_EQ(rig.session.Link().CurrentActivity(), LinkStatus::Activity::OutputTest);

    bool ended = false;
    rig.session.EndOutputTest([&ended] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(rig.session.OutputTestWanted());

    rig.session.SetPollingPaused(true);
    rig.session.StopPolling();
    EXPECT_EQ(rig.session.Link().CurrentActivity(), LinkStatus::Activity::PollingPaused);
    EXPECT_FALSE(rig.session.Cycle().Timer().isActive());
    rig.Tick();
    EXPECT_FALSE(rig.session.Cycle().Timer().isActive());

    rig.session.SetPollingPaused(false);
    rig.session.ResumePollingFromIdentity();
    EXPECT_EQ(rig.session.Link().CurrentActivity(), LinkStatus::Activity::Polling);
    EXPECT_TRUE(rig.session.Cycle().Timer().isActive());
    EXPECT_EQ(rig.session.Cycle().Phase(), PollPhase::Info);
}

}  // namespace
