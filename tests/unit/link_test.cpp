// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "comms/link_tally.h"
#include "support/fake_clock.h"
#include "support/forwarding_port.h"
#include "support/frame_bytes.h"
#include "support/scripted_port.h"
#include "unit/outcome_words.h"

namespace {

const Bytes kGoodReply = ReadReply(0, {0x1234, 0x5678});  // 9 bytes, a read of 2 registers
const Bytes kExceptionReply = WithCrc({0x00, 0x83, 0x02});

// What can be seen of a link, to show that a refused transaction changed nothing.
struct LinkSnapshot {
    LinkOutcome outcome;
    uint16_t startRegister, replyLength;
    uint8_t replyAddress;
    bool commsOk;
    size_t writes, unread, frames;
    uint32_t tick;
    bool operator==(const LinkSnapshot&) const = default;
};

// Keeps every frame the link reports; can act as a handler would when one
// is reported.
class RecordingObserver final : public LinkObserver {
public:
    void FrameSeen(const LinkFrame& frame) override {
        frames.push_back(frame);
        if (onFrame) onFrame(frame);
    }

    std::vector<FrameKind> Kinds() const {
        std::vector<FrameKind> kinds;
        for (const auto& f : frames) kinds.push_back(f.kind);
        return kinds;
    }
    // The bytes of the received frames of one kind.
    std::vector<Bytes> Received(FrameKind kind) const {
        std::vector<Bytes> received;
        for (const auto& f : frames)
            if (f.kind == kind) received.push_back(f.bytes);
        return received;
    }

    std::vector<LinkFrame> frames;
    std::function<void(const LinkFrame&)> onFrame;
};

// Every case runs from several start ticks: an ordinary one, one 60 ms before
// the low 30 bits of the tick count wrap, and one 60 ms before the tick count
// itself wraps. The timings asserted are the same from all of them.
// A link of its own, for one case of a table: its port open, the link
// marked usable, its clock at the given start tick.
struct CaseRig {
    explicit CaseRig(uint32_t start) : clock{start}, link{port, clock} {
        port.Open();
        link.MarkUsable();
        link.SetObserver(&observer);
    }
    FakeClock clock;
    ScriptedPort port{clock};
    RecordingObserver observer;
    ModbusLink link;
};

class LinkTest : public ::testing::TestWithParam<uint32_t> {
protected:
    LinkTest() {
        port.Open();
        link.MarkUsable();
        link.SetObserver(&observer);
    }

    // Milliseconds since the test began, across any wrap of the tick count.
    uint32_t At(uint32_t tick) const { return tick - kStart; }
    uint32_t Elapsed() const { return At(clock.Now()); }
    std::vector<uint32_t> WriteTimes() const {
        std::vector<uint32_t> times;
        for (const auto& w : port.Writes()) times.push_back(At(w.tick));
        return times;
    }
    Bytes ReplyBytes() const {
        const TransactionResult& r = link.LastResult();
        return Bytes(r.reply.begin(), r.reply.begin() + r.replyLength);
    }
    LinkSnapshot Snapshot() const {
        const TransactionResult& r = link.LastResult();
        return {r.outcome,      r.startRegister,        r.replyLength,
                link.ReplyAddress(), link.CommsOk(), port.Writes().size(),
                port.Unread(),  observer.frames.size(), clock.Now()};
    }
    bool ReadInfoBlock() { return link.ModbusTransact(kFnReadHolding, 1000, 18, 0); }

