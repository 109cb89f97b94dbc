#include "modbus/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "support/callback_pump.h"
#include "support/fake_clock.h"
#include "support/frame_bytes.h"
#include "support/recording_listener.h"
#include "support/scripted_port.h"

namespace {

const Bytes kInfoRequest{0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66};
const Bytes kGoodReply = ReadReply(0, {0x1234, 0x5678});  // 9 bytes
const Bytes kWriteReply = WithCrc({0x00, 0x10, 0x03, 0xEB, 0x00, 0x01});
const Bytes kExceptionReply = WithCrc({0x00, 0x83, 0x02});

// Everything a transaction can change, to show that a refused one changed nothing.
struct LinkSnapshot {
    FrameBuffer tx, rx;
    uint16_t txLen, rxLen, blockStart, replyAddress;
    bool commsOk, rxTimedOut;
    int phase;
    size_t writes, unread;
    uint32_t tick;
    bool operator==(const LinkSnapshot&) const = default;
};

// Every case runs from several start ticks: an ordinary one, one 60 ms before
// the low 30 bits of the tick count wrap, and one 60 ms before the tick count
// itself wraps. The timings asserted are the same from all of them.
// A link of its own, for one case of a table: its port open, the link
// marked usable, its clock at the given start tick.
struct CaseRig {
    CaseRig(uint32_t start, int& phase) : clock{start}, link{port, clock, pump, listener, phase} {
        port.Open();
        link.CommsOk = true;
    }
    FakeClock clock;
    ScriptedPort port{clock};
    CallbackPump pump;
    RecordingListener listener;
    ModbusLink link;
};

class LinkTest : public ::testing::TestWithParam<uint32_t> {
protected:
    LinkTest() {
        port.Open();
        link.CommsOk = true;
    }

    // Milliseconds since the test began, across any wrap of the tick count.
    uint32_t At(uint32_t tick) const { return tick - kStart; }
    uint32_t Elapsed() const { return At(clock.Now()); }
    std::vector<uint32_t> WriteTimes() const {
        std::vector<uint32_t> times;
        for (const auto& w : port.Writes()) times.push_back(At(w.tick));
        return times;
    }
    Bytes RxBytes(size_t count) const {
        return Bytes(link.RxBuf.begin(), link.RxBuf.begin() + count);
    }
    bool RxAllZero() const {
        return std::all_of(link.RxBuf.begin(), link.RxBuf.end(), [](uint8_t b) { return b == 0; });
    }
    LinkSnapshot Snapshot() const {
        return {link.Tx.TxBuf,   link.RxBuf,           link.Tx.TxLen, link.RxLen,
                link.BlockStart, link.ReplyAddress,    link.CommsOk,  link.RxTimedOut,
                phase,           port.Writes().size(), port.Unread(), clock.Now()};
    }
    bool ReadInfoBlock() { return link.ModbusTransact(kFnReadHolding, 1000, 18, 0); }

