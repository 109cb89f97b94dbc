// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <thread>

#include "modbus/com_port.h"
#include "support/pymodbus_peer.h"
#include "support/sim_requests.h"

// The real port, with no event loop running, against an independent Modbus RTU slave.

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kInfoBlockStart = 1000;
constexpr uint16_t kInfoBlockCount = 18;

std::vector<uint16_t> InfoBlockValues() {
    std::vector<uint16_t> values;
    for (uint16_t i = 0; i < kInfoBlockCount; ++i) values.push_back(0x1230 + i * 0x0101);
    return values;
}

// The reply as it came in, byte by byte, until `length` bytes or two seconds.
Bytes CollectReply(ComPort& port, size_t length) {
    Bytes reply;
    const QDeadlineTimer deadline(2000);
    while (reply.size() < length && !deadline.hasExpired()) {
        if (port.InputCount() > 0) {
            reply.push_back(port.ReadByte());
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return reply;
}

}  // namespace

TEST(PymodbusPeer, AnswersAReadOfTheInfoBlockAtEachAddress) {
    if (const std::string missing = PymodbusPeer::Unavailable(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    PymodbusPeer peer(kInfoBlockStart, InfoBlockValues());
    ComPort port;
    port.SetPort(peer.ToolEnd());
    port.SetBaudRate(BaudRate::br57600);
    port.Open();

    // 0 is what the tool sends; pymodbus echoes the request's address.
    for (const uint8_t address : {uint8_t{1}, uint8_t{0}}) {
        const Bytes request = sim_frames::ReadRequest(address, kInfoBlockStart, kInfoBlockCount);
        port.Write(request.data(), static_cast<int>(request.size()));

        const size_t length = 3 + 2 * kInfoBlockCount + 2;
        const Bytes reply = CollectReply(port, length);
        ASSERT_EQ(reply.size(), length) << "address " << int(address);
        EXPECT_EQ(reply[0], address);
        EXPECT_EQ(reply[1], 3);
        EXPECT_EQ(reply[2], 2 * kInfoBlockCount);
        for (uint16_t i = 0; i < kInfoBlockCount; ++i) {
            const uint16_t value = static_cast<uint16_t>(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]);
            EXPECT_EQ(value, InfoBlockValues()[i]) << "register " << kInfoBlockStart + i;
        }
        // The peer's CRC, checked by ours.
        EXPECT_TRUE(sim_frames::CrcHolds(reply)) << "address " << int(address);
        EXPECT_EQ(port.InputCount(), 0);
    }
}
