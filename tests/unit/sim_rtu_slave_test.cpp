// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "rtu_slave.h"
#include "support/sim_requests.h"
#include "unit/register_map.h"

namespace {

using namespace sim_frames;

// Drives an RtuSlave with raw Modbus RTU frames and checks its replies byte by byte, along with
// what they leave behind in the UnitModel. Bytes go in through Receive with a time in
// milliseconds, which returns the replies with their pauses and fault marks; ReplyGone tells the
// slave that a reply has left the line. The fixture joins one unit to one slave, and Send and
// Answer wrap Receive for whole requests. Fault tests set fields of Faults() between requests.
// Tests that need an untouched unit or another seed build their own pair.
class SimRtuSlaveTest : public ::testing::Test {
protected:
    // The slave works on unit_ itself, which is how the tests see its writes there, so unit_ must
    // stay declared before slave_. The 7 is the seed for the random faults.
    SimRtuSlaveTest() : unit_(Config()), slave_(unit_, 7) {}

    // Address 5 differs from the default of 1 and from the 0 most requests are sent to, so a reply
    // starting with 5 shows that the slave put in its own address.
    static UnitConfig Config() {
        UnitConfig config;
        config.slaveAddress = 5;
        return config;
    }

    std::vector<Reply> Send(const Bytes& request, uint32_t nowMs = 0) {
        return slave_.Receive(request.data(), request.size(), nowMs);
    }

    // The one reply to a request; empty when the unit stays silent.
    Bytes Answer(const Bytes& request) {
        const auto replies = Send(request);
        EXPECT_LE(replies.size(), 1u);
        return replies.empty() ? Bytes{} : replies[0].bytes;
    }

    UnitModel unit_;
    RtuSlave slave_;
};

TEST_F(SimRtuSlaveTest, ReadReplyCarriesByteCountRegistersAndCrc) {
    // A read of 0x12 = 18 registers from 0x03E8 = 1000. The reply has 3 header bytes, 36 data
    // bytes and 2 CRC bytes, 41 in total.
    const Bytes reply = Answer({0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66});
    ASSERT_EQ(reply.size(), 41u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{5, 3, 36}));
    // Register 1000 + n starts at byte 3 + 2n, high byte first. The serial number at 1007
    // therefore starts at byte 17, and the unit type at 1010 at byte 23.
    EXPECT_EQ(Bytes(reply.begin() + 17, reply.begin() + 23),
              (Bytes{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}));
    EXPECT_EQ(reply[23] << 8 | reply[24], 10008);
    EXPECT_TRUE(CrcHolds(reply));
}

TEST_F(SimRtuSlaveTest, WriteReplyEchoesStartAndCount) {
    // The worked example of a write of 5 to register 1003.
    const Bytes reply = Answer({0x00, 0x10, 0x03, 0xEB, 0x00, 0x01, 0x02, 0x00, 0x05, 0x4F, 0xD8});
    EXPECT_EQ(reply, WithCrc({5, 0x10, 0x03, 0xEB, 0x00, 0x01}));
    // The output state spans two registers with the high half first, so the levels are found at +
    // 1.
    EXPECT_EQ(unit_.Register(reg::kDigOutState + 1), 5);
}

TEST_F(SimRtuSlaveTest, AnswersAddressZeroAndItsOwnWithItsOwnAddressOnly) {
    struct Case {
        uint8_t address;
        bool answers;
    };
    const Case cases[] = {{0, true}, {5, true}, {1, false}, {6, false}, {255, false}};
    for (const auto& c : cases) {
        const Bytes reply = Answer(ReadRequest(c.address, reg::kBaudProbe, 1));
        EXPECT_EQ(!reply.empty(), c.answers) << int(c.address);
        if (!reply.empty()) {
            EXPECT_EQ(reply[0], 5) << int(c.address);
        }
    }
}

TEST_F(SimRtuSlaveTest, BadCrcGetsSilenceAndChangesNothing) {
    Bytes request = WriteRequest(0, reg::kOutputCommand, 3);
    // One flipped bit in the last CRC byte is enough to spoil the frame while its length stays
    // right.
    request.back() ^= 0x01;
    EXPECT_TRUE(Answer(request).empty());
    EXPECT_EQ(unit_.Register(reg::kDigOutState + 1), 0);
    // The packet count stays 0, so the frame is dropped before the unit counts it as a request.
    EXPECT_EQ(unit_.Pair(reg::kPacketCount), 0u);
}

