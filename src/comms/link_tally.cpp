// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/link_tally.h"

#include <numeric>

namespace {

// Tick counts wrap: an age is the difference of two, taken modulo 2^32 as a signed number, so a
// time a little ahead of nowMs is young, not ancient.
void ForgetOlderReplies(std::deque<ReplyTiming>& replies, uint32_t nowMs) {
    while (!replies.empty() && static_cast<int32_t>(nowMs - replies.front().lastByteMs) >
                                   static_cast<int32_t>(LinkTally::kWindowMs))
        replies.pop_front();
}

}  // namespace

uint32_t LinkTallies::DamagedCount() const {
    return std::accumulate(damaged.begin(), damaged.end(), 0u);
}

void LinkTally::FrameSeen(const LinkFrame& frame) {
    const std::lock_guard lock(mutex_);
    switch (frame.kind) {
        case FrameKind::Request:
            ++tallies_.requests;
            lastRequestMs_ = frame.tickMs;
            tallies_.strayBytes += frame.strayBytes;
            if (frame.strayBytes > 0) ++tallies_.requestsAfterStray;
            if (frame.replyTimeoutMs > 0) tallies_.replyTimeoutMs = frame.replyTimeoutMs;
            break;
        case FrameKind::Reply:
            ++tallies_.goodReplies;
            NoteReply(frame);
            break;
        case FrameKind::DamagedReply:
            ++tallies_.damaged.at(static_cast<size_t>(frame.damage));
            break;
        case FrameKind::ExceptionReply:
            // No timing: the link knows an exception reply only once no byte has followed it
            // for 100 ms.
            ++tallies_.exceptions[frame.exceptionCode];
            break;
        case FrameKind::EchoSkipped:
            ++tallies_.echoes;
            break;
        case FrameKind::NoReply:
            ++tallies_.noReplies;
            break;
        case FrameKind::LateReply:
            ++tallies_.lateReplies;
            break;
        case FrameKind::SilentAttempt:
        case FrameKind::NotSent:
            break;
    }
    ForgetOlderReplies(tallies_.replies, frame.tickMs);
}

// A reply's timing counts from its request: the last one sent before it.
void LinkTally::NoteReply(const LinkFrame& frame) {
    tallies_.replies.push_back({lastRequestMs_, frame.firstByteTickMs, frame.tickMs,
                                frame.longestGapMs, static_cast<uint16_t>(frame.bytes.size())});
}

LinkTallies LinkTally::Take(uint32_t nowMs) const {
    const std::lock_guard lock(mutex_);
    LinkTallies copy = tallies_;
    ForgetOlderReplies(copy.replies, nowMs);
    return copy;
}

void LinkTally::Reset() {
    const std::lock_guard lock(mutex_);
    tallies_ = {};
}
