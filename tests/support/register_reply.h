// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>

#include "modbus/frames.h"

// A read reply as it lies in the link's reply buffer: address, function 3,
// byte count, the registers high byte first, the rest of the buffer zero
// (the CRC is not needed by the decoding).
class RegisterReply {
public:
    RegisterReply(uint16_t blockStart, uint16_t count) : start_(blockStart), count_(count) {
        buffer[0] = 1;
        buffer[1] = kFnReadHolding;
        buffer[2] = static_cast<uint8_t>(2 * count);
    }

    RegisterReply& Set(uint16_t reg, uint16_t value) {
        if (reg < start_ || reg >= start_ + count_) throw std::out_of_range("register not read");
        const size_t at = 3 + 2 * (reg - start_);
        buffer[at] = static_cast<uint8_t>(value >> 8);
        buffer[at + 1] = static_cast<uint8_t>(value);
        return *this;
    }
    // Two registers, high word first.
    RegisterReply& SetPair(uint16_t reg, uint32_t value) {
        Set(reg, static_cast<uint16_t>(value >> 16));
        return Set(reg + 1, static_cast<uint16_t>(value));
    }

    uint16_t start() const { return start_; }
    uint16_t count() const { return count_; }

    FrameBuffer buffer{};

private:
    uint16_t start_;
    uint16_t count_;
};