TEST_F(SimRtuSlaveTest, RefusedRequestsGetStandardExceptionReplies) {
    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    // A refusal repeats the function code with 0x80 added, so 3 becomes 0x83 and 16 becomes 0x90,
    // followed by the reason: 1 for the function, 2 for the address, 3 for a value. The requests
    // carry a correct CRC; otherwise they would meet silence instead. Register 1236 is the first
    // one past the end of the map, and the last row announces 4 data bytes for one register, which
    // takes 2.
    const Case cases[] = {
        {"unknown function", WithCrc({0, 4, 0x03, 0xE8, 0, 1}), WithCrc({5, 0x84, 1})},
        {"read outside the map", ReadRequest(0, 1236, 1), WithCrc({5, 0x83, 2})},
        {"read of 0 registers", ReadRequest(0, 1000, 0), WithCrc({5, 0x83, 3})},
        {"write of a read-only register", WriteRequest(0, reg::kUnitType, 1),
         WithCrc({5, 0x90, 2})},
        {"config write without unlock", WriteRequest(0, reg::kDebounce, 1), WithCrc({5, 0x90, 3})},
        {"byte count not twice the count", WithCrc({0, 16, 0x03, 0xEB, 0, 1, 4, 0, 1, 0, 1}),
         WithCrc({5, 0x90, 3})},
    };
    for (const auto& c : cases) EXPECT_EQ(Answer(c.request), c.reply) << c.what;
}

TEST_F(SimRtuSlaveTest, UnlockThenWriteOverTheWire) {
    // A write reply is 8 bytes: address, function, two of start, two of count and two of CRC. An
    // exception reply has 5, so the size alone tells success from refusal.
    EXPECT_EQ(Answer(WriteRequest(0, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode)).size(), 8u);
    EXPECT_EQ(Answer(WriteRequest(0, reg::kDigInInvert, 0x22)).size(), 8u);
    EXPECT_EQ(unit_.Register(reg::kDigInInvertRead + 1), 0x22);
    // The write before this one used the unlock up, so the same register is now refused.
    EXPECT_EQ(Answer(WriteRequest(0, reg::kDigInInvert, 0x33)), WithCrc({5, 0x90, 3}));
}

TEST_F(SimRtuSlaveTest, ANewSlaveAddressAnswersFromTheNextRequestOn) {
    Answer(WriteRequest(0, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode));
    // The reply to the address change still carries the old address 5. From the next request on, 5
    // meets silence and 9 is answered.
    EXPECT_EQ(Answer(WriteRequest(0, reg::kSlaveAddress, 9))[0], 5);
    EXPECT_TRUE(Answer(ReadRequest(5, reg::kBaudProbe, 1)).empty());
    EXPECT_EQ(Answer(ReadRequest(9, reg::kBaudProbe, 1))[0], 9);
    // Address 0 still reaches the unit after the change, and the reply names the new address.
    EXPECT_EQ(Answer(ReadRequest(0, reg::kBaudProbe, 1))[0], 9);
}

TEST_F(SimRtuSlaveTest, ANewLineRateTakesEffectOnceItsReplyHasGone) {
    ASSERT_EQ(slave_.LineRate(), 57600u);
    Answer(WriteRequest(0, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode));
    // No rate change is waiting yet, so this call leaves the rate at 57600. It ends the unlock's
    // exchange the way a port would.
    slave_.ReplyGone();
    EXPECT_EQ(Answer(WriteRequest(0, reg::kBaud422, 3)).size(), 8u);
    EXPECT_EQ(slave_.LineRate(), 57600u);  // the reply still goes at the old rate
    slave_.ReplyGone();
    // Baud code 3 stands for 9600. Were the rate switched before ReplyGone, the master would
    // receive the reply to its own write at a rate it is not yet listening at.
    EXPECT_EQ(slave_.LineRate(), 9600u);
}

TEST_F(SimRtuSlaveTest, FramesARequestThatArrivesInPieces) {
    const Bytes request = WriteRequest(0, reg::kOutputCommand, 9);
    // The 11-byte write is cut into 4, 3 and 4 bytes. The second piece ends with the byte count at
    // index 6, from which the full length follows: 7 + 2 + 2 = 11. The times 0, 1 and 2 ms keep
    // the pieces close enough together to count as one frame.
    EXPECT_TRUE(slave_.Receive(request.data(), 4, 0).empty());
    EXPECT_TRUE(slave_.Receive(request.data() + 4, 3, 1).empty());
    EXPECT_EQ(slave_.Receive(request.data() + 7, 4, 2).size(), 1u);
}

