// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_bytes.h"

#include <utility>

#include "modbus/frames.h"

// Builds whole frames for tests: ReadReply lays out the header and the registers, high byte first,
// and WithCrc appends the checksum. The length is passed as uint8_t, so a frame must stay within
// 255 bytes before its CRC.
Bytes WithCrc(Bytes frame) {
    const uint16_t crc = ModbusCrc16(frame.data(), static_cast<uint8_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    return frame;
}

Bytes ReadReply(uint8_t unitAddress, std::initializer_list<uint16_t> registers) {
    // The third byte counts bytes, not registers: 18 registers give 36.
    Bytes frame{unitAddress, kFnReadHolding, static_cast<uint8_t>(2 * registers.size())};
    for (uint16_t value : registers) {
        frame.push_back(static_cast<uint8_t>(value >> 8));
        frame.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    return WithCrc(std::move(frame));
}
