// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "modbus/transaction.h"

// How many of something ended each way.
struct OutcomeCounts {
    uint64_t good = 0;
    uint64_t noReply = 0;
    uint64_t damaged = 0;
    uint64_t exception = 0;

    void Add(LinkOutcome outcome);
    friend bool operator==(const OutcomeCounts&, const OutcomeCounts&) = default;
};

// The line's statistics a technician judges the line by: requests and
// attempts, how each ended (a retry that then succeeds leaves its failed
// attempts counted), and the share of attempts in the last minute that got no
// reply or a damaged one. An exception reply is the unit's answer, not a fault
// of the line: it is counted but is no line error. Times are the link clock's
// tick count.
class LineStats {
public:
    static constexpr uint32_t RateWindowMs = 60'000;

    // One transaction ended at endTickMs; `attempts` says how each of its
    // attempts ended (none when the link sent nothing).
    void TransactionEnded(LinkOutcome outcome, std::span<const AttemptResult> attempts,
                          uint32_t endTickMs);
    // Everything counted so far, the last minute's rate with it.
    void Reset();

    uint64_t Requests() const { return requests_; }
    uint64_t Attempts() const { return attempts_; }
    const OutcomeCounts& PerRequest() const { return perRequest_; }
    const OutcomeCounts& PerAttempt() const { return perAttempt_; }

    struct Rate {
        uint64_t attempts = 0;
        uint64_t lineErrors = 0;  // no reply or a damaged reply
        double Share() const { return attempts == 0 ? 0.0 : double(lineErrors) / attempts; }
    };
    // The attempts of transactions that ended less than a minute before
    // nowTickMs, and how many of them were line errors.
    Rate LastMinute(uint32_t nowTickMs) const;

    // "requests 120  attempts 126  errors 4.8 % last min": short, for
    // the status line.
    std::string Text(uint32_t nowTickMs) const;
    // Every count per attempt and per request, and the last minute's rate.
    std::string DetailText(uint32_t nowTickMs) const;

private:
    struct Ended {
        uint32_t tickMs;
        uint8_t attempts;
        uint8_t lineErrors;
    };
    void DropOlderThanAMinute(uint32_t nowTickMs);

    uint64_t requests_ = 0;
    uint64_t attempts_ = 0;
    OutcomeCounts perRequest_;
    OutcomeCounts perAttempt_;
    std::deque<Ended> lastMinute_;  // oldest first
};