TEST_F(SimRtuSlaveTest, DropsAPartialFrameAfterQuietAndAnswersTwoFramesInOneChunk) {
    const Bytes request = ReadRequest(0, reg::kBaudProbe, 1);
    slave_.Receive(request.data(), 3, 0);  // the rest never comes
    // One millisecond past the frame gap, the three old bytes are discarded. If they were kept,
    // they would stand in front of the new request and spoil its framing.
    EXPECT_EQ(Send(request, RtuSlave::kFrameGapMs + 1).size(), 1u);

    Bytes two = request;
    two.insert(two.end(), request.begin(), request.end());
    EXPECT_EQ(Send(two, 100).size(), 2u);
}

// One row per fault switch: what it does to a read of the info block.
struct SlaveFaultCase {
    const char* name;
    // A pointer to member lets the table pick the field to set, so one loop can serve all rows.
    double FaultSettings::*probability;
    // The checks are lambdas without captures, which convert to a plain function pointer. They get
    // the unit as well, because silence has to be judged by its packet count.
    void (*check)(const std::vector<Reply>& replies, const UnitModel& unit);
};


// The checks measure against the undamaged info reply of 41 bytes from a unit at address 5.
// ASSERT_EQ on the number of replies leaves the lambda early, before replies[0] is touched on an
// empty vector.
const SlaveFaultCase kSlaveFaultCases[] = {
    {"silence", &FaultSettings::silence,
     [](const std::vector<Reply>& replies, const UnitModel& unit) {
         EXPECT_TRUE(replies.empty());
         EXPECT_EQ(unit.Pair(reg::kPacketCount), 0u);  // the unit never saw it
     }},
    {"bad CRC", &FaultSettings::badCrc,
     [](const std::vector<Reply>& replies, const UnitModel&) {
         ASSERT_EQ(replies.size(), 1u);
         EXPECT_EQ(replies[0].bytes.size(), 41u);
         EXPECT_FALSE(CrcHolds(replies[0].bytes));
     }},
    {"short reply", &FaultSettings::shortReply,
     [](const std::vector<Reply>& replies, const UnitModel&) {
         ASSERT_EQ(replies.size(), 1u);
         EXPECT_GE(replies[0].bytes.size(), 1u);
         EXPECT_LT(replies[0].bytes.size(), 41u);
     }},
    {"gap", &FaultSettings::gap,
     [](const std::vector<Reply>& replies, const UnitModel&) {
         ASSERT_EQ(replies.size(), 1u);
         EXPECT_TRUE(CrcHolds(replies[0].bytes));
         // There is one pause per reply byte: 40 zeros, then 150 ms before the last byte. The
         // bytes themselves stay intact.
         std::vector<uint32_t> pauses(41, 0);
         pauses.back() = 150;
         EXPECT_EQ(replies[0].pauseBeforeMs, pauses);
     }},
    {"exception", &FaultSettings::exception,
     [](const std::vector<Reply>& replies, const UnitModel&) {
         ASSERT_EQ(replies.size(), 1u);
         // This exception is built for a good request: 0x83 is the read function 3 with 0x80
         // added, and 4 is the code for a device failure.
         EXPECT_EQ(replies[0].bytes, WithCrc({5, 0x83, 4}));
     }},
    {"stray bytes", &FaultSettings::stray,
     [](const std::vector<Reply>& replies, const UnitModel&) {
         ASSERT_EQ(replies.size(), 1u);
         const Bytes& bytes = replies[0].bytes;
         ASSERT_GT(bytes.size(), 41u);
         ASSERT_LE(bytes.size(), 45u);
         // One to four extra bytes come before the reply, so the intact frame is the last 41
         // bytes.
         const Bytes tail(bytes.end() - 41, bytes.end());
         EXPECT_TRUE(CrcHolds(tail));
         EXPECT_EQ(tail[0], 5);
     }},
    {"oversize", &FaultSettings::oversize,
     [](const std::vector<Reply>& replies, const UnitModel&) {
         ASSERT_EQ(replies.size(), 1u);
         const Bytes& bytes = replies[0].bytes;
         // The byte count grows from 36 to at least 251, which makes the frame at least 256 bytes
         // long.
         EXPECT_GE(bytes[2], 251);
         EXPECT_EQ(bytes.size(), bytes[2] + 5u);  // as long as its byte count says
         // Bytes 17 and 18 hold the first serial word, 0x0012, at the same place as in a normal
         // reply.
         EXPECT_EQ(bytes[17], 0x00);              // the registers are still there
         EXPECT_EQ(bytes[18], 0x12);
     }},
};

