// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// Whether the live values on screen have grown old: they have when the live
// block has not been read for three poll periods. A poll period is the pause
// between polls plus the time the live read itself takes on the line, so a
// slow line rate does not make fresh values look stale.
class StaleWatch {
public:
    static constexpr uint32_t kPeriodsBeforeStale = 3;

    // The live block was read and decoded at tick nowMs.
    void LiveBlockRead(uint32_t nowMs) { lastReadMs_ = nowMs; }
    // Never stale before the first read: fields never read stay empty.
    bool IsStale(uint32_t nowMs, uint32_t pollPeriodMs) const;

private:
    std::optional<uint32_t> lastReadMs_;
};

// One poll period: the pause between polls plus the line time of one live
// read (an 8-byte request and its reply of 5 + 2 x registers bytes, 10 bits a
// byte) at the given rate.
uint32_t PollPeriodMs(uint32_t pollIntervalMs, int bitsPerSecond, uint16_t liveRegisters);