    const uint32_t kStart = GetParam();
    FakeClock clock{kStart};
    ScriptedPort port{clock};
    CallbackPump pump;
    RecordingListener listener;
    int phase = 1;
    ModbusLink link{port, clock, pump, listener, phase};
};

INSTANTIATE_TEST_SUITE_P(StartTicks, LinkTest,
                         ::testing::Values(1000u, (1u << 30) - 60, 0xFFFFFFFFu - 59));

TEST_P(LinkTest, SilentUnitGetsTheSameRequestThreeTimes150msApart) {
    EXPECT_TRUE(ReadInfoBlock());

    EXPECT_EQ(WriteTimes(), (std::vector<uint32_t>{0, 150, 300}));
    for (const auto& w : port.Writes()) EXPECT_EQ(w.bytes, kInfoRequest);
    EXPECT_EQ(Elapsed(), 450u);
    EXPECT_FALSE(link.CommsOk);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(link.RxLen, 0);
    EXPECT_TRUE(RxAllZero());
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(link.InTransaction());
}

TEST_P(LinkTest, GoodReplyIsDecodedOnce) {
    port.ReplyToWrite(0, 20, kGoodReply);
    ReadInfoBlock();

    EXPECT_EQ(port.Writes().size(), 1u);
    EXPECT_EQ(listener.calls, (std::vector<RecordingListener::Call>{{1000, kFnReadHolding, 18}}));
    EXPECT_TRUE(link.CommsOk);
    EXPECT_EQ(link.RxLen, kGoodReply.size());
    EXPECT_EQ(RxBytes(kGoodReply.size()), kGoodReply);
    EXPECT_EQ(link.BlockStart, 1000);
    EXPECT_EQ(Elapsed(), 20u);  // done as soon as the last byte is in
}

TEST_P(LinkTest, DamagedReplyIsNotRepeatedNorDecoded) {
    for (size_t damaged : {size_t{0}, size_t{4}, kGoodReply.size() - 1}) {
        SCOPED_TRACE(damaged);
        ScriptedPort damagedPort{clock};
        damagedPort.Open();
        ModbusLink damagedLink{damagedPort, clock, pump, listener, phase};
        damagedLink.CommsOk = true;
        phase = 2;
        Bytes reply = kGoodReply;
        reply[damaged] ^= 0x10;
        damagedPort.ReplyToWrite(0, 5, reply);
        damagedPort.ReplyToWrite(1, 5, kGoodReply);

        damagedLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(damagedPort.Writes().size(), 1u);
        EXPECT_TRUE(damagedLink.CommsOk);
        EXPECT_EQ(phase, 0);
        EXPECT_EQ(damagedLink.ReplyAddress, reply[0]);
        EXPECT_EQ(damagedLink.RxLen, reply.size());
        EXPECT_TRUE(listener.calls.empty());
    }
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
        CaseRig rig{kStart, phase};
        auto& [caseClock, casePort, casePump, caseListener, caseLink] = rig;
        const Bytes head(kGoodReply.begin(), kGoodReply.end() - 1);
        casePort.ReplyToWrite(0, c.firstByteDelay, head);
        casePort.ReplyToWrite(0, c.firstByteDelay + c.gap, {kGoodReply.back()});
        casePort.ReplyToWrite(1, 10, kGoodReply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(caseListener.calls.size(), 1u);
        EXPECT_TRUE(caseLink.CommsOk);
        if (c.firstAttemptGood) {
            EXPECT_EQ(casePort.Writes().size(), 1u);
        } else {
            // The late bytes are drained until 50 ms of quiet, then the
            // request goes again.
            ASSERT_EQ(casePort.Writes().size(), 2u);
            EXPECT_EQ(casePort.Writes()[1].tick - kStart, c.firstByteDelay + c.gap + 50);
            EXPECT_EQ(casePort.Writes()[1].bytes, casePort.Writes()[0].bytes);
        }
    }
}

TEST_P(LinkTest, RxBufIsClearedOnceAtTheStartOfEachTransaction) {
    port.ReplyToWrite(0, 5, kGoodReply);
    ReadInfoBlock();
    ASSERT_EQ(RxBytes(kGoodReply.size()), kGoodReply);

    // Next transaction: only its first attempt gets a few bytes.
    const Bytes cutShort{0x09, 0x03, 0x04};
    port.ReplyToWrite(1, 5, cutShort);
    ReadInfoBlock();

    EXPECT_EQ(port.Writes().size(), 4u);
    EXPECT_EQ(link.RxLen, 0);
    EXPECT_EQ(RxBytes(kGoodReply.size()), (Bytes{0x09, 0x03, 0x04, 0, 0, 0, 0, 0, 0}));
}

TEST_P(LinkTest, RepliesThatNeverCompleteCountAsNoReplyAndStayInRxBuf) {
    const Bytes cutShort(kGoodReply.begin(), kGoodReply.begin() + 6);
    for (const Bytes& reply : {kExceptionReply, cutShort}) {
        SCOPED_TRACE(reply.size());
        CaseRig rig{kStart, phase};
        auto& [caseClock, casePort, casePump, caseListener, caseLink] = rig;
        phase = 2;
        for (int attempt = 0; attempt < 3; ++attempt) casePort.ReplyToWrite(attempt, 10, reply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(casePort.Writes().size(), 3u);
        EXPECT_FALSE(caseLink.CommsOk);
        EXPECT_EQ(phase, 0);
        EXPECT_EQ(caseLink.RxLen, 0);
        EXPECT_EQ(Bytes(caseLink.RxBuf.begin(), caseLink.RxBuf.begin() + reply.size()), reply);
        EXPECT_EQ(caseLink.RxBuf[reply.size()], 0);
        EXPECT_TRUE(caseListener.calls.empty());
    }
}

TEST_P(LinkTest, ReplyFromAnyAddressIsAcceptedAndRecorded) {
    port.ReplyToWrite(0, 3, ReadReply(7, {0x0102}));
    link.ModbusTransact(kFnReadHolding, 1098, 1, 0);

    EXPECT_EQ(link.ReplyAddress, 7);
    EXPECT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(RegValue(link.RxBuf, link.BlockStart, 1098, 1), 0x0102u);
}

TEST_P(LinkTest, GoodReplyAdvancesThePhaseOnlyOnceTheSerialIsConfirmed) {
    struct Case {
        const char* what;
        bool confirmed;
        uint8_t fn;
        int before, after;
    };
    const Case cases[] = {
        {"read, serial not confirmed", false, kFnReadHolding, 1, 1},
        {"read, serial confirmed", true, kFnReadHolding, 1, 2},
        {"write, serial confirmed", true, kFnWriteMultiple, 3, 4},
        {"write, serial not confirmed", false, kFnWriteMultiple, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPort casePort{clock};
        casePort.Open();
        RecordingListener caseListener;
        caseListener.confirmed = c.confirmed;
        ModbusLink caseLink{casePort, clock, pump, caseListener, phase};
        caseLink.CommsOk = true;
        phase = c.before;
        const bool write = c.fn == kFnWriteMultiple;
        casePort.ReplyToWrite(0, 5, write ? kWriteReply : kGoodReply);

        caseLink.ModbusTransact(c.fn, 1003, write ? 1 : 2, 5);

        EXPECT_EQ(phase, c.after);
        EXPECT_TRUE(caseLink.CommsOk);
        EXPECT_EQ(caseListener.calls,
                  (std::vector<RecordingListener::Call>{{1003, c.fn, uint16_t(write ? 1 : 2)}}));
    }
}

TEST_P(LinkTest, LinkMarkedDownSendsNothingAndTakesNoTime) {
    link.CommsOk = false;
    phase = 2;
    port.Schedule(kStart, {0xAA});

    EXPECT_TRUE(ReadInfoBlock());

    EXPECT_TRUE(port.Writes().empty());
    EXPECT_EQ(Elapsed(), 0u);
    EXPECT_FALSE(link.CommsOk);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(port.Unread(), 1u);
    EXPECT_EQ(pump.calls, 0);
}

TEST_P(LinkTest, ReadByteTimedReturnsAtOnceWhileDownOrTimedOut) {
    port.Schedule(kStart, {0x42});
    link.CommsOk = false;
    EXPECT_EQ(link.ReadByteTimed(100), 0);
    EXPECT_FALSE(link.RxTimedOut);

    link.CommsOk = true;
    link.RxTimedOut = true;
    EXPECT_EQ(link.ReadByteTimed(100), 0);

    link.RxTimedOut = false;
    EXPECT_EQ(link.ReadByteTimed(100), 0x42);
    EXPECT_EQ(link.ReadByteTimed(100), 0);
    EXPECT_TRUE(link.RxTimedOut);
    EXPECT_EQ(Elapsed(), 100u);
    EXPECT_EQ(pump.calls, 100);  // each 1 ms sleep lets events be handled first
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
        CaseRig rig{kStart, phase};
        auto& [caseClock, casePort, casePump, caseListener, caseLink] = rig;
        for (uint32_t t : c.strayTimes) casePort.Schedule(kStart + t, {0xEE});
        casePort.ReplyToWrite(0, 5, kGoodReply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        ASSERT_EQ(casePort.Writes().size(), 1u);
        EXPECT_EQ(casePort.Writes()[0].tick - kStart, c.writeTime);
        EXPECT_EQ(caseListener.calls.size(), 1u);
        EXPECT_EQ(Bytes(caseLink.RxBuf.begin(), caseLink.RxBuf.begin() + 9), kGoodReply);
    }
}

TEST_P(LinkTest, DrainInputFromOutsideEndsAfter50msOfQuiet) {
    port.Schedule(kStart + 20, {1, 2, 3});
    link.RxTimedOut = true;
    link.RxLen = 9;

    link.DrainInput();

    EXPECT_EQ(Elapsed(), 70u);
    EXPECT_EQ(port.Unread(), 0u);
    EXPECT_FALSE(link.RxTimedOut);
    EXPECT_EQ(link.RxLen, 0);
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
        ModbusLink caseLink{casePort, clock, pump, listener, phase};
        caseLink.CommsOk = true;
        phase = 2;
        casePort.ReplyToWrite(0, c.bytesArrived ? 5 : 1000, kGoodReply);
        casePort.ThrowOnCall(c.op, c.nth, "adapter pulled out");

        EXPECT_THROW(caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0), PortError);

        EXPECT_EQ(caseLink.CommsOk, c.bytesArrived);
        EXPECT_EQ(phase, 2);
        EXPECT_TRUE(listener.calls.empty());
        // The link is free again: the next transaction runs.
        EXPECT_FALSE(caseLink.InTransaction());
        caseLink.CommsOk = true;
        EXPECT_TRUE(caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0));
    }
}