TEST_F(SimRtuSlaveTest, EachFaultSwitchedOnPutsItsFaultOnEveryReply) {
    for (const auto& c : kSlaveFaultCases) {
        SCOPED_TRACE(c.name);
        // With the probability at 1 the fault must strike whatever the seed, so five seeds are
        // tried. The unit is built anew each time because the silence row expects a packet count
        // of 0.
        for (uint32_t seed = 100; seed < 105; ++seed) {
            UnitModel unit(Config());
            RtuSlave slave(unit, seed);
            slave.Faults().*c.probability = 1;
            c.check(slave.Receive(kInfoRead.data(), kInfoRead.size(), 0), unit);
        }
    }
}

TEST_F(SimRtuSlaveTest, OversizeLeavesWriteRepliesAlone) {
    slave_.Faults().oversize = 1;
    // A write reply has no data or byte count to enlarge, so it keeps its 8 bytes even at
    // probability 1.
    EXPECT_EQ(Answer(WriteRequest(0, reg::kOutputCommand, 1)).size(), 8u);
}

TEST_F(SimRtuSlaveTest, FaultsSwitchOffAtRunTime) {
    slave_.Faults().silence = 1;
    EXPECT_TRUE(Answer(kInfoRead).empty());
    slave_.Faults().silence = 0;
    EXPECT_EQ(Answer(kInfoRead).size(), 41u);
}

TEST_F(SimRtuSlaveTest, ProbableFaultsStrikeSometimesAndRepeatWithTheSeed) {
    // Returns one flag per request, true where no reply came. Unit and slave are new on each call,
    // so the sequence depends on the seed alone.
    auto silentRequests = [](uint32_t seed) {
        UnitModel unit;
        RtuSlave slave(unit, seed);
        slave.Faults().silence = 0.3;
        std::vector<bool> silent;
        for (int i = 0; i < 200; ++i)
            silent.push_back(slave.Receive(kInfoRead.data(), kInfoRead.size(), 0).empty());
        return silent;
    };
    const auto first = silentRequests(42);
    EXPECT_EQ(silentRequests(42), first);
    EXPECT_NE(silentRequests(43), first);
    // At 0.3, about 60 of the 200 requests should go unanswered, with a standard deviation near
    // 6.5. The limits of 30 and 90 are wide enough for a sound generator, and with a fixed seed
    // the result does not vary between runs.
    const auto silentCount = std::count(first.begin(), first.end(), true);
    EXPECT_GT(silentCount, 30);
    EXPECT_LT(silentCount, 90);
}

TEST_F(SimRtuSlaveTest, AUnitThatWillNotTakeItsConfiguration) {
    const Bytes unlock = WriteRequest(0, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode);
    const Bytes timeout = WriteRequest(0, reg::kFwdRevTimeout, 700);
    const struct {
        const char* name;
        bool FaultSettings::*fault;
        Bytes reply;
    } cases[] = {
        {"ignoring", &FaultSettings::ignoreWrites, WithCrc({5, 0x10, 0x03, 0xEE, 0x00, 0x01})},
        {"refusing", &FaultSettings::refuseWrites, WithCrc({5, 0x90, 0x04})},
    };
    for (const auto& c : cases) {
        UnitModel unit(Config());
        RtuSlave slave(unit);
        slave.Faults().*c.fault = true;
        const auto answer = [&slave](const Bytes& request) {
            // at(0) throws if the slave stays silent, so a missing reply fails the test instead of
            // reading past the end.
            return slave.Receive(request.data(), request.size(), 0).at(0).bytes;
        };
        // The unlock at 0x03E8 = 1000 is still answered normally under both faults; it is the
        // configuration write at 0x03EE = 1006 that is ignored or refused.
        EXPECT_EQ(answer(unlock), WithCrc({5, 0x10, 0x03, 0xE8, 0x00, 0x01})) << c.name;
        EXPECT_EQ(answer(timeout), c.reply) << c.name;
        EXPECT_EQ(unit.Register(reg::kFwdRevTimeout), 1000) << c.name << ": not stored";
        // Neither fault touches the output command, which needs no unlock.
        answer(WriteRequest(0, reg::kOutputCommand, 3));
        EXPECT_EQ(unit.Register(reg::kDigOutState + 1), 3) << c.name << ": outputs still driven";
    }
}

