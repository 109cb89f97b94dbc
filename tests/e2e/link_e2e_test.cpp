// SPDX-License-Identifier: GPL-3.0-or-later
// The link as the tool runs it: ModbusLink over the real serial port, the system clock and real
// time, against vantrel-sim on a pseudo-terminal and against an independent Modbus RTU slave.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <ostream>
#include <vector>

#include "modbus/com_port.h"
#include "modbus/link.h"
#include "platform/clock.h"
#include "sim_process.h"
#include "support/forwarding_port.h"
#include "support/frame_bytes.h"
#include "support/pymodbus_peer.h"
#include "support/result_log.h"
#include "unit/register_map.h"
#include "unit_model.h"

namespace {

using Call = ResultLog::Answered;
using Millis = std::chrono::duration<double, std::milli>;
using SteadyTime = std::chrono::steady_clock::time_point;

const Bytes kInfoRequest{0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66};

// The real port, noting the time and bytes of every request that goes out, and how often the
// link waited on it.
class WriteLoggingPort final : public ForwardingPort {
public:
    struct Sent {
        SteadyTime at;
        Bytes bytes;
    };

    explicit WriteLoggingPort(SerialPort& port) : ForwardingPort(port) {}

    void Write(const uint8_t* data, int count) override {
        sent.push_back({std::chrono::steady_clock::now(), Bytes(data, data + count)});
        ForwardingPort::Write(data, count);
    }

    int WaitForInput(Clock& clock, uint32_t maxMs, int bytesToCome) override {
        ++waits;
        return ForwardingPort::WaitForInput(clock, maxMs, bytesToCome);
    }

    std::vector<Sent> sent;
    int waits = 0;
};

// The link of the tool with everything real under it except the window: no event loop runs
// while it waits.
struct RealLink {
    // Opens `device` at `rate` and marks the link good, as the poll tick does once the port is
    // open.
    RealLink(const std::string& device, BaudRate rate) {
        comPort.SetPort(device);
        comPort.SetBaudRate(rate);
        comPort.Open();
        link.MarkUsable();
    }

    // One transaction; false when the link refused to start it.
    bool Transact(uint8_t functionCode, uint16_t start, uint16_t count, uint32_t value = 0) {
        if (!link.ModbusTransact(functionCode, start, count, value)) return false;
        results.results.push_back(link.LastResult());
        return true;
    }
    // The reply's length; 0 unless the last transaction got a good reply.
    uint16_t RxLen() const { return link.LastResult().replyLength; }
    LinkOutcome Outcome() const { return link.LastResult().outcome; }
    uint32_t Reg(uint16_t reg, uint8_t count = 1) const {
        const TransactionResult& result = link.LastResult();
        return RegValue(result.reply, result.startRegister, reg, count);
    }

    ComPort comPort;
    WriteLoggingPort port{comPort};
    SystemClock clock;
    ModbusLink link{port, clock};
    ResultLog results{link};
};

// ---------------------------------------------------------------------------------------------
// Against the simulated unit.

constexpr uint8_t kSimAddress = 7;
const QString kSimSerialText = "ABCDEF012345";
constexpr uint16_t kSimSerial[] = {0xABCD, 0xEF01, 0x2345};
constexpr uint16_t kSimDefaultTimeout = 1000;  // register 1006 as the unit powers up
constexpr uint32_t kSimFirmwareVersion = 10105;

class LinkOverSimTest : public ::testing::Test {
protected:
    // The unit runs at 57600 baud, with `simOptions` on top; the tool's port at `toolRate`.
    void Start(BaudRate toolRate = BaudRate::br57600, const QStringList& simOptions = {}) {
        sim_.emplace(VANTREL_SIM_PATH, QStringList{"--address", QString::number(kSimAddress),
                                                   "--serial", kSimSerialText, "--baud", "57600"} +
                                           simOptions);
        tool_.emplace(sim_->DevicePath(), toolRate);
    }

    RealLink& Tool() { return *tool_; }
    ModbusLink& Link() { return tool_->link; }

