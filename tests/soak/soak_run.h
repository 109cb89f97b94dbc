// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A long run of the poll cycle over the real link against the simulated unit,
// on a fake clock and an unpaced line, with faults switched on and off at
// random: it counts what the link made of every reply the unit sent.
struct SoakOptions {
    uint64_t transactions = 200'000;
    std::chrono::seconds wallLimit{0};  // 0: no limit but the count
    uint32_t seed = 1;
};

struct SoakFigures {
    uint64_t transactions = 0;
    uint64_t repliesSent = 0;       // every reply the unit put on the line
    uint64_t repliesAltered = 0;    // damaged, cut short, oversized or led by garbage
    uint64_t repliesLate = 0;       // a pause of the per-byte time-out or more inside
    uint64_t exceptionReplies = 0;  // true frames that are not the answer
    uint64_t goodRepliesDue = 0;    // whole, unaltered, in time, on a clear line
    uint64_t goodDecoded = 0;       // decodes of a reply the unit sent as it stands
    uint64_t badDecoded = 0;        // decodes of anything else
    uint64_t goodLost = 0;          // a reply due to be decoded that was not
    uint64_t hangs = 0;             // a transaction beyond its time bound, or a wait without end
    uint64_t portErrors = 0;        // exceptions out of the link (none expected)
    uint64_t longestTransactionMs = 0;
    uint64_t fakeMs = 0;  // time that passed on the fake clock
    double wallSeconds = 0;

    bool Clean() const { return badDecoded == 0 && goodLost == 0 && hangs == 0 && portErrors == 0; }
};

SoakFigures RunSoak(const SoakOptions& options);

std::string SoakReport(const SoakFigures& figures);
