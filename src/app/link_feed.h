// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "modbus/transaction.h"
#include "monitor/traffic_log.h"

// What the window learns from one transaction's end for the status line.
// What the reply said of the unit comes through the unit state instead.
struct LinkReport {
    LinkOutcome outcome = LinkOutcome::NoReply;
    uint8_t exceptionCode = 0;
    // How each attempt ended, for the line's statistics.
    std::array<AttemptResult, kMaxAttempts> attempts{};
    uint8_t attemptCount = 0;
    uint32_t endTickMs = 0;            // link clock, when the last frame was seen
};

// The window's one observer of the link. Every frame goes into the traffic
// log at once, on whatever thread the link runs; each transaction's end is
// handed to `onReport` through `toWindow`, which runs a call on the window's
// thread in order with everything else the link hands over.
class LinkFeed final : public LinkObserver {
public:
    using ToWindow = std::function<void(std::function<void()>)>;
    LinkFeed(TrafficLog& log, ToWindow toWindow, std::function<void(const LinkReport&)> onReport);

    void FrameSeen(const LinkFrame& frame) override;
    void TransactionEnded(const TransactionResult& result) override;

private:
    TrafficLog& log_;
    ToWindow toWindow_;
    std::function<void(const LinkReport&)> onReport_;
    // Of the transaction running, touched on the link's thread only.
    uint32_t lastFrameTick_ = 0;
};