    // Requests the unit has taken in, its own count included.
    uint32_t UnitPacketCount() {
        EXPECT_TRUE(Tool().Transact(kFnReadHolding, reg::kLiveBlock, reg::kLiveCount));
        EXPECT_TRUE(Link().CommsOk());
        return Tool().Reg(reg::kPacketCount, 2);
    }

    // Register 1006 as the unit holds it now.
    uint32_t ReadTimeout() {
        EXPECT_TRUE(Tool().Transact(kFnReadHolding, reg::kFwdRevTimeout, 1));
        EXPECT_TRUE(Link().CommsOk());
        return Tool().Reg(reg::kFwdRevTimeout);
    }

    std::optional<SimProcess> sim_;
    std::optional<RealLink> tool_;  // after sim_: the port closes before the unit goes
};

TEST_F(LinkOverSimTest, ReadsTheInfoAndLiveBlocksOfAUnitThatAnswersWithItsOwnAddress) {
    Start();

    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount));
    EXPECT_TRUE(Link().CommsOk());
    EXPECT_EQ(Link().ReplyAddress(), kSimAddress);  // the request went to 0
    EXPECT_EQ(Tool().RxLen(), 3 + 2 * reg::kInfoCount + 2);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Tool().Reg(reg::kSerialNumber + i), kSimSerial[i]) << "register " << 1007 + i;
    }
    EXPECT_EQ(Tool().Reg(reg::kSlaveAddress), kSimAddress);

    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kLiveBlock, reg::kLiveCount));
    EXPECT_TRUE(Link().CommsOk());
    EXPECT_EQ(Tool().RxLen(), 3 + 2 * reg::kLiveCount + 2);
    EXPECT_EQ(Tool().Reg(reg::kVersion, 2), kSimFirmwareVersion);
    EXPECT_EQ(Tool().Reg(reg::kPacketCount, 2), 2u);  // the info block and this read

    EXPECT_EQ(Tool().results.GoodAnswers(),
              (std::vector<Call>{{reg::kInfoBlock, kFnReadHolding, reg::kInfoCount},
                                 {reg::kLiveBlock, kFnReadHolding, reg::kLiveCount}}));
    EXPECT_EQ(Tool().port.sent.size(), 2u);  // one attempt each
}

TEST_F(LinkOverSimTest, DrivesTheOutputsWithoutTheUnlock) {
    Start();
    ASSERT_TRUE(Tool().Transact(kFnWriteMultiple, reg::kOutputCommand, 1, 0x15));
    EXPECT_TRUE(Link().CommsOk());
    EXPECT_EQ(Tool().RxLen(), 8);
    EXPECT_EQ(Link().ReplyAddress(), kSimAddress);
    EXPECT_EQ(Tool().results.GoodAnswers(),
              (std::vector<Call>{{reg::kOutputCommand, kFnWriteMultiple, 1}}));

    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kLiveBlock, reg::kLiveCount));
    EXPECT_EQ(Tool().Reg(reg::kDigOutState, 2), 0x15u);
}

// The unit refuses a configuration write that does not follow the unlock with an exception
// reply. The write is not repeated: without an unlock of its own it would be refused again.
TEST_F(LinkOverSimTest, RefusedConfigurationWriteIsSentOnceAndLeavesTheLinkDown) {
    Start();
    const uint32_t packetsBefore = UnitPacketCount();
    Tool().results.results.clear();

    ASSERT_TRUE(Tool().Transact(kFnWriteMultiple, reg::kFwdRevTimeout, 1, 2500));
    EXPECT_FALSE(Link().CommsOk());
    EXPECT_FALSE(Link().LastResult().Good());
    EXPECT_EQ(Tool().RxLen(), 0);
    EXPECT_TRUE(Tool().results.GoodAnswers().empty());

    Link().MarkUsable();  // the next poll tick finds the port and tries again
    EXPECT_EQ(UnitPacketCount(), packetsBefore + 1 + 1);  // one attempt, then this read
    EXPECT_EQ(ReadTimeout(), kSimDefaultTimeout);
}

