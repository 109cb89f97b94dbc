// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/line_time.h"

namespace {

// Half bits, so that one and a half stop bits count exactly.
int HalfBitsPerCharacter(const LineSettings& settings) {
    // The 1 is the start bit: 8 data bits, no parity and one stop bit give 18 + 2 = 20 half bits.
    int halfBits = 2 * (1 + static_cast<int>(settings.dataBits));
    if (settings.parity != Parity::None) halfBits += 2;
    switch (settings.stopBits) {
        case StopBits::One:
            return halfBits + 2;
        case StopBits::OnePointFive:
            return halfBits + 3;
        case StopBits::Two:
            return halfBits + 4;
    }
    return halfBits + 2;
}

}  // namespace

std::chrono::microseconds LineTime(int bytes, BaudRate rate, const LineSettings& settings) {
    if (bytes <= 0) return std::chrono::microseconds(0);
    // Needs 64 bits: 256 characters of 20 half bits, times 1,000,000, overflow 32. Ten of them at
    // 9600 baud take 10416 microseconds.
    const int64_t halfBits = int64_t{bytes} * HalfBitsPerCharacter(settings);
    return std::chrono::microseconds(halfBits * 1'000'000 / (2 * int64_t{BaudRateValue(rate)}));
}
