// The window's observer of the link reports each transaction from its result:
// the block it read, the unit type a good info-block read carries, how each
// attempt ended; never from the bytes of the frames it saw.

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
    const Bytes info = ReadReply(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10008, 12, 13, 14, 15, 16, 17,
                                     18});  // register 1010 holds the type
    const Bytes live = ReadReply(0, {7, 7, 7});
    // The last request on the wire was a write: what was read is the result's.
    const LinkFrame writeRequest{FrameKind::Request, 100,
                                 WithCrc({0x00, 0x10, 0x03, 0xEB, 0x00, 0x01, 0x02, 0x00, 0x05})};
    const struct {
        const char* what;
        TransactionResult result;
        std::optional<uint16_t> unitType;
        bool liveBlockRead;
    } cases[] = {
        {"an info-block read", GoodRead(reg::kInfoBlock, info), 10008, false},
        {"a live-block read", GoodRead(reg::kLiveBlock, live), std::nullopt, true},
        {"a read of another block", GoodRead(1200, live), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FeedRig rig;
        rig.feed.FrameSeen(writeRequest);
        rig.feed.FrameSeen({FrameKind::Reply, 250, {}});
        rig.feed.TransactionEnded(c.result);
        ASSERT_EQ(rig.reports.size(), 1u);
        const LinkReport& report = rig.reports[0];
        EXPECT_EQ(report.outcome, LinkOutcome::Good);
        EXPECT_EQ(report.unitType, c.unitType);
        EXPECT_EQ(report.liveBlockRead, c.liveBlockRead);
        EXPECT_EQ(report.endTickMs, 250u);
        EXPECT_EQ(report.attemptCount, 2);
        EXPECT_EQ(report.attempts, c.result.attempts);
        EXPECT_EQ(rig.log.Size(), 2u) << "every frame goes into the traffic log";
    }

    // A live-block read that was not good tells of no read.
    FeedRig rig;
    TransactionResult damaged = GoodRead(reg::kLiveBlock, live);
    damaged.outcome = LinkOutcome::Damaged;
    damaged.damage = DamageReason::Crc;
    rig.feed.TransactionEnded(damaged);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0].outcome, LinkOutcome::Damaged);
    EXPECT_FALSE(rig.reports[0].liveBlockRead);
}

}  // namespace
