// SPDX-License-Identifier: GPL-3.0-or-later
// Line noise that runs into a reply: the frame the link then collects is not
// the unit's, and must not be decoded even when its CRC holds by chance.
#include <gtest/gtest.h>

#include <optional>

#include "modbus/link.h"
#include "support/fake_clock.h"
#include "support/frame_bytes.h"
#include "support/scripted_port.h"

namespace {

// Two noise bytes that, with the first six bytes of the reply, make an
// 8-byte frame whose CRC holds. The CRC of a frame of fixed length runs
// through every value as its first two bytes do, so exactly one pair works;
// a second byte of 3 would frame the bytes as a read reply instead.
std::optional<Bytes> NoiseThatPassesTheCrc(const Bytes& reply) {
    for (unsigned noise = 0; noise < 0x10000; ++noise) {
        Bytes frame{static_cast<uint8_t>(noise >> 8), static_cast<uint8_t>(noise)};
        frame.insert(frame.end(), reply.begin(), reply.begin() + 6);
        if (frame[1] != kFnReadHolding && ModbusCrc16(frame.data(), 8) == 0) {
            return Bytes(frame.begin(), frame.begin() + 2);
        }
    }
    return std::nullopt;
}

TEST(LinkNoiseTest, NoiseAheadOfAReplyIsNotDecodedEvenWhenItsCrcHolds) {
    const Bytes reply = ReadReply(1, {0x0000, 0x2779, 0x0000, 0x0004, 0x0000, 0x0002});
    const std::optional<Bytes> noise = NoiseThatPassesTheCrc(reply);
    ASSERT_TRUE(noise.has_value());
    Bytes line = *noise;
    line.insert(line.end(), reply.begin(), reply.end());

    FakeClock clock;
    ScriptedPort port(clock);
    port.Open();
    port.ReplyToWrite(0, 2, line);
    ModbusLink link(port, clock);
    link.MarkUsable();
    link.ModbusTransact(kFnReadHolding, 1100, 6, 0);

    EXPECT_EQ(link.LastResult().outcome, LinkOutcome::Damaged);
    EXPECT_TRUE(link.CommsOk());          // a damaged reply: the unit answers
    EXPECT_EQ(port.Writes().size(), 1u);  // and it is not repeated
}

}  // namespace