    const uint32_t kStart = GetParam();
    FakeClock clock{kStart};
    ScriptedPort port{clock};
    RecordingObserver observer;
    ModbusLink link{port, clock};
};

INSTANTIATE_TEST_SUITE_P(StartTicks, LinkTest,
                         ::testing::Values(1000u, (1u << 30) - 60, 0xFFFFFFFFu - 59));

TEST_P(LinkTest, SilentUnitGetsTheSameRequestThreeTimes150msApart) {
    EXPECT_TRUE(ReadInfoBlock());

    EXPECT_EQ(WriteTimes(), (std::vector<uint32_t>{0, 150, 300}));
    for (const auto& w : port.Writes()) EXPECT_EQ(w.bytes, kInfoRead);
    EXPECT_EQ(Elapsed(), 450u);
    EXPECT_FALSE(link.CommsOk());
    EXPECT_EQ(link.LastResult().outcome, LinkOutcome::NoReply);
    // Nothing came back: each attempt that went again has its row, stamped
    // when it timed out, and the last one's row is the end.
    EXPECT_EQ(observer.Kinds(),
              (std::vector<FrameKind>{FrameKind::Request, FrameKind::SilentAttempt,
                                      FrameKind::Request, FrameKind::SilentAttempt,
                                      FrameKind::Request, FrameKind::NoReply}));
    EXPECT_EQ(At(observer.frames[1].tickMs), 100u);
    EXPECT_EQ(At(observer.frames[3].tickMs), 250u);
    EXPECT_EQ(observer.frames.back().attempts, 3);
    EXPECT_FALSE(link.LastResult().Good());
    EXPECT_EQ(link.LastResult().endTickMs, observer.frames.back().tickMs)
        << "the transaction ends with its last frame";
    EXPECT_FALSE(link.InTransaction());
}

// Someone waiting for the link ends a silent transaction after the attempt
// that is out, as no reply; the giving way is asked only between attempts.
TEST_P(LinkTest, ASilentTransactionGivesWayAfterTheAttemptUnderWay) {
    int asked = 0;
    link.SetGiveWay([&asked] { return ++asked == 1; });
    EXPECT_TRUE(ReadInfoBlock());
    EXPECT_EQ(WriteTimes(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Elapsed(), 150u) << "one attempt's time-out, not three";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(link.LastResult().outcome, LinkOutcome::NoReply);
    EXPECT_EQ(observer.Kinds(),
              (std::vector<FrameKind>{FrameKind::Request, FrameKind::NoReply}));
}

TEST_P(LinkTest, GoodReplyIsDecodedOnce) {
    port.ReplyToWrite(0, 20, kInfoReply);
    ReadInfoBlock();

    EXPECT_EQ(port.Writes().size(), 1u);
    EXPECT_EQ(link.LastResult().startRegister, 1000);
    EXPECT_EQ(link.LastResult().functionCode, kFnReadHolding);
    EXPECT_EQ(link.LastResult().count, 18);
    EXPECT_EQ(link.LastResult().endTickMs, kStart + 20) << "when the reply was complete";
    EXPECT_TRUE(link.CommsOk());
    EXPECT_EQ(link.LastResult().outcome, LinkOutcome::Good);
    EXPECT_EQ(ReplyBytes(), kInfoReply);
    EXPECT_EQ(link.LastResult().startRegister, 1000);
    EXPECT_EQ(Elapsed(), 20u);  // done as soon as the last byte is in
}

TEST_P(LinkTest, DamagedReplyIsNotRepeatedNorDecoded) {
    for (size_t damaged : {size_t{0}, size_t{4}, kGoodReply.size() - 1}) {
        SCOPED_TRACE(damaged);
        ScriptedPort damagedPort{clock};
        damagedPort.Open();
        ModbusLink damagedLink{damagedPort, clock};
        damagedLink.MarkUsable();
        Bytes reply = kGoodReply;
        reply[damaged] ^= 0x10;
        damagedPort.ReplyToWrite(0, 5, reply);
        damagedPort.ReplyToWrite(1, 5, kGoodReply);

        damagedLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(damagedPort.Writes().size(), 1u);
        EXPECT_TRUE(damagedLink.CommsOk());
        // The unit's address is taken from good replies only.
        EXPECT_EQ(damagedLink.ReplyAddress(), 0);
        EXPECT_EQ(damagedLink.LastResult().outcome, LinkOutcome::Damaged);
        EXPECT_EQ(damagedLink.LastResult().replyLength, 0);
    }
}

// The port is told how many bytes are on their way, so that it may let them gather: none known
// before the unit starts to answer, then as many as an exception reply still needs, then what
// the third byte framed.
TEST_P(LinkTest, EachWaitTellsThePortHowManyBytesAreOnTheirWay) {
    class WaitRecordingPort final : public ForwardingPort {
    public:
        using ForwardingPort::ForwardingPort;
        int WaitForInput(Clock& clock, uint32_t maxMs, int bytesToCome) override {
            if (told.empty() || told.back() != bytesToCome) told.push_back(bytesToCome);
            return ForwardingPort::WaitForInput(clock, maxMs, bytesToCome);
        }
        std::vector<int> told;  // each new number the link told
    } recording{port};
    ModbusLink pacedLink{recording, clock};
    pacedLink.MarkUsable();
    for (size_t i = 0; i < kGoodReply.size(); ++i) {
        port.Schedule(kStart + 5 + static_cast<uint32_t>(i), {kGoodReply[i]});  // 1 ms apart
    }

    pacedLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

    EXPECT_EQ(pacedLink.LastResult().outcome, LinkOutcome::Good);
    // 9 bytes: the first comes when it comes, then 4 and 3 of an exception reply's 5 are still
    // to come, then 6 down to 1 of the framed 9.
    EXPECT_EQ(recording.told, (std::vector<int>{1, 4, 3, 6, 5, 4, 3, 2, 1}));
}

TEST_P(LinkTest, GapsOfUnder100msAreToleratedAndLongerOnesDropTheReply) {
    struct Case {
        const char* what;
        uint32_t firstByteDelay, gap;
        bool firstAttemptGood;
    };
    const Case cases[] = {
        {"first byte after 99 ms", 99, 0, true},
        {"first byte after 100 ms", 100, 0, false},
        {"99 ms before the last byte", 5, 99, true},
        {"100 ms before the last byte", 5, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        const Bytes head(kGoodReply.begin(), kGoodReply.end() - 1);
        casePort.ReplyToWrite(0, c.firstByteDelay, head);
        casePort.ReplyToWrite(0, c.firstByteDelay + c.gap, {kGoodReply.back()});
        casePort.ReplyToWrite(1, 10, kGoodReply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_TRUE(caseLink.LastResult().Good());
        EXPECT_TRUE(caseLink.CommsOk());
        if (c.firstAttemptGood) {
            EXPECT_EQ(casePort.Writes().size(), 1u);
            // The observer learns how close the reply came to each time-out.
            const LinkFrame& request = caseObserver.frames.front();
            const LinkFrame& reply = caseObserver.frames.back();
            ASSERT_EQ(reply.kind, FrameKind::Reply);
            EXPECT_EQ(reply.firstByteTickMs - request.tickMs, c.firstByteDelay);
            EXPECT_EQ(reply.longestGapMs, c.gap);
            EXPECT_EQ(reply.tickMs - request.tickMs, c.firstByteDelay + c.gap);
        } else {
            // The late bytes are drained until 50 ms of quiet, then the
            // request goes again.
            ASSERT_EQ(casePort.Writes().size(), 2u);
            EXPECT_EQ(casePort.Writes()[1].tick - kStart, c.firstByteDelay + c.gap + 50);
            EXPECT_EQ(casePort.Writes()[1].bytes, casePort.Writes()[0].bytes);
        }
    }
}

// The link's thread is late: after a wait, it wakes up to some tens of
// milliseconds after the bytes came (a busy machine, a process stopped). A
// reply that was whole on the port in time is good however late the thread
// looked; only silence is a time-out.
TEST_P(LinkTest, AReplyThatCameInTimeIsGoodHoweverLateTheThreadLooks) {
    // Asleep lateMs on the first wait after each request (or after the
    // reply's first few bytes), then reports what came meanwhile, as the
    // system's wait does.
    class LateThreadPort final : public ForwardingPort {
    public:
        LateThreadPort(ScriptedPort& inner, uint32_t lateMs, size_t lateAfterBytes)
            : ForwardingPort(inner), inner_(inner), lateMs_(lateMs),
              lateAfterBytes_(lateAfterBytes) {}
        void Write(const uint8_t* data, int count) override {
            ForwardingPort::Write(data, count);
            readSinceWrite_ = 0;
            lateDue_ = true;
        }
        uint8_t ReadByte() override {
            ++readSinceWrite_;
            return ForwardingPort::ReadByte();
        }
        int WaitForInput(Clock& clock, uint32_t maxMs, int bytesToCome) override {
            if (!lateDue_ || readSinceWrite_ != lateAfterBytes_)
                return ForwardingPort::WaitForInput(clock, maxMs, bytesToCome);
            lateDue_ = false;
            clock.Sleep(lateMs_);
            return inner_.InputCount();
        }

    private:
        ScriptedPort& inner_;
        uint32_t lateMs_;
        size_t lateAfterBytes_;
        size_t readSinceWrite_ = 0;
        bool lateDue_ = false;
    };
    struct Case {
        const char* what;
        uint32_t lateMs;
        size_t lateAfterBytes;  // bytes read before the late wait
        bool unitAnswers;
        LinkOutcome outcome;
        size_t writes;
    };
    const Case cases[] = {
        {"late 48 ms for the first byte", 48, 0, true, LinkOutcome::Good, 1},
        {"late 108 ms for the first byte", 108, 0, true, LinkOutcome::Good, 1},
        {"late 113 ms for the first byte", 113, 0, true, LinkOutcome::Good, 1},
        {"late 250 ms for the first byte", 250, 0, true, LinkOutcome::Good, 1},
        {"late 108 ms in the middle of the reply", 108, 3, true, LinkOutcome::Good, 1},
        {"late 150 ms, and the unit is silent", 150, 0, false, LinkOutcome::NoReply, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock caseClock{kStart};
        ScriptedPort casePort{caseClock};
        casePort.Open();
        LateThreadPort late{casePort, c.lateMs, c.lateAfterBytes};
        ModbusLink caseLink{late, caseClock};
        caseLink.MarkUsable();
        RecordingObserver caseObserver;
        caseLink.SetObserver(&caseObserver);
        // The whole reply is on the port 9 ms after the request: 1 ms a byte from 1 ms.
        if (c.unitAnswers) {
            for (size_t i = 0; i < kGoodReply.size(); ++i)
                casePort.ReplyToWrite(0, static_cast<uint32_t>(i + 1), {kGoodReply[i]});
        }

        const TransactionResult result = caseLink.Transact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(casePort.Writes().size(), c.writes);
        EXPECT_TRUE(caseObserver.Received(FrameKind::DamagedReply).empty());
        if (c.unitAnswers) {
            EXPECT_EQ(Bytes(result.reply.begin(), result.reply.begin() + result.replyLength),
                      kGoodReply);
            EXPECT_EQ(casePort.Unread(), 0u);
        }
    }
}

TEST_P(LinkTest, AReplyCutShortCarriesNothingOfTheReplyBeforeIt) {
    port.ReplyToWrite(0, 5, kInfoReply);
    ReadInfoBlock();
    ASSERT_EQ(ReplyBytes(), kInfoReply);

    // Next transaction: only its first attempt gets a few bytes.
    const Bytes cutShort{0x09, 0x03, 0x04};
    port.ReplyToWrite(1, 5, cutShort);
    ReadInfoBlock();

    EXPECT_EQ(port.Writes().size(), 4u);
    EXPECT_EQ(link.LastResult().outcome, LinkOutcome::NoReply);
    EXPECT_EQ(link.LastResult().replyLength, 0);
    EXPECT_EQ(observer.Received(FrameKind::DamagedReply), std::vector<Bytes>{cutShort});
}

TEST_P(LinkTest, RepliesThatNeverCompleteCountAsNoReplyAndAreReported) {
    const Bytes cutShort(kGoodReply.begin(), kGoodReply.begin() + 6);
    const Bytes otherException = WithCrc({0x00, 0x90, 0x02});  // of a write, to a read
    for (const Bytes& reply : {cutShort, otherException}) {
        SCOPED_TRACE(reply.size());
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        for (int attempt = 0; attempt < 3; ++attempt) casePort.ReplyToWrite(attempt, 10, reply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(casePort.Writes().size(), 3u);
        EXPECT_FALSE(caseLink.CommsOk());
            EXPECT_EQ(caseLink.LastResult().outcome, LinkOutcome::NoReply);
        EXPECT_EQ(caseObserver.Received(FrameKind::DamagedReply),
                  (std::vector<Bytes>{reply, reply, reply}));
        EXPECT_FALSE(caseLink.LastResult().Good());
    }
}

TEST_P(LinkTest, ReplyFromAnyAddressIsAcceptedAndRecorded) {
    port.ReplyToWrite(0, 3, ReadReply(7, {0x0102}));
    link.ModbusTransact(kFnReadHolding, 1098, 1, 0);

    EXPECT_EQ(link.ReplyAddress(), 7);
    EXPECT_TRUE(link.LastResult().Good());
    EXPECT_EQ(RegValue(link.LastResult().reply, link.LastResult().startRegister, 1098, 1),
              0x0102u);
}

TEST_P(LinkTest, LinkMarkedDownSendsNothingAndTakesNoTime) {
    link.MarkDown();
    port.Schedule(kStart, {0xAA});

    EXPECT_TRUE(ReadInfoBlock());

    EXPECT_TRUE(port.Writes().empty());
    EXPECT_EQ(Elapsed(), 0u);
    EXPECT_FALSE(link.CommsOk());
    EXPECT_EQ(link.LastResult().outcome, LinkOutcome::NoReply);
    EXPECT_EQ(port.Unread(), 1u);
    EXPECT_EQ(port.Calls(PortOp::InputCount), 0);
    EXPECT_FALSE(link.LastResult().sent);
    EXPECT_EQ(link.LastResult().attemptCount, 0);
    // The request that did not go has its row, saying why; no attempt is told of.
    ASSERT_EQ(observer.Kinds(), std::vector<FrameKind>{FrameKind::NotSent});
    EXPECT_EQ(observer.frames[0].notSent, NotSentReason::PortGone);
    EXPECT_EQ(observer.frames[0].bytes, kInfoRead);
}

TEST_P(LinkTest, StrayInputIsDrainedUntil50msOfQuietBeforeTheRequest) {
    struct Case {
        const char* what;
        std::vector<uint32_t> strayTimes;
        uint32_t writeTime;
    };
    const Case cases[] = {
        {"bytes already waiting", {0, 0}, 50},
        {"another byte 30 ms later", {0, 30}, 80},
        {"one every 49 ms", {0, 49, 98, 147}, 197},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        for (uint32_t t : c.strayTimes) casePort.Schedule(kStart + t, {0xEE});
        casePort.ReplyToWrite(0, 5, kGoodReply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        ASSERT_EQ(casePort.Writes().size(), 1u);
        EXPECT_EQ(casePort.Writes()[0].tick - kStart, c.writeTime);
        ASSERT_EQ(caseObserver.frames.front().kind, FrameKind::Request);
        EXPECT_EQ(caseObserver.frames.front().strayBytes, c.strayTimes.size());
        const TransactionResult& good = caseLink.LastResult();
        ASSERT_TRUE(good.Good());
        EXPECT_EQ(Bytes(good.reply.begin(), good.reply.begin() + 9), kGoodReply);
    }
}

TEST_P(LinkTest, DrainInputFromOutsideEndsAfter50msOfQuiet) {
    port.Schedule(kStart + 20, {1, 2, 3});

    link.DrainInput();

    EXPECT_EQ(Elapsed(), 70u);
    EXPECT_EQ(port.Unread(), 0u);
    EXPECT_FALSE(link.InTransaction());
}

TEST_P(LinkTest, PortErrorPassesOnAndLeavesThePhaseAlone) {
    struct Case {
        const char* what;
        PortOp op;
        int nth;
        bool bytesArrived;
    };
    const Case cases[] = {
        {"first input-count query", PortOp::InputCount, 1, false},
        {"second write, after a silent attempt", PortOp::Write, 2, false},
        {"fourth byte of the reply", PortOp::ReadByte, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPort casePort{clock};
        casePort.Open();
        ModbusLink caseLink{casePort, clock};
        caseLink.MarkUsable();
        casePort.ReplyToWrite(0, c.bytesArrived ? 5 : 1000, kGoodReply);
        casePort.ThrowOnCall(c.op, c.nth, "adapter pulled out");

        EXPECT_THROW(caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0), PortError);

        EXPECT_EQ(caseLink.CommsOk(), c.bytesArrived);
        // The link is free again: the next transaction runs.
        EXPECT_FALSE(caseLink.InTransaction());
        caseLink.MarkUsable();
        EXPECT_TRUE(caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0));
    }
}

TEST_P(LinkTest, ReadReplyTooLongForRxBufIsCutAt255BytesAndCountsAsDamaged) {
    for (uint8_t byteCount : {uint8_t{251}, uint8_t{255}}) {
        SCOPED_TRACE(int(byteCount));
        ScriptedPort casePort{clock};
        casePort.Open();
        ModbusLink caseLink{casePort, clock};
        caseLink.MarkUsable();
        // 253 bytes and their CRC: the first 255 bytes would pass the CRC test.
        Bytes reply{0x05, kFnReadHolding, byteCount};
        reply.resize(253, 0x5A);
        reply = WithCrc(reply);
        reply.resize(byteCount + 5, 0x77);
        casePort.ReplyToWrite(0, 5, reply);
        casePort.ReplyToWrite(1, 5, kGoodReply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(casePort.Writes().size(), 1u);
        EXPECT_EQ(caseLink.LastResult().outcome, LinkOutcome::Damaged);
        EXPECT_TRUE(caseLink.CommsOk());
        EXPECT_EQ(caseLink.ReplyAddress(), 0);  // not from a damaged reply
    }
}

TEST_P(LinkTest, WaitsEndWhenThePortClosesUnderThem) {
    enum class Closer { PortItself, DuringStrayInput };
    for (Closer closer : {Closer::PortItself, Closer::DuringStrayInput}) {
        SCOPED_TRACE(static_cast<int>(closer));
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        casePort.CloseAt(kStart + 40);
        if (closer == Closer::DuringStrayInput) {
            casePort.Schedule(kStart, {0xEE});
            casePort.Schedule(kStart + 30, {0xEE});
        }

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        // Nothing is written to a port that has closed (the scripted port
        // would throw).
        EXPECT_EQ(casePort.Writes().size(), closer == Closer::DuringStrayInput ? 0u : 1u);
        EXPECT_LE(caseClock.Now() - kStart, 41u);
        EXPECT_FALSE(caseLink.CommsOk());
        EXPECT_FALSE(caseLink.LastResult().Good());
        EXPECT_FALSE(caseLink.InTransaction());
    }
}

TEST_P(LinkTest, DrainInputEndsWhenThePortClosesDuringEndlessNoise) {
    for (uint32_t t = 0; t < 1000; t += 10) port.Schedule(kStart + t, {0xEE});
    port.CloseAt(kStart + 205);
    link.DrainInput();
    EXPECT_EQ(Elapsed(), 205u);
    EXPECT_FALSE(link.InTransaction());
}

// A driver that closes the port right after handing over a byte: the next
// read finds the port closed with no wait in between.
TEST_P(LinkTest, LoopsEndWhenThePortClosesRightAfterARead) {
    port.Schedule(kStart, {0xEE, 0xEE, 0xEE});
    port.CloseAfterCall(PortOp::ReadByte, 2);
    link.DrainInput();
    EXPECT_EQ(port.Unread(), 1u);

    ScriptedPort replyPort{clock};
    replyPort.Open();
    ModbusLink replyLink{replyPort, clock};
    replyLink.MarkUsable();
    replyLink.SetObserver(&observer);
    replyPort.ReplyToWrite(0, 5, kGoodReply);
    replyPort.CloseAfterCall(PortOp::ReadByte, 4);

    replyLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

    // The four bytes that came are reported; no made-up byte follows them.
    EXPECT_EQ(replyLink.LastResult().outcome, LinkOutcome::NoReply);
    EXPECT_EQ(observer.Received(FrameKind::DamagedReply),
              (std::vector<Bytes>{{kGoodReply[0], kGoodReply[1], kGoodReply[2], kGoodReply[3]}}));
    EXPECT_EQ(replyPort.Writes().size(), 1u);
    EXPECT_FALSE(replyLink.CommsOk());
}

// An observer told of the request starts a transaction of its own.
TEST_P(LinkTest, TransactionStartedFromInsideARunningOneIsRefused) {
    port.ReplyToWrite(0, 30, kInfoReply);
    bool handlerRan = false;
    std::optional<bool> nestedRan;
    std::optional<LinkSnapshot> before, after;
    observer.onFrame = [&](const LinkFrame&) {
        if (std::exchange(handlerRan, true)) return;
        before = Snapshot();
        nestedRan = link.ModbusTransact(kFnWriteMultiple, 1003, 1, 5);
        link.DrainInput();
        after = Snapshot();
    };

    EXPECT_TRUE(ReadInfoBlock());

    ASSERT_TRUE(nestedRan.has_value());
    EXPECT_FALSE(*nestedRan);
    EXPECT_EQ(*before, *after);
    EXPECT_FALSE(link.InTransaction());
    ASSERT_EQ(port.Writes().size(), 1u);
    EXPECT_EQ(port.Writes()[0].bytes, kInfoRead);
    // The result is the running transaction's, not the refused one's.
    EXPECT_TRUE(link.LastResult().Good());
    EXPECT_EQ(link.LastResult().startRegister, 1000);
    EXPECT_EQ(link.LastResult().functionCode, kFnReadHolding);
}

// What each reply makes of a transaction: a good reply must also match its
// request; the adapter's echo of the request is skipped; an exception reply
// is repeated like silence but remembered.
TEST_P(LinkTest, RepliesAreCheckedAgainstTheirRequest) {
    const Bytes readRequest = kInfoRead;  // read 1000x18
    const Bytes writeRequest = WithCrc({0x00, 0x10, 0x03, 0xEB, 0x00, 0x01, 0x02, 0x00, 0x05});
    const Bytes writeReply = WithCrc({0x07, 0x10, 0x03, 0xEB, 0x00, 0x01});
    Bytes infoFromUnit7 = kInfoReply;
    infoFromUnit7[0] = 7;
    infoFromUnit7 = WithCrc(Bytes(infoFromUnit7.begin(), infoFromUnit7.end() - 2));
    const auto then = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        bool write;
        std::vector<Bytes> replies;  // to each attempt
        LinkOutcome outcome;
        size_t writes;
        bool commsOk;
        uint8_t replyAddress, exceptionCode;
        std::vector<FrameKind> received;
    };
    using K = FrameKind;
    const Case cases[] = {
        {"read, good", false, {infoFromUnit7}, LinkOutcome::Good, 1, true, 7, 0, {K::Reply}},
        {"read, byte count of another read", false, {ReadReply(7, {1, 2})}, LinkOutcome::Damaged,
         1, true, 0, 0, {K::DamagedReply}},
        {"write, good", true, {writeReply}, LinkOutcome::Good, 1, true, 7, 0, {K::Reply}},
        {"write, echo of another register", true,
         {WithCrc({0x07, 0x10, 0x03, 0xEC, 0x00, 0x01})}, LinkOutcome::Damaged, 1, true, 0, 0,
         {K::DamagedReply}},
        {"write, echo of another count", true, {WithCrc({0x07, 0x10, 0x03, 0xEB, 0x00, 0x02})},
         LinkOutcome::Damaged, 1, true, 0, 0, {K::DamagedReply}},
        {"read, the adapter's echo and no unit", false, {readRequest, readRequest, readRequest},
         LinkOutcome::NoReply, 3, false, 0, 0, {K::EchoSkipped, K::EchoSkipped, K::EchoSkipped}},
        {"write, the adapter's echo and no unit", true, {writeRequest, writeRequest, writeRequest},
         LinkOutcome::NoReply, 3, false, 0, 0, {K::EchoSkipped, K::EchoSkipped, K::EchoSkipped}},
        {"read, the echo then the unit", false, {then(readRequest, infoFromUnit7)},
         LinkOutcome::Good, 1, true, 7, 0, {K::EchoSkipped, K::Reply}},
        {"write, the echo then the unit", true, {then(writeRequest, writeReply)},
         LinkOutcome::Good, 1, true, 7, 0, {K::EchoSkipped, K::Reply}},
        {"read, exception three times", false,
         {kExceptionReply, kExceptionReply, kExceptionReply}, LinkOutcome::Exception, 3, false, 0,
         2, {K::ExceptionReply, K::ExceptionReply, K::ExceptionReply}},
        // A refused write is not repeated: the unlock it needed is spent.
        {"write, refused once, is not sent again", true,
         {WithCrc({0x07, 0x90, 0x04}), writeReply}, LinkOutcome::Exception, 1, false, 0, 4,
         {K::ExceptionReply}},
        {"write, the echo then an exception", true,
         {then(writeRequest, WithCrc({0x07, 0x90, 0x03}))}, LinkOutcome::Exception, 1, false, 0,
         3, {K::EchoSkipped, K::ExceptionReply}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        for (size_t i = 0; i < c.replies.size(); ++i) casePort.ReplyToWrite(int(i), 5, c.replies[i]);

        const TransactionResult result =
            c.write ? caseLink.Transact(kFnWriteMultiple, 1003, 1, 5)
                    : caseLink.Transact(kFnReadHolding, 1000, 18, 0);

        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.exceptionCode, c.exceptionCode);
        EXPECT_EQ(casePort.Writes().size(), c.writes);
        for (const auto& w : casePort.Writes()) {
            EXPECT_EQ(w.bytes, c.write ? writeRequest : readRequest);
        }
        EXPECT_EQ(caseLink.CommsOk(), c.commsOk);
        EXPECT_EQ(caseLink.ReplyAddress(), c.replyAddress);
        std::vector<FrameKind> received;
        for (FrameKind kind : caseObserver.Kinds()) {
            if (kind != K::Request && kind != K::NoReply && kind != K::SilentAttempt)
                received.push_back(kind);
        }
        EXPECT_EQ(received, c.received);
    }
}

// Each attempt that fails has its row, in the words the traffic view shows; a
// request that never went out says so and why, and is no attempt.
TEST_P(LinkTest, EachFailedAttemptHasItsRowAndARequestNotSentSaysWhy) {
    const Bytes cutShort(kGoodReply.begin(), kGoodReply.begin() + 4);
    const Bytes exception = WithCrc({0x00, 0x83, 0x04});
    enum class Before { Nothing, PortClosed, MarkedDown, SilentTransaction };
    struct Case {
        const char* what;
        Before before;
        std::vector<Bytes> replies;  // to each attempt; empty: silence
        bool giveWayAfterFirst;
        std::vector<std::string> rows;
        uint8_t attempts;
    };
    const Case cases[] = {
        {"silent throughout", Before::Nothing, {}, false,
         {"sent", "no reply", "sent", "no reply", "sent", "no reply after 3 attempts"}, 3},
        {"silent, then good", Before::Nothing, {{}, kGoodReply}, false,
         {"sent", "no reply", "sent", "good"}, 2},
        {"silent, giving way after the first attempt", Before::Nothing, {}, true,
         {"sent", "no reply"}, 1},
        {"cut short, then silent", Before::Nothing, {cutShort}, false,
         {"sent", "damaged reply (cut short)", "sent", "no reply", "sent",
          "no reply after 3 attempts"},
         3},
        {"an exception each time", Before::Nothing, {exception, exception, exception}, false,
         {"sent", "exception 4", "sent", "exception 4", "sent", "exception 4"}, 3},
        {"the port closed", Before::PortClosed, {kGoodReply}, false,
         {"not sent (the port is not open)"}, 0},
        {"the port gone", Before::MarkedDown, {kGoodReply}, false,
         {"not sent (the port has gone)"}, 0},
        {"the link left down by a silent transaction", Before::SilentTransaction, {}, false,
         {"not sent (no good reply to the request before)"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        if (c.before == Before::PortClosed) casePort.Close();
        if (c.before == Before::MarkedDown) caseLink.MarkDown();
        if (c.before == Before::SilentTransaction) {
            caseLink.Transact(kFnReadHolding, 1100, 2, 0);
            caseObserver.frames.clear();
        }
        const size_t writesBefore = casePort.Writes().size();
        for (size_t i = 0; i < c.replies.size(); ++i)
            if (!c.replies[i].empty())
                casePort.ReplyToWrite(static_cast<int>(writesBefore + i), 5, c.replies[i]);
        if (c.giveWayAfterFirst) caseLink.SetGiveWay([] { return true; });

        const TransactionResult result = caseLink.Transact(kFnReadHolding, 1000, 2, 0);

        std::vector<std::string> rows;
        for (const LinkFrame& frame : caseObserver.frames) rows.push_back(FrameWord(frame));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(result.attemptCount, c.attempts);
        EXPECT_EQ(result.sent, c.attempts > 0);
        EXPECT_EQ(casePort.Writes().size() - writesBefore, c.attempts);
    }
}

// The answer to the request before, come after that request timed out and
// this one went, is a late reply: told as such, not as a damaged reply, and
// the reply to this request is still waited for.
TEST_P(LinkTest, TheLateAnswerToTheRequestBeforeIsALateReplyNotADamagedOne) {
    const Bytes liveReply = ReadReply(1, {0x0102, 0x0304});  // to the read of 1100x2
    const Bytes infoReply = ReadReply(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                          17, 18});
    struct Case {
        const char* what;
        uint32_t lateAfterMs;  // after the request that it does not answer
        bool ownReplyFollows;
        LinkOutcome outcome;
        std::vector<FrameKind> received;  // in the second transaction
    };
    using K = FrameKind;
    const Case cases[] = {
        {"before the reply of its own", 5, true, LinkOutcome::Good, {K::LateReply, K::Reply}},
        {"and no reply of its own", 5, false, LinkOutcome::NoReply,
         {K::LateReply, K::SilentAttempt, K::SilentAttempt, K::NoReply}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        // The read of 1100x2 gets its answer only after its third attempt and the drain
        // behind it (at 450 ms): when the read of 1000x18 has gone.
        casePort.ReplyToWrite(2, 150 + c.lateAfterMs, liveReply);
        if (c.ownReplyFollows) casePort.ReplyToWrite(3, 20, infoReply);
        LinkTally tally;
        LinkObserverList observers{&caseObserver, &tally};
        caseLink.SetObserver(&observers);

        ASSERT_EQ(caseLink.Transact(kFnReadHolding, 1100, 2, 0).outcome, LinkOutcome::NoReply);
        caseObserver.frames.clear();
        caseLink.MarkUsable();  // as the next poll tick does
        const TransactionResult result = caseLink.Transact(kFnReadHolding, 1000, 18, 0);

        EXPECT_EQ(result.outcome, c.outcome);
        std::vector<FrameKind> received;
        for (FrameKind kind : caseObserver.Kinds())
            if (kind != K::Request) received.push_back(kind);
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(caseObserver.Received(K::LateReply), std::vector<Bytes>{liveReply});
        const LinkTallies seen = tally.Take(caseClock.Now());
        EXPECT_EQ(seen.lateReplies, 1u);
        EXPECT_EQ(seen.DamagedCount(), 0u);
        for (const AttemptResult& attempt :
             std::vector<AttemptResult>(result.attempts.begin(),
                                        result.attempts.begin() + result.attemptCount))
            EXPECT_NE(attempt.outcome, LinkOutcome::Damaged);
        if (c.ownReplyFollows) {
            EXPECT_EQ(Bytes(result.reply.begin(), result.reply.begin() + result.replyLength),
                      infoReply);
        }
    }
}

// The reply time-out is the wait for the first byte; the bytes after it keep
// their 100 ms. Each request tells its time-out.
TEST_P(LinkTest, TheReplyTimeOutIsTheWaitForTheFirstByte) {
    struct Case {
        int timeoutMs;
        uint32_t firstByteAfter, gap;
        size_t writes;  // until the good reply
    };
    const Case cases[] = {
        {100, 99, 0, 1},   {100, 100, 0, 2}, {300, 299, 0, 1},
        {300, 300, 0, 2},  {10, 9, 0, 1},    {10, 10, 0, 2},
        {300, 250, 99, 1}, {300, 250, 100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeoutMs) + " ms, first byte after " +
                     std::to_string(c.firstByteAfter) + ", gap " + std::to_string(c.gap));
        CaseRig rig{kStart};
        auto& [caseClock, casePort, caseObserver, caseLink] = rig;
        caseLink.SetReplyTimeoutMs(c.timeoutMs);
        const Bytes head(kGoodReply.begin(), kGoodReply.end() - 1);
        casePort.ReplyToWrite(0, c.firstByteAfter, head);
        casePort.ReplyToWrite(0, c.firstByteAfter + c.gap, {kGoodReply.back()});
        casePort.ReplyToWrite(1, 5, kGoodReply);

        EXPECT_TRUE(caseLink.Transact(kFnReadHolding, 1000, 2, 0).Good());
        EXPECT_EQ(casePort.Writes().size(), c.writes);
        EXPECT_EQ(caseObserver.frames.front().replyTimeoutMs, c.timeoutMs);
    }

    // Silence is timed with it: the request goes again after the time-out and the drain.
    link.SetReplyTimeoutMs(300);
    ReadInfoBlock();
    EXPECT_EQ(WriteTimes(), (std::vector<uint32_t>{0, 350, 700}));
}

// Silence after the echo is timed from the echo's last byte, as from any byte.
TEST_P(LinkTest, AnEchoWithoutAUnitKeepsTheTimingOfSilence) {
    for (int attempt = 0; attempt < 3; ++attempt) port.ReplyToWrite(attempt, 2, kInfoRead);

    ReadInfoBlock();

    EXPECT_EQ(WriteTimes(), (std::vector<uint32_t>{0, 152, 304}));
    EXPECT_EQ(Elapsed(), 456u);
    EXPECT_FALSE(link.CommsOk());
}

}  // namespace
