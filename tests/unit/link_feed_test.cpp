// SPDX-License-Identifier: GPL-3.0-or-later
// The window's observer of the link reports each transaction from its result:
// how it ended and how each attempt ended; never from the bytes of the frames
// it saw.

#include "app/link_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modbus/frames.h"
#include "monitor/register_map.h"
#include "support/frame_bytes.h"

namespace {

TransactionResult GoodRead(uint16_t start, const Bytes& reply) {
    TransactionResult result;
    result.outcome = LinkOutcome::Good;
    result.functionCode = kFnReadHolding;
    result.startRegister = start;
    result.count = static_cast<uint16_t>((reply.size() - 5) / 2);
    std::copy(reply.begin(), reply.end(), result.reply.begin());
    result.replyLength = static_cast<uint16_t>(reply.size());
    result.attempts[0] = {LinkOutcome::NoReply};
    result.attempts[1] = {LinkOutcome::Good};
    result.attemptCount = 2;
    return result;
}

struct FeedRig {
    TrafficLog log{[] { return 0u; }};
    std::vector<LinkReport> reports;
    LinkFeed feed{log, [](std::function<void()> call) { call(); },
                  [this](const LinkReport& report) { reports.push_back(report); }};
};

TEST(LinkFeed, ReportsFromTheResultAndNotFromTheBytesSeen) {
    const Bytes live = ReadReply(0, {7, 7, 7});
    // The last request on the wire was a write: how the read ended is the result's.
    const LinkFrame writeRequest{FrameKind::Request, 100,
                                 WithCrc({0x00, 0x10, 0x03, 0xEB, 0x00, 0x01, 0x02, 0x00, 0x05})};
    TransactionResult damaged = GoodRead(reg::kLiveBlock, live);
    damaged.outcome = LinkOutcome::Damaged;
    damaged.damage = DamageReason::Crc;
    const struct {
        const char* what;
        TransactionResult result;
    } cases[] = {
        {"a good read after a silent attempt", GoodRead(reg::kLiveBlock, live)},
        {"a damaged read", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FeedRig rig;
        rig.feed.FrameSeen(writeRequest);
        rig.feed.FrameSeen({FrameKind::Reply, 250, {}});
        rig.feed.TransactionEnded(c.result);
        ASSERT_EQ(rig.reports.size(), 1u);
        const LinkReport& report = rig.reports[0];
        EXPECT_EQ(report.outcome, c.result.outcome);
        EXPECT_EQ(report.endTickMs, 250u);
        EXPECT_EQ(report.attemptCount, 2);
        EXPECT_EQ(report.attempts, c.result.attempts);
        EXPECT_EQ(rig.log.Size(), 2u) << "every frame goes into the traffic log";
    }
}

}  // namespace