TEST_F(SimRtuSlaveTest, AimedDamageStrikesOnlyTheReplyItIsAimedAt) {
    const Bytes timeoutRead = ReadRequest(0, reg::kFwdRevTimeout, 2);
    const Bytes clean = Answer(timeoutRead);
    // The count runs from the slave's first reply, not from the moment this is set. The read that
    // gave the reference was reply 1, so the next one passes and the one after it is damaged.
    slave_.Faults().aimed.nthReply = 3;  // this slave has sent one reply so far
    slave_.Faults().aimed.byteIndex = 4;
    slave_.Faults().aimed.mask = 0x01;
    EXPECT_EQ(Answer(timeoutRead), clean);
    const auto third = Send(timeoutRead);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_TRUE(third[0].faults.aimed);
    EXPECT_TRUE(third[0].faults.BytesAltered());
    Bytes expected = clean;
    // Byte 4 is the low byte of the first register, after address, function, byte count and high
    // byte. The CRC is not recomputed over the damage, so a master can detect it.
    expected[4] ^= 0x01;
    EXPECT_EQ(third[0].bytes, expected);
    EXPECT_EQ(Answer(timeoutRead), clean);

    // Clearing the whole struct also puts byte index and mask back to 0 and 0x40, which the next
    // checks rely on: 5 ^ 0x40 = 0x45.
    slave_.Faults().aimed = {};
    slave_.Faults().aimed.registerNumber = reg::kDebounce;  // the address byte, XOR 0x40
    EXPECT_EQ(Answer(timeoutRead), clean);
    EXPECT_EQ(Answer(ReadRequest(0, reg::kDebounce, 2))[0], 5 ^ 0x40);
    EXPECT_EQ(Answer(ReadRequest(0, reg::kDebounce, 2))[0], 5 ^ 0x40) << "every time";
}

TEST_F(SimRtuSlaveTest, AUnitThatStoresAnotherValueAnswersDone) {
    slave_.Faults().storeOther = true;
    Answer(WriteRequest(0, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode));
    EXPECT_EQ(Answer(WriteRequest(0, reg::kFwdRevTimeout, 1200)),
              WithCrc({5, 0x10, 0x03, 0xEE, 0x00, 0x01}));
    // The stored value is one more than the 1200 sent, while the reply looks like success. A
    // master can notice this only by reading the register back.
    EXPECT_EQ(unit_.Register(reg::kFwdRevTimeout), 1201);
}

// The write is taken; only the read that follows it comes back damaged.
TEST_F(SimRtuSlaveTest, ADamagedReadBackStrikesTheFirstReadAfterEachWrite) {
    const Bytes maskRead = ReadRequest(0, reg::kDigInInvertRead, 2);
    const Bytes clean = Answer(maskRead);
    slave_.Faults().aimed.readBack = true;
    // Setting the switch damages nothing by itself; a write has to come first.
    EXPECT_EQ(Answer(maskRead), clean) << "no write yet";
    // The unlock is itself a write, and it is followed by a second write with no read between.
    // Still, one damaged read is the result, so the writes do not add up.
    Answer(WriteRequest(0, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode));
    Answer(WriteRequest(0, reg::kDigInInvert, 13));
    EXPECT_EQ(unit_.Register(reg::kDigInInvert), 13);
    const Bytes damaged = Answer(maskRead);
    EXPECT_EQ(damaged[0], 5 ^ 0x40);
    EXPECT_EQ(Answer(maskRead)[0], 5) << "the next read is clean";
}

TEST(SimLineTiming, ByteTimesFollowTheRateAndThePauses) {
    EXPECT_NEAR(ByteTimeMs(9600), 1.0417, 1e-4);
    // The three members are the bytes, the pause in milliseconds before each byte, and the fault
    // marks, left empty here.
    const Reply reply{{1, 2, 3}, {0, 0, 150}, {}};
    const auto paced = ReplyByteTimesMs(reply, 10000, true);  // 1 ms a byte
    // Each time is when the byte is complete, counted from the start of the reply: 1, 2, then 2 +
    // 150 + 1 = 153. Without pacing a byte takes no time and just the pause remains.
    EXPECT_EQ(paced, (std::vector<double>{1, 2, 153}));
    EXPECT_EQ(ReplyByteTimesMs(reply, 10000, false), (std::vector<double>{0, 0, 150}));
}

}  // namespace
