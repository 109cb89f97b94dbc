#include "app/link_feed.h"

LinkFeed::LinkFeed(TrafficLog& log, ToWindow toWindow,
                   std::function<void(const LinkReport&)> onReport)
    : log_(log), toWindow_(std::move(toWindow)), onReport_(std::move(onReport)) {}

void LinkFeed::FrameSeen(const LinkFrame& frame) {
    log_.Add(frame);
}

void LinkFeed::TransactionEnded(const TransactionResult& result) {
    const LinkReport report{result.outcome, result.exceptionCode};
    toWindow_([onReport = onReport_, report] { onReport(report); });
}
