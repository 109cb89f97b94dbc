// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_clock.h"

#include <stdexcept>

void FakeClock::Sleep(uint32_t ms) {
    now_ += ms;  // wraps at 2^32 like the system's tick count
    slept_ += ms;
    watched_ += ms;
    if (watched_ > kRunawayMs) throw std::runtime_error("FakeClock: a wait never ended");
}
