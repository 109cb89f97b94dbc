#pragma once

#include <cstdint>

#include "platform/clock.h"

// A clock for tests: its tick count moves only when the code under test
// sleeps, so waits are exact and take no real time. The start tick can be set
// close to a wrap of the tick count.
class FakeClock final : public Clock {
public:
    // Total sleep after which the clock gives up: a wait that never ends
    // fails the test instead of hanging it.
    static constexpr uint64_t kRunawayMs = 60ull * 60 * 1000;

    explicit FakeClock(uint32_t startTick = 0) : now_(startTick) {}

    uint32_t TickCount() override { return now_; }
    void Sleep(uint32_t ms) override;

    // Time passing without the code under test sleeping.
    void Advance(uint32_t ms) { now_ += ms; }

    uint32_t Now() const { return now_; }
    // Milliseconds slept since construction, unaffected by the tick wrap.
    uint64_t SleptMs() const { return slept_; }

private:
    uint32_t now_;
    uint64_t slept_ = 0;
};
