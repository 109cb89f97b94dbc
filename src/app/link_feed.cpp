// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/link_feed.h"

LinkFeed::LinkFeed(TrafficLog& log, ToWindow toWindow,
                   std::function<void(const LinkReport&)> onReport)
    : log_(log), toWindow_(std::move(toWindow)), onReport_(std::move(onReport)) {}

void LinkFeed::FrameSeen(const LinkFrame& frame) {
    log_.Add(frame);
    // Each frame overwrites this tick, so the report made in TransactionEnded carries that of the
    // newest frame, or 0 before the first.
    lastFrameTick_ = frame.tickMs;
}

void LinkFeed::TransactionEnded(const TransactionResult& result) {
    LinkReport report{.outcome = result.outcome,
                      .exceptionCode = result.exceptionCode,
                      .attempts = result.attempts,
                      .attemptCount = result.attemptCount,
                      .endTickMs = lastFrameTick_};
    // Callback and report are captured by value: the call may run after this method has returned,
    // when lastFrameTick_ may already belong to a later frame.
    toWindow_([onReport = onReport_, report] { onReport(report); });
}