TEST_P(LinkTest, ReadReplyTooLongForRxBufIsCutAt255BytesAndCountsAsDamaged) {
    for (uint8_t byteCount : {uint8_t{251}, uint8_t{255}}) {
        SCOPED_TRACE(int(byteCount));
        ScriptedPort casePort{clock};
        casePort.Open();
        ModbusLink caseLink{casePort, clock, pump, listener, phase};
        caseLink.CommsOk = true;
        phase = 2;
        // 253 bytes and their CRC: the first 255 bytes would pass the CRC test.
        Bytes reply{0x05, kFnReadHolding, byteCount};
        reply.resize(253, 0x5A);
        reply = WithCrc(reply);
        reply.resize(byteCount + 5, 0x77);
        casePort.ReplyToWrite(0, 5, reply);
        casePort.ReplyToWrite(1, 5, kGoodReply);

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        EXPECT_EQ(casePort.Writes().size(), 1u);
        EXPECT_EQ(caseLink.RxLen, 255);
        EXPECT_EQ(caseLink.RxBuf[255], 0);
        EXPECT_TRUE(caseLink.CommsOk);
        EXPECT_EQ(caseLink.ReplyAddress, 5);
        EXPECT_EQ(phase, 0);
        EXPECT_TRUE(listener.calls.empty());
    }
}

