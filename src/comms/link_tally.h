// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "modbus/link.h"
#include "modbus/transaction.h"

// How the answer to one request came, on the link clock.
struct ReplyTiming {
    uint32_t sentMs = 0;        // the request had gone to the driver
    uint32_t firstByteMs = 0;   // its first byte had been read
    uint32_t lastByteMs = 0;    // the reply was whole
    uint16_t longestGapMs = 0;  // the longest wait between two of its bytes
    uint16_t length = 0;        // bytes in the reply
};

// What the link view counts: the good replies of the last minute with their timing,
// and since the start (or the last Reset) what came besides good replies.
struct LinkTallies {
    std::deque<ReplyTiming> replies;  // oldest first, none older than a minute
    uint32_t requests = 0;
    uint32_t goodReplies = 0;
    uint32_t noReplies = 0;   // transactions that ended with no reply
    uint32_t lateReplies = 0;  // answers to the request before, come after it timed out
    uint32_t echoes = 0;      // requests the adapter handed back
    uint32_t strayBytes = 0;  // bytes found waiting before a request went
    uint32_t requestsAfterStray = 0;
    // The wait for a reply's first byte, as the latest request had it.
    uint32_t replyTimeoutMs = ModbusLink::DefaultReplyTimeoutMs;
    std::array<uint32_t, kDamageReasonCount> damaged{};  // by DamageReason
    std::map<uint8_t, uint32_t> exceptions;              // by exception code

    uint32_t DamagedCount() const;
};

// The link observer behind View > Link. Frames come on the link's thread, the
// view takes a copy on the window's; each frame costs a few counts and, for a
// reply, one entry of the last minute's timing.
class LinkTally final : public LinkObserver {
public:
    static constexpr uint32_t kWindowMs = 60'000;

    void FrameSeen(const LinkFrame& frame) override;
    // The tallies, with the replies of the last minute before nowMs.
    LinkTallies Take(uint32_t nowMs) const;
    void Reset();

private:
    void NoteReply(const LinkFrame& frame);

    mutable std::mutex mutex_;
    LinkTallies tallies_;
    uint32_t lastRequestMs_ = 0;
};
