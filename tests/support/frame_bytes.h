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
