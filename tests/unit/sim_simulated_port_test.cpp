// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/sim_requests.h"
#include "unit/register_map.h"

namespace {

using namespace sim_frames;

// Tests SimulatedPort, which puts a simulated unit behind the interface of a serial port. Write
// hands a request through the slave to the unit, and the reply bytes become readable as the fake
// clock moves, so nothing really waits. Whether the unit hears a request depends on the port's
// rate and framing matching its own. The fixture opens the port at the unit's 57600 baud; Send,
// ReadAll and MsUntil then write a request, drain what has arrived and measure how long bytes
// take.
const Bytes kUnlock = WriteRequest(0, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode);
const Bytes kBaudCode3 = WriteRequest(0, reg::kBaud422, 3);  // 9600

class SimPortTest : public ::testing::Test {
protected:
    // The clock starts at 1000 rather than 0, so a tick taken from the clock can be told from time
    // counted since the port began. The port is set to 57600 before opening because the unit
    // listens at that rate by default.
    SimPortTest() : clock_(1000), slave_(unit_), port_(slave_, clock_) {
        port_.SetBaudRate(BaudRate::br57600);
        port_.Open();
    }

    void Send(const Bytes& request) {
        port_.Write(request.data(), static_cast<int>(request.size()));
    }

    Bytes ReadAll() {
        Bytes got;
        while (port_.InputCount() > 0) got.push_back(port_.ReadByte());
        return got;
    }

    // Sleeps 1 ms at a time until `count` bytes wait; returns the ms it took.
    uint32_t MsUntil(int count, uint32_t limitMs = 1000) {
        // The loop gives up after limitMs, so tests that expect silence look for a result of 1000.
        // The difference is unsigned and stays right if the tick count wraps.
        const uint32_t start = clock_.TickCount();
        while (port_.InputCount() < count && clock_.TickCount() - start < limitMs) clock_.Sleep(1);
        return clock_.TickCount() - start;
    }

    FakeClock clock_;
    UnitModel unit_;
    RtuSlave slave_;
    SimulatedPort port_;
};

TEST_F(SimPortTest, ReplyBytesArriveAtTheLineRate) {
    // Unit and port are both set to 9600, since a mismatch would bring silence. They share the
    // fixture's clock but not its unit.
    UnitConfig slow;
    slow.baudRate = 9600;
    UnitModel unit(slow);
    RtuSlave slave(unit);
    SimulatedPort port(slave, clock_);
    port.SetBaudRate(BaudRate::br9600);
    port.Open();
    port.Write(kInfoRead.data(), 8);
    // 9600 baud, 10 bits a byte: 1.0417 ms a byte; the 8 request bytes go
    // first, so reply byte n is complete at (8 + n) * 1.0417 ms.
    struct Point {
        uint32_t ms;
        int bytes;
    };
    // At 9 ms, 8.6 bytes have passed and the first reply byte is incomplete; at 10 ms it is there.
    // At 20 ms, 19 bytes have passed, less 8 for the request, which leaves 11. The times must
    // ascend, because the step to the next one is an unsigned difference.
    const Point points[] = {{0, 0}, {9, 0}, {10, 1}, {20, 11}, {51, 40}, {52, 41}, {500, 41}};
    uint32_t elapsed = 0;
    for (const auto& p : points) {
        clock_.Advance(p.ms - elapsed);
        elapsed = p.ms;
        EXPECT_EQ(port.InputCount(), p.bytes) << p.ms << " ms";
    }
}

TEST_F(SimPortTest, AnEchoingLineHandsTheRequestBackBeforeTheReply) {
    slave_.Faults().echo = true;
    port_.SetPaced(false);
    Send(kInfoRead);
    const Bytes got = ReadAll();
    ASSERT_EQ(got.size(), 8u + 41u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), kInfoRead);
    EXPECT_TRUE(CrcHolds(Bytes(got.begin() + 8, got.end())));

    // With no unit listening at this rate the echo still comes.
    port_.SetBaudRate(BaudRate::br9600);
    Send(kInfoRead);
    EXPECT_EQ(ReadAll(), kInfoRead);
}

TEST_F(SimPortTest, UnpacedRepliesAreThereAtOnce) {
    port_.SetPaced(false);
    Send(kInfoRead);
    EXPECT_EQ(port_.InputCount(), 41);
    const Bytes reply = ReadAll();
    EXPECT_EQ(reply[0], 1);
    EXPECT_TRUE(CrcHolds(reply));
}

TEST_F(SimPortTest, AGapFaultHoldsBackTheLastByte) {
    slave_.Faults().gap = 1;
    port_.SetPaced(false);
    Send(kInfoRead);
    EXPECT_EQ(port_.InputCount(), 40);
    // Turning pacing off removes the byte times but not the pause of the fault, so the last byte
    // still comes 150 ms later.
    EXPECT_EQ(MsUntil(41), 150u);
}

