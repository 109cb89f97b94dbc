// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A request in the words the tests compare: "read 1100x50" for a read of 50
// registers from 1100, "write 5 to 1003" for a write of the value 5.
std::string DescribeRequest(uint8_t functionCode, uint16_t start, uint16_t count, uint32_t value);
// The same, read from the bytes of a request frame (a write shows its first
// register's value); "short frame" when there are not enough bytes.
std::string DescribeRequest(const std::vector<uint8_t>& bytes);
