// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/line_stats.h"

#include <cstdio>

#include "unit/outcome_words.h"

namespace {

// Keeps two running tallies of how transactions ended, one per request and one per attempt, and a
// queue of recent transactions for the last minute's error rate. TransactionEnded feeds all three
// and is the one place where old queue entries are removed. The text methods get their rate
// through LastMinute, which filters by the caller's tick without changing the queue.
bool IsLineError(LinkOutcome outcome) {
    return outcome == LinkOutcome::NoReply || outcome == LinkOutcome::Damaged;
}

std::string CountsText(const OutcomeCounts& counts) {
    return OutcomeWord(LinkOutcome::Good) + " " + std::to_string(counts.good) + "  " +
           OutcomeWord(LinkOutcome::NoReply) + " " + std::to_string(counts.noReply) + "  " +
           OutcomeWord(LinkOutcome::Damaged) + " " + std::to_string(counts.damaged) + "  " +
           "exception " + std::to_string(counts.exception);
}

std::string PercentText(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100.0);
    return text;
}

}  // namespace

void OutcomeCounts::Add(LinkOutcome outcome) {
    switch (outcome) {
        case LinkOutcome::Good:
            ++good;
            break;
        case LinkOutcome::NoReply:
            ++noReply;
            break;
        case LinkOutcome::Damaged:
            ++damaged;
            break;
        case LinkOutcome::Exception:
            ++exception;
            break;
    }
}

// A request that gets no reply and then succeeds on its retry adds one good to perRequest_, but
// one noReply and one good to perAttempt_, and enters the queue as 1 line error in 2 attempts.
void LineStats::TransactionEnded(LinkOutcome outcome, std::span<const AttemptResult> attempts,
                                 uint32_t endTickMs) {
    ++requests_;
    perRequest_.Add(outcome);
    Ended ended{endTickMs, 0, 0};
    for (const AttemptResult& attempt : attempts) {
        ++attempts_;
        perAttempt_.Add(attempt.outcome);
        ++ended.attempts;
        if (IsLineError(attempt.outcome)) ++ended.lineErrors;
    }
    DropOlderThanAMinute(endTickMs);
    // A transaction that sent nothing still counts as a request, but has no attempts to add to the
    // rate.
    if (ended.attempts > 0) lastMinute_.push_back(ended);
}

void LineStats::Reset() {
    *this = LineStats{};
}

// The tick count wraps; the difference of two ticks does not, within 49 days.
void LineStats::DropOlderThanAMinute(uint32_t nowTickMs) {
    // Unsigned subtraction carries the age across the wrap: tick 4294966796 seen at tick 500 is
    // 1000 ms old and stays. An entry exactly 60000 ms old goes.
    while (!lastMinute_.empty() && nowTickMs - lastMinute_.front().tickMs >= RateWindowMs)
        lastMinute_.pop_front();
}

LineStats::Rate LineStats::LastMinute(uint32_t nowTickMs) const {
    Rate rate;
    for (const Ended& ended : lastMinute_) {
        // On a quiet line nothing trims the queue, so expired entries must be skipped here or old
        // errors would still show.
        if (nowTickMs - ended.tickMs >= RateWindowMs) continue;
        rate.attempts += ended.attempts;
        rate.lineErrors += ended.lineErrors;
    }
    return rate;
}

std::string LineStats::Text(uint32_t nowTickMs) const {
    const Rate rate = LastMinute(nowTickMs);
    // The dash sets a minute without attempts apart from a minute without errors, which reads 0.0
    // %.
    return "requests " + std::to_string(requests_) + "  attempts " + std::to_string(attempts_) +
           "  errors " + (rate.attempts == 0 ? std::string("-") : PercentText(rate.Share())) +
           " last min";
}

std::string LineStats::DetailText(uint32_t nowTickMs) const {
    const Rate rate = LastMinute(nowTickMs);
    std::string text = "Per attempt: " + CountsText(perAttempt_) + "\nPer request: " +
                       CountsText(perRequest_) + "\nLine errors (no reply or damaged) in the "
                                                 "last minute: ";
    if (rate.attempts == 0) return text + "no attempts";
    return text + std::to_string(rate.lineErrors) + " of " + std::to_string(rate.attempts) +
           " attempts (" + PercentText(rate.Share()) + ")";
}
