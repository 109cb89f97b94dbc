#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-16 of Modbus RTU (reflected polynomial A001, start FFFF), worked out bit by bit so that
// tests against other Modbus stacks do not lean on the tool's own CRC.
inline uint16_t Crc16ForTests(const uint8_t* data, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The CRC travels low byte first.
inline void AppendCrcForTests(std::vector<uint8_t>& frame) {
    const uint16_t crc = Crc16ForTests(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}
