// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "platform/clock.h"

// A clock for tests: its tick count moves only when the code under test
// sleeps, so waits are exact and take no real time. The start tick can be set
// close to a wrap of the tick count.
class FakeClock final : public Clock {
public:
    // Sleep after which the clock gives up: a wait that never ends fails the
    // test instead of hanging it. Counted from construction or the last
    // RestartRunawayWatch().
    static constexpr uint64_t kRunawayMs = 60ull * 60 * 1000;

    explicit FakeClock(uint32_t startTick = 0) : now_(startTick) {}

    uint32_t TickCount() override { return now_; }
    void Sleep(uint32_t ms) override;

    // Time passing without the code under test sleeping.
    void Advance(uint32_t ms) { now_ += ms; }

    uint32_t Now() const { return now_; }
    // Milliseconds slept since construction, unaffected by the tick wrap.
    uint64_t SleptMs() const { return slept_; }

    // A long run of many bounded waits (a soak) watches each one on its own.
    void RestartRunawayWatch() { watched_ = 0; }

private:
    uint32_t now_;
    uint64_t slept_ = 0;
    uint64_t watched_ = 0;
};
