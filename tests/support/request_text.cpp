// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/request_text.h"

#include "modbus/frames.h"

namespace {

uint16_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    // High byte first, as Modbus sends registers: 0x04 0x4C gives 1100. at() throws
    // std::out_of_range past the end.
    return static_cast<uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

}  // namespace

std::string DescribeRequest(uint8_t functionCode, uint16_t start, uint16_t count, uint32_t value) {
    if (functionCode == kFnWriteMultiple)
        return "write " + std::to_string(value) + " to " + std::to_string(start);
    return "read " + std::to_string(start) + "x" + std::to_string(count);
}

std::string DescribeRequest(const std::vector<uint8_t>& bytes) {
    // Eight bytes make a whole read request: address, function, two for the start, two for the
    // count, two for the CRC.
    if (bytes.size() < 8) return "short frame";
    const bool write = bytes[1] == kFnWriteMultiple;
    return DescribeRequest(bytes[1], WordAt(bytes, 2), WordAt(bytes, 4),
                           write ? WordAt(bytes, 7) : 0);
}