TEST_F(LinkOverSimTest, ConfigurationWriteRightAfterTheUnlockTakesEffect) {
    Start();
    ASSERT_TRUE(Tool().Transact(kFnWriteMultiple, reg::kWriteUnlock, 1, reg::kDefaultWriteUnlockCode));
    EXPECT_TRUE(Link().CommsOk());
    ASSERT_TRUE(Tool().Transact(kFnWriteMultiple, reg::kFwdRevTimeout, 1, 2500));
    EXPECT_TRUE(Link().CommsOk());
    EXPECT_EQ(Tool().RxLen(), 8);
    EXPECT_EQ(ReadTimeout(), 2500u);
    EXPECT_EQ(Tool().port.sent.size(), 3u);  // each answered at the first attempt
}

// At 9600 baud the live block's reply is longer on the line than the 100 ms a byte may be late.
// It comes whole at the first attempt, its bytes gathered in a few waits, not one for each.
TEST_F(LinkOverSimTest, AReplyPacedAtTheLineRateIsTakenWholeInAFewWaits) {
    Start(BaudRate::br9600, {"--baud", "9600", "--pace"});
    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kLiveBlock, reg::kLiveCount));

    const int replyBytes = 3 + 2 * reg::kLiveCount + 2;  // 105 bytes: 109 ms at 9600 baud
    EXPECT_EQ(Tool().Outcome(), LinkOutcome::Good);
    EXPECT_EQ(Tool().RxLen(), replyBytes);
    EXPECT_EQ(Tool().port.sent.size(), 1u);
    EXPECT_LE(Tool().port.waits, replyBytes / 4);
}

// A unit at another line rate hears only noise and never answers.
TEST_F(LinkOverSimTest, AtAnotherBaudRateTheRequestGoesOutThreeTimesAndTheLinkGoesDown) {
    Start(BaudRate::br9600);
    const SteadyTime begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount));
    const Millis took = std::chrono::steady_clock::now() - begin;

    EXPECT_FALSE(Link().CommsOk());
    EXPECT_EQ(Tool().Outcome(), LinkOutcome::NoReply);
    const FrameBuffer& reply = Link().LastResult().reply;
    EXPECT_TRUE(std::all_of(reply.begin(), reply.end(), [](uint8_t b) { return b == 0; }));
    const auto& sent = Tool().port.sent;
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].bytes, kInfoRequest) << "attempt " << i + 1;
        if (i == 0) continue;
        // 100 ms for a first byte, then 50 ms of quiet: loose bounds, this is real time.
        const Millis apart = sent[i].at - sent[i - 1].at;
        EXPECT_GE(apart.count(), 140) << "attempt " << i + 1;
        EXPECT_LE(apart.count(), 300) << "attempt " << i + 1;
    }
    EXPECT_GE(took.count(), 400);
    EXPECT_LE(took.count(), 900);
}

// What one read of the info block comes to when every reply of the unit has the same fault.
struct FaultCase {
    const char* option;
    size_t attempts;
    bool commsOk;
    bool sparesWrites;  // only read replies get the fault

    friend void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.option << " 1"; }
};

