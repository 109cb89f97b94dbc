#pragma once

#include <cstdint>

#include "platform/clock.h"

// A clock that moves only when a test advances it or something sleeps on it,
// so waits measured on it are exact and take no real time.
class SimFakeClock final : public Clock {
public:
    explicit SimFakeClock(uint32_t startMs = 0) : nowMs_(startMs) {}
    uint32_t TickCount() override { return nowMs_; }
    void Sleep(uint32_t ms) override { nowMs_ += ms; }
    void Advance(uint32_t ms) { nowMs_ += ms; }

private:
    uint32_t nowMs_;
};
