// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The time base of every wait of the link: a millisecond tick count and a
// sleep. Tests hand the link a clock that advances when it sleeps, so waits of
// hundreds of milliseconds run in microseconds and can be checked exactly.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TickCount() = 0;  // milliseconds, wraps at 2^32
    virtual void Sleep(uint32_t ms) = 0;
};

// Monotonic milliseconds of the machine, and a real sleep.
class SystemClock final : public Clock {
public:
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
};
