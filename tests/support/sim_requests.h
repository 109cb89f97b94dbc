// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "modbus/frames.h"
#include "support/frame_bytes.h"

// Request and reply frames as bytes, for tests that talk to the simulated unit.
namespace sim_frames {

using ::Bytes;
using ::WithCrc;

inline Bytes ReadRequest(uint8_t address, uint16_t start, uint16_t count) {
    return WithCrc({address, 3, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

inline Bytes WriteRequest(uint8_t address, uint16_t start, uint16_t value) {
    return WithCrc({address, 16, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), 0,
                    1, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

inline bool CrcHolds(const Bytes& frame) {
    return frame.size() <= 255 &&
           ModbusCrc16(frame.data(), static_cast<uint8_t>(frame.size())) == 0;
}

}  // namespace sim_frames
