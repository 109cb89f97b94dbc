// SPDX-License-Identifier: GPL-3.0-or-later
// What the link says of each attempt and why a reply was damaged, and the
// line's statistics built from it: counted per attempt as well as per
// request, the error rate over the last minute on the link clock, reset.

#include "session/line_stats.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "modbus/link.h"
#include "session/link_status.h"
#include "support/fake_clock.h"
#include "support/frame_bytes.h"
#include "support/scripted_port.h"

namespace {

using A = AttemptResult;
constexpr LinkOutcome kGood = LinkOutcome::Good;
constexpr LinkOutcome kNone = LinkOutcome::NoReply;
constexpr LinkOutcome kDamaged = LinkOutcome::Damaged;
constexpr LinkOutcome kException = LinkOutcome::Exception;


// One transaction on a link of its own, each reply arriving 5 ms after the
// write of its attempt; what the link reported, with the frames it told of.
struct Transacted {
    TransactionResult result;
    std::vector<LinkFrame> frames;
};

class FrameRecorder final : public LinkObserver {
public:
    void FrameSeen(const LinkFrame& frame) override { frames.push_back(frame); }
    std::vector<LinkFrame> frames;
};

Transacted Transact(bool write, const std::vector<Bytes>& replies, FakeClock& clock) {
    ScriptedPort port{clock};
    port.Open();
    ModbusLink link{port, clock};
    link.MarkUsable();
    FrameRecorder recorder;
    link.SetObserver(&recorder);
    for (size_t i = 0; i < replies.size(); ++i) {
        if (!replies[i].empty()) port.ReplyToWrite(int(i), 5, replies[i]);
    }
    // The link is marked usable again before each attempt, as the poll does.
    TransactionResult result = write ? link.Transact(kFnWriteMultiple, 1003, 1, 5)
                                     : link.Transact(kFnReadHolding, 1000, 18, 0);
    return {result, recorder.frames};
}

std::vector<A> Attempts(const TransactionResult& result) {
    return {result.attempts.begin(), result.attempts.begin() + result.attemptCount};
}

TEST(LinkAttempts, EachAttemptAndWhyAReplyWasDamagedTravelInTheResult) {
    Bytes badCrc = kInfoReply;
    badCrc[5] ^= 0x01;
    const Bytes cutShort(kInfoReply.begin(), kInfoReply.begin() + 6);
    const Bytes wrongFunction = WithCrc({0x00, 0x06, 0x03, 0xE8, 0x00, 0x01});  // 8 bytes, as 0x06
    const struct {
        const char* what;
        bool write;
        std::vector<Bytes> replies;  // to each attempt; empty: silence
        LinkOutcome outcome;
        DamageReason damage;
        std::vector<A> attempts;
    } cases[] = {
        {"silent twice, then good", false, {{}, {}, kInfoReply}, kGood, DamageReason::None,
         {{kNone}, {kNone}, {kGood}}},
        {"silent throughout", false, {}, kNone, DamageReason::None, {{kNone}, {kNone}, {kNone}}},
        {"a bad CRC", false, {badCrc}, kDamaged, DamageReason::Crc,
         {{kDamaged, DamageReason::Crc}}},
        {"cut short, then silent", false, {cutShort}, kNone, DamageReason::None,
         {{kDamaged, DamageReason::CutShort}, {kNone}, {kNone}}},
        {"cut short, then good", false, {cutShort, kInfoReply}, kGood, DamageReason::None,
         {{kDamaged, DamageReason::CutShort}, {kGood}}},
        {"another function", false, {wrongFunction}, kDamaged, DamageReason::WrongFunction,
         {{kDamaged, DamageReason::WrongFunction}}},
        {"the byte count of another read", false, {ReadReply(0, {1, 2})}, kDamaged,
         DamageReason::WrongByteCount, {{kDamaged, DamageReason::WrongByteCount}}},
        {"a write's echo of another register", true,
         {WithCrc({0x00, 0x10, 0x03, 0xEC, 0x00, 0x01})}, kDamaged, DamageReason::WrongEcho,
         {{kDamaged, DamageReason::WrongEcho}}},
        {"a write's echo of another count", true, {WithCrc({0x00, 0x10, 0x03, 0xEB, 0x00, 0x02})},
         kDamaged, DamageReason::WrongEcho, {{kDamaged, DamageReason::WrongEcho}}},
        {"a read's exception, then good", false, {WithCrc({0x00, 0x83, 0x04}), kInfoReply}, kGood,
         DamageReason::None, {{kException, DamageReason::None, 4}, {kGood}}},
        // A refused write would be refused again: the unlock before it is spent.
        {"a refused write", true, {WithCrc({0x00, 0x90, 0x04}), kWriteReply}, kException,
         DamageReason::None, {{kException, DamageReason::None, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock{1000};
        const Transacted t = Transact(c.write, c.replies, clock);
        EXPECT_EQ(t.result.outcome, c.outcome);
        EXPECT_EQ(t.result.damage, c.damage);
        EXPECT_EQ(Attempts(t.result), c.attempts);
        // Every damaged reply the observer saw says why, as its attempt does.
        std::vector<DamageReason> framed, attempted;
        for (const LinkFrame& frame : t.frames) {
            if (frame.kind == FrameKind::DamagedReply) framed.push_back(frame.damage);
        }
        for (const A& a : c.attempts) {
            if (a.outcome == kDamaged) attempted.push_back(a.damage);
        }
        EXPECT_EQ(framed, attempted);
    }
}

TEST(LinkAttempts, ARefusedTransactionMadeNoAttempt) {
    FakeClock clock{1000};
    ScriptedPort port{clock};
    port.Open();
    ModbusLink link{port, clock};
    link.MarkDown();
    const TransactionResult result = link.Transact(kFnReadHolding, 1000, 18, 0);
    EXPECT_EQ(result.outcome, LinkOutcome::NoReply);
    EXPECT_EQ(result.attemptCount, 0);
    EXPECT_TRUE(port.Writes().empty());
}

// The rule a technician relies on: a retry that then succeeds is not clean.
TEST(LineStats, ATransactionThatFailsTwiceThenSucceedsLeavesItsFailedAttempts) {
    FakeClock clock{1000};
    const Transacted t = Transact(false, {{}, {}, kInfoReply}, clock);
    ASSERT_EQ(t.result.outcome, LinkOutcome::Good);
    EXPECT_EQ(clock.Now(), 1000u + 150 + 150 + 5) << "two silent attempts, then the reply";

    LineStats stats;
    stats.TransactionEnded(t.result.outcome, Attempts(t.result), clock.Now());
    EXPECT_EQ(stats.Requests(), 1u);
    EXPECT_EQ(stats.Attempts(), 3u);
    EXPECT_EQ(stats.PerAttempt(), (OutcomeCounts{1, 2, 0, 0}));
    EXPECT_EQ(stats.PerRequest(), (OutcomeCounts{1, 0, 0, 0}));
    const LineStats::Rate rate = stats.LastMinute(clock.Now());
    EXPECT_EQ(rate.attempts, 3u);
    EXPECT_EQ(rate.lineErrors, 2u);
    EXPECT_EQ(stats.Text(clock.Now()), "requests 1  attempts 3  errors 66.7 % last min");
    EXPECT_EQ(stats.DetailText(clock.Now()),
              "Per attempt: good 1  no reply 2  damaged reply 0  exception 0\n"
              "Per request: good 1  no reply 0  damaged reply 0  exception 0\n"
              "Line errors (no reply or damaged) in the last minute: 2 of 3 attempts (66.7 %)");
}

TEST(LineStats, EachOutcomeIsCountedPerAttemptAndPerRequest) {
    LineStats stats;
    const std::vector<A> retried = {{kNone}, {kDamaged, DamageReason::CutShort}, {kGood}};
    const std::vector<A> silent = {{kNone}, {kNone}, {kNone}};
    const std::vector<A> damaged = {{kDamaged, DamageReason::Crc}};
    const std::vector<A> refused = {{kException, DamageReason::None, 2}, {kException}, {kException}};
    stats.TransactionEnded(kGood, retried, 10);
    stats.TransactionEnded(kNone, silent, 20);
    stats.TransactionEnded(kDamaged, damaged, 30);
    stats.TransactionEnded(kException, refused, 40);
    stats.TransactionEnded(kNone, {}, 50);  // the link sent nothing
    EXPECT_EQ(stats.Requests(), 5u);
    EXPECT_EQ(stats.Attempts(), 10u);
    EXPECT_EQ(stats.PerRequest(), (OutcomeCounts{1, 2, 1, 1}));
    EXPECT_EQ(stats.PerAttempt(), (OutcomeCounts{1, 4, 2, 3}));
    // An exception is the unit's answer, no fault of the line.
    EXPECT_EQ(stats.LastMinute(50).lineErrors, 6u);
    EXPECT_EQ(stats.LastMinute(50).attempts, 10u);
}

// Each transaction's attempts count for the minute after it ended, on the
// link clock; the window slides with the clock, across its wrap too.
TEST(LineStats, TheErrorRateCoversTheLastMinute) {
    for (const uint32_t start : {1000u, 0xFFFFFFFFu - 30'000}) {
        SCOPED_TRACE(start);
        FakeClock clock{start};
        LineStats stats;
        const std::vector<A> silent = {{kNone}, {kNone}, {kNone}};
        const std::vector<A> good = {{kGood}};
        stats.TransactionEnded(kNone, silent, clock.Now());  // at 0 s
        clock.Advance(20'000);
        stats.TransactionEnded(kGood, good, clock.Now());  // at 20 s
        const struct {
            uint32_t at;  // ms after the start
            uint64_t attempts, lineErrors;
            const char* text;
        } looks[] = {
            {20'000, 4, 3, "requests 2  attempts 4  errors 75.0 % last min"},
            {59'999, 4, 3, "requests 2  attempts 4  errors 75.0 % last min"},
            {60'000, 1, 0, "requests 2  attempts 4  errors 0.0 % last min"},
            {79'999, 1, 0, "requests 2  attempts 4  errors 0.0 % last min"},
            {80'000, 0, 0, "requests 2  attempts 4  errors - last min"},
        };
        for (const auto& look : looks) {
            clock.Advance(start + look.at - clock.Now());
            const LineStats::Rate rate = stats.LastMinute(clock.Now());
            EXPECT_EQ(rate.attempts, look.attempts) << look.at;
            EXPECT_EQ(rate.lineErrors, look.lineErrors) << look.at;
            EXPECT_EQ(stats.Text(clock.Now()), look.text);
        }
        // A transaction ending later drops what has left the minute.
        stats.TransactionEnded(kGood, good, clock.Now());
        EXPECT_EQ(stats.LastMinute(clock.Now()).attempts, 1u);
    }
}

TEST(LineStats, ResetClearsTheCountsAndTheRate) {
    LineStats stats;
    const std::vector<A> silent = {{kNone}, {kNone}, {kNone}};
    stats.TransactionEnded(kNone, silent, 1000);
    stats.Reset();
    EXPECT_EQ(stats.Requests(), 0u);
    EXPECT_EQ(stats.Attempts(), 0u);
    EXPECT_EQ(stats.PerAttempt(), OutcomeCounts{});
    EXPECT_EQ(stats.PerRequest(), OutcomeCounts{});
    EXPECT_EQ(stats.LastMinute(1000).attempts, 0u);
    EXPECT_EQ(stats.Text(1000), "requests 0  attempts 0  errors - last min");
}

// Counts taken at a wrong line speed say nothing of the line at the right one.
TEST(LinkStatusCounts, StartAfreshWhenThePortOrItsRateChangesOrAutoBaudEnds) {
    const std::vector<A> silent = {{kNone}, {kNone}, {kNone}};
    const struct {
        const char* what;
        void (*change)(LinkStatus&);
        bool kept;
    } cases[] = {
        {"the same port and rate again", [](LinkStatus& s) { s.SetPort("/dev/ttyUSB0", 57600); },
         true},
        {"the activity changes", [](LinkStatus& s) { s.SetActivity(LinkStatus::Activity::PollingPaused); },
         true},
        {"another rate", [](LinkStatus& s) { s.SetPort("/dev/ttyUSB0", 19200); }, false},
        {"another port", [](LinkStatus& s) { s.SetPort("/dev/ttyUSB1", 57600); }, false},
        {"AutoBaud found a rate", [](LinkStatus& s) { s.SetDetectionResult(57600); }, false},
        {"AutoBaud found none", [](LinkStatus& s) { s.SetDetectionResult(std::nullopt); }, false},
        {"Reset Counters", [](LinkStatus& s) { s.ResetCounters(); }, false},
    };
    for (const auto& c : cases) {
        LinkStatus status;
        status.SetPort("/dev/ttyUSB0", 57600);
        status.TransactionEnded(kNone, 0, 0, silent, 1000);
        c.change(status);
        EXPECT_EQ(status.Stats().Attempts(), c.kept ? 3u : 0u) << c.what;
        EXPECT_EQ(status.Count().noReply, c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(status.Stats().LastMinute(1000).attempts, c.kept ? 3u : 0u) << c.what;
    }
}

}  // namespace