class LinkOverFaultySimTest : public LinkOverSimTest,
                              public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LinkOverFaultySimTest, OnlySilenceIsTriedAgainAndNoFaultyReplyIsDecoded) {
    const FaultCase& fault = GetParam();
    // With seed 1 the damage to the first reply leaves its length as sent.
    Start(BaudRate::br57600, {QString(fault.option), "1", "--seed", "1"});
    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount));
    EXPECT_EQ(Link().CommsOk(), fault.commsOk);
    EXPECT_EQ(Tool().port.sent.size(), fault.attempts);
    EXPECT_NE(Tool().Outcome(), LinkOutcome::Good);
    EXPECT_TRUE(Tool().results.GoodAnswers().empty());
    if (!fault.commsOk) return;

    // What is left on the line of a reply that outgrew its frame is drained before the next
    // request goes out, so the reply to that request is read cleanly.
    ASSERT_TRUE(Tool().Transact(kFnWriteMultiple, reg::kOutputCommand, 1, 0x15));
    EXPECT_TRUE(Link().CommsOk());
    EXPECT_EQ(Tool().port.sent.size(), fault.attempts + 1);
    EXPECT_EQ(Tool().results.GoodAnswers().size(), fault.sparesWrites ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryReplyFaulty, LinkOverFaultySimTest,
                         ::testing::Values(FaultCase{"--silence", 3, false, false},
                                           FaultCase{"--short", 3, false, false},
                                           FaultCase{"--exception", 3, false, false},
                                           FaultCase{"--bad-crc", 1, true, false},
                                           FaultCase{"--oversize", 1, true, true}),
                         [](const auto& info) {
                             std::string name = info.param.option;
                             std::erase(name, '-');
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// Against Debian's pymodbus RTU server, which answers with the address of the request.

struct InfoRegister {
    uint16_t number;
    uint16_t value;
};

// The info block as a unit might fill it, one value per register from 1000 on.
constexpr InfoRegister kPeerInfoBlock[] = {
    {1000, 0x0000}, {1001, 0x0101}, {1002, 0x0202}, {1003, 0x0015}, {1004, 0x0040}, {1005, 0x0003},
    {1006, 1500},   {1007, 0x0012}, {1008, 0x3456}, {1009, 0x789A}, {1010, 10008},  {1011, 0xBEEF},
    {1012, 42},     {1013, 0xFFFF}, {1014, 3},      {1015, 1},      {1016, 2},      {1017, 6},
};
static_assert(std::size(kPeerInfoBlock) == reg::kInfoCount);

std::vector<uint16_t> PeerInfoValues() {
    std::vector<uint16_t> values;
    for (const InfoRegister& r : kPeerInfoBlock) values.push_back(r.value);
    return values;
}

class LinkOverPymodbusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = PymodbusPeer::Unavailable(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        peer_.emplace(reg::kInfoBlock, PeerInfoValues());
        tool_.emplace(peer_->ToolEnd(), BaudRate::br57600);
    }

    RealLink& Tool() { return *tool_; }

    std::optional<PymodbusPeer> peer_;
    std::optional<RealLink> tool_;
};

TEST_F(LinkOverPymodbusTest, ReadsTheInfoBlock) {
    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount));
    EXPECT_TRUE(Tool().link.CommsOk());
    EXPECT_EQ(Tool().link.ReplyAddress(), 0);
    EXPECT_EQ(Tool().RxLen(), 3 + 2 * reg::kInfoCount + 2);
    for (const InfoRegister& r : kPeerInfoBlock) {
        EXPECT_EQ(Tool().Reg(r.number), r.value) << "register " << r.number;
    }
    EXPECT_EQ(Tool().results.GoodAnswers(),
              (std::vector<Call>{{reg::kInfoBlock, kFnReadHolding, reg::kInfoCount}}));
}

// Both forms of write, checked by a stack that lays out the registers its own way.
TEST_F(LinkOverPymodbusTest, WritesOneAndTwoRegistersTheWayTheyReadBack) {
    struct Write {
        uint16_t start;
        uint16_t count;
        uint32_t value;
    };
    const Write writes[] = {
        {1003, 1, 0x0000001F},
        {1004, 1, 0x00012345},  // only the low 16 bits travel
        {1008, 2, 0xCAFEF00D},  // high word to the first register
    };
    for (const Write& w : writes) {
        ASSERT_TRUE(Tool().Transact(kFnWriteMultiple, w.start, w.count, w.value));
        EXPECT_TRUE(Tool().link.CommsOk()) << "write at " << w.start;
        EXPECT_EQ(Tool().RxLen(), 8) << "write at " << w.start;
    }

    ASSERT_TRUE(Tool().Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount));
    ASSERT_TRUE(Tool().link.CommsOk());
    EXPECT_EQ(Tool().Reg(1003), 0x001Fu);
    EXPECT_EQ(Tool().Reg(1004), 0x2345u);
    EXPECT_EQ(Tool().Reg(1008), 0xCAFEu);
    EXPECT_EQ(Tool().Reg(1009), 0xF00Du);
    EXPECT_EQ(Tool().Reg(1007), 0x0012u);  // untouched neighbours
    EXPECT_EQ(Tool().Reg(1010), 10008u);
    EXPECT_EQ(Tool().port.sent.size(), 4u);  // every request answered at once
}

}  // namespace
