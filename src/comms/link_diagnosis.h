// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "comms/link_tally.h"
#include "modbus/serial_port.h"

// The middle and the 95th percentile of a set of times, in milliseconds.
struct Spread {
    uint32_t median = 0;
    uint32_t p95 = 0;

    friend bool operator==(const Spread&, const Spread&) = default;
};

// The replies of the last minute: how long after its request each one's first
// byte came and when it was whole, and the longest wait between two of its
// bytes.
struct ReplyTimingSummary {
    size_t replies = 0;
    Spread firstByte;
    Spread lastByte;
    Spread longestGap;
    uint16_t typicalLength = 0;  // the median reply's length in bytes
};

// Nothing without a reply to measure.
std::optional<ReplyTimingSummary> SummariseTiming(const std::deque<ReplyTiming>& replies);

// A cause the view names, in words, and what to do about it.
struct LikelyCause {
    std::string cause;
    std::string fix;
};

// The causes the port's facts and the tallies point to, the weightiest first.
std::vector<LikelyCause> LikelyCauses(const PortFacts& port, const LinkTallies& tallies);

// "16 ms", as the view and the causes write a time.
std::string Milliseconds(uint32_t ms);

// The udev rule that sets the adapter's latency timer to 1 ms each time it is plugged in.
std::string LatencyUdevRule(const AdapterFacts& adapter);

// Said once, when the driver refused low latency on an adapter with a latency
// timer; otherwise nothing.
class LowLatencyNotice {
public:
    std::optional<std::string> Take(const PortFacts& port);

private:
    bool said_ = false;
};
