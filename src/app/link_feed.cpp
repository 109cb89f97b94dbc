#include "app/link_feed.h"

#include "modbus/frames.h"
#include "monitor/register_map.h"

LinkFeed::LinkFeed(TrafficLog& log, ToWindow toWindow,
                   std::function<void(const LinkReport&)> onReport)
    : log_(log), toWindow_(std::move(toWindow)), onReport_(std::move(onReport)) {}

void LinkFeed::FrameSeen(const LinkFrame& frame) {
    log_.Add(frame);
    lastFrameTick_ = frame.tickMs;
    // Every request starts with address, function and start register.
    if (frame.kind == FrameKind::Request && frame.bytes.size() >= 4) {
        requestFunction_ = frame.bytes[1];
        requestStart_ = static_cast<uint16_t>(frame.bytes[2] << 8 | frame.bytes[3]);
    }
}

void LinkFeed::TransactionEnded(const TransactionResult& result) {
    LinkReport report{result.outcome, result.exceptionCode, lastFrameTick_, {}, false};
    if (result.Good() && requestFunction_ == kFnReadHolding) {
        if (requestStart_ == reg::kInfoBlock)
            report.unitType =
                static_cast<uint16_t>(RegValue(result.reply, reg::kInfoBlock, reg::kUnitType, 1));
        report.liveBlockRead = requestStart_ == reg::kLiveBlock;
    }
    toWindow_([onReport = onReport_, report] { onReport(report); });
}
