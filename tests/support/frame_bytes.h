// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The frame followed by its CRC in wire order.
Bytes WithCrc(Bytes frame);

// A unit's reply to a read of holding registers, CRC included.
Bytes ReadReply(uint8_t unitAddress, std::initializer_list<uint16_t> registers);

// Frames of address 0 that several tests send or answer with: the read of the
// info block (18 registers from 1000), a reply to it holding 1 to 18, and the
// reply to a write of one register at 1003.
inline const Bytes kInfoRead = {0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66};
inline const Bytes kInfoReply =
    ReadReply(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
inline const Bytes kWriteReply = WithCrc({0x00, 0x10, 0x03, 0xEB, 0x00, 0x01});
