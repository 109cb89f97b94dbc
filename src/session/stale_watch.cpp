// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/stale_watch.h"

bool StaleWatch::IsStale(uint32_t nowMs, uint32_t pollPeriodMs) const {
    if (!lastReadMs_) return false;
    // Unsigned difference: correct across the wrap of the tick count.
    return nowMs - *lastReadMs_ >= kPeriodsBeforeStale * pollPeriodMs;
}

uint32_t PollPeriodMs(uint32_t pollIntervalMs, int bitsPerSecond, uint16_t liveRegisters) {
    if (bitsPerSecond <= 0) return pollIntervalMs;
    constexpr uint32_t kRequestBytes = 8;
    constexpr uint32_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
    const uint32_t bytes = kRequestBytes + 5u + 2u * liveRegisters;
    // Rounded up: 113 bytes at 9600 baud -> 1130 bits -> 118 ms.
    const uint32_t lineMs =
        (bytes * kBitsPerByte * 1000u + static_cast<uint32_t>(bitsPerSecond) - 1) /
        static_cast<uint32_t>(bitsPerSecond);
    return pollIntervalMs + lineMs;
}
