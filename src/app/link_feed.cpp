#include "app/link_feed.h"

#include "modbus/frames.h"
#include "monitor/register_map.h"

LinkFeed::LinkFeed(TrafficLog& log, ToWindow toWindow,
                   std::function<void(const LinkReport&)> onReport)
    : log_(log), toWindow_(std::move(toWindow)), onReport_(std::move(onReport)) {}

void LinkFeed::FrameSeen(const LinkFrame& frame) {
    log_.Add(frame);
    lastFrameTick_ = frame.tickMs;
}

void LinkFeed::TransactionEnded(const TransactionResult& result) {
    LinkReport report{.outcome = result.outcome,
                      .exceptionCode = result.exceptionCode,
                      .attempts = result.attempts,
                      .attemptCount = result.attemptCount,
                      .endTickMs = lastFrameTick_};
    if (result.Good() && result.functionCode == kFnReadHolding) {
        if (result.startRegister == reg::kInfoBlock)
            report.unitType =
                static_cast<uint16_t>(RegValue(result.reply, reg::kInfoBlock, reg::kUnitType, 1));
        report.liveBlockRead = result.startRegister == reg::kLiveBlock;
    }
    toWindow_([onReport = onReport_, report] { onReport(report); });
}