TEST_F(SimPortTest, SilentWhileThePortRunsAtAnotherRateOrFraming) {
    port_.SetPaced(false);
    port_.SetBaudRate(BaudRate::br19200);
    Send(kInfoRead);
    EXPECT_EQ(MsUntil(1), 1000u);

    port_.SetBaudRate(BaudRate::br57600);
    LineSettings evenParity;
    evenParity.parity = Parity::Even;
    port_.SetLineSettings(evenParity);
    Send(kInfoRead);
    EXPECT_EQ(MsUntil(1), 1000u);

    // Default line settings undo the parity change. With rate and framing both matching again the
    // unit answers, which shows that the silence came from the settings.
    port_.SetLineSettings(LineSettings{});
    Send(kInfoRead);
    EXPECT_EQ(port_.InputCount(), 41);
}

TEST_F(SimPortTest, RecordsEveryRequestWithItsTimeAlsoUnheardOnes) {
    Send(kInfoRead);
    clock_.Advance(150);
    // The unit stays at 57600 and does not hear the next request, but the port records what was
    // written whether or not it was heard.
    port_.SetBaudRate(BaudRate::br9600);
    Send(kUnlock);
    ASSERT_EQ(port_.Requests().size(), 2u);
    EXPECT_EQ(port_.Requests()[0].tickMs, 1000u);
    EXPECT_EQ(port_.Requests()[0].bytes, kInfoRead);
    EXPECT_EQ(port_.Requests()[1].tickMs, 1150u);
    EXPECT_EQ(port_.Requests()[1].bytes, kUnlock);
    port_.ClearRequests();
    EXPECT_TRUE(port_.Requests().empty());
}

TEST_F(SimPortTest, TheUnitMovesToANewRateAfterItsReply) {
    Send(kUnlock);
    // Waits for the full unlock reply before the next request, so that the 8 bytes counted later
    // belong to the rate change alone.
    MsUntil(8);
    ReadAll();
    Send(kBaudCode3);
    // The reply to the rate change still comes at 57600.
    EXPECT_LT(MsUntil(8), 10u);
    EXPECT_EQ(ReadAll().size(), 8u);
    Send(kInfoRead);
    EXPECT_EQ(MsUntil(1), 1000u);
    port_.SetBaudRate(BaudRate::br9600);
    Send(kInfoRead);
    // 8 + 41 = 49 bytes at 1.0417 ms are complete after 51.04 ms, which the 1 ms steps of MsUntil
    // show as 52.
    EXPECT_EQ(MsUntil(41), 52u);
}

TEST_F(SimPortTest, TheUnitsTimeFollowsTheClock) {
    clock_.Advance(2500);
    port_.SetPaced(false);
    Send(ReadRequest(0, reg::kTick, 2));
    const Bytes reply = ReadAll();
    ASSERT_EQ(reply.size(), 9u);
    // The tick is a 32-bit value, high register first. It reads 2500 and not 3500, so the unit's
    // time does not include the clock's starting value.
    EXPECT_EQ(reply[3] << 24 | reply[4] << 16 | reply[5] << 8 | reply[6], 2500);
}

TEST_F(SimPortTest, ClosingDropsWaitingInputAndAClosedPortCannotBeUsed) {
    port_.SetPaced(false);
    Send(kInfoRead);
    port_.Close();
    EXPECT_FALSE(port_.Connected());
    EXPECT_THROW(port_.InputCount(), PortError);
    EXPECT_THROW(Send(kInfoRead), PortError);
    port_.Close();  // closing a closed port does nothing
    port_.Open();
    EXPECT_TRUE(port_.Connected());
    // The 41 bytes that were waiting before Close must not turn up after reopening, where they
    // could pass for the answer to a new request.
    EXPECT_EQ(port_.InputCount(), 0);
}

TEST_F(SimPortTest, OpensOnlyUnderItsDeviceName) {
    port_.Close();
    port_.SetPort("/dev/ttyUSB7");
    try {
        port_.Open();
        // Reached only if Open does not throw; without it the test would pass even when no error
        // came.
        FAIL() << "opened a port that is not there";
    } catch (const PortError& e) {
        EXPECT_STREQ(e.what(), "Unable to open port /dev/ttyUSB7: No such file or directory");
    }
    EXPECT_FALSE(port_.Connected());
    port_.SetPort("/dev/ttySIM0");
    EXPECT_NO_THROW(port_.Open());
}

TEST_F(SimPortTest, APulledCableFailsEveryOperationButClose) {
    port_.PullCable();
    EXPECT_TRUE(port_.Connected());  // nothing has noticed yet
    try {
        port_.InputCount();
        FAIL() << "no error from a pulled cable";
    } catch (const PortError& e) {
        EXPECT_STREQ(e.what(), "Error reading from port /dev/ttySIM0: Input/output error");
    }
    EXPECT_THROW(port_.ReadByte(), PortError);
    EXPECT_THROW(Send(kInfoRead), PortError);
    // Close must work without the cable, as it is the caller's way to release the port before
    // trying again. Open then fails until the cable is back.
    port_.Close();
    EXPECT_THROW(port_.Open(), PortError);
    port_.PlugCable();
    port_.Open();
    Send(kInfoRead);
    EXPECT_EQ(MsUntil(41), 9u);  // (8 + 41) bytes at 57600: 8.5 ms
}

TEST_F(SimPortTest, ReadingWithNothingWaitingIsAMistakeOfTheCaller) {
    // Running out of bytes raises std::logic_error, not the PortError expected for a broken line.
    // Callers have to ask InputCount first.
    EXPECT_THROW(port_.ReadByte(), std::logic_error);
}

}  // namespace