TEST_P(LinkTest, WaitsEndWhenThePortClosesUnderThem) {
    enum class Closer { PortItself, Handler, DuringStrayInput };
    for (Closer closer : {Closer::PortItself, Closer::Handler, Closer::DuringStrayInput}) {
        SCOPED_TRACE(static_cast<int>(closer));
        CaseRig rig{kStart, phase};
        auto& [caseClock, casePort, casePump, caseListener, caseLink] = rig;
        phase = 2;
        if (closer == Closer::Handler) {
            casePump.onProcess = [&rig, this] {
                if (rig.clock.Now() - kStart == 40) rig.port.Close();
            };
        } else {
            casePort.CloseAt(kStart + 40);
        }
        if (closer == Closer::DuringStrayInput) {
            casePort.Schedule(kStart, {0xEE});
            casePort.Schedule(kStart + 30, {0xEE});
        }

        caseLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

        // Nothing is written to a port that has closed (the scripted port
        // would throw).
        EXPECT_EQ(casePort.Writes().size(), closer == Closer::DuringStrayInput ? 0u : 1u);
        EXPECT_LE(caseClock.Now() - kStart, 41u);
        EXPECT_FALSE(caseLink.CommsOk);
        EXPECT_EQ(phase, 0);
        EXPECT_FALSE(caseLink.InTransaction());
    }
}

TEST_P(LinkTest, DrainInputEndsWhenThePortClosesDuringEndlessNoise) {
    for (uint32_t t = 0; t < 1000; t += 10) port.Schedule(kStart + t, {0xEE});
    port.CloseAt(kStart + 205);
    link.DrainInput();
    EXPECT_EQ(Elapsed(), 205u);
    EXPECT_FALSE(link.RxTimedOut);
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
    ModbusLink replyLink{replyPort, clock, pump, listener, phase};
    replyLink.CommsOk = true;
    replyPort.ReplyToWrite(0, 5, kGoodReply);
    replyPort.CloseAfterCall(PortOp::ReadByte, 4);

    replyLink.ModbusTransact(kFnReadHolding, 1000, 2, 0);

    // The four bytes that came stay in RxBuf; no made-up byte follows them.
    EXPECT_EQ(replyLink.RxLen, 0);
    EXPECT_EQ(Bytes(replyLink.RxBuf.begin(), replyLink.RxBuf.begin() + 5),
              (Bytes{kGoodReply[0], kGoodReply[1], kGoodReply[2], kGoodReply[3], 0}));
    EXPECT_EQ(replyPort.Writes().size(), 1u);
    EXPECT_FALSE(replyLink.CommsOk);
    EXPECT_TRUE(listener.calls.empty());
}

TEST_P(LinkTest, TransactionStartedByAHandlerDuringTheWaitIsRefused) {
    port.ReplyToWrite(0, 30, kGoodReply);
    bool handlerRan = false;
    std::optional<bool> nestedRan;
    std::optional<LinkSnapshot> before, after;
    pump.onProcess = [&] {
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
    EXPECT_EQ(port.Writes()[0].bytes, kInfoRequest);
    EXPECT_EQ(listener.calls, (std::vector<RecordingListener::Call>{{1000, kFnReadHolding, 18}}));
}

TEST_P(LinkTest, TransactionStartedDuringAnOutsideDrainIsRefused) {
    port.Schedule(kStart + 10, {0xEE});
    bool handlerRan = false;
    std::optional<bool> nestedRan;
    pump.onProcess = [&] {
        if (!std::exchange(handlerRan, true)) {
            nestedRan = link.ModbusTransact(kFnReadHolding, 1000, 18, 0);
        }
    };

    link.DrainInput();

    EXPECT_EQ(nestedRan, std::optional<bool>(false));
    EXPECT_TRUE(port.Writes().empty());
    EXPECT_EQ(Elapsed(), 60u);
}

}  // namespace
