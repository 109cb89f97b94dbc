// SPDX-License-Identifier: GPL-3.0-or-later
// What View > Link makes of the frames the link saw and of the port's facts:
// the tallies, the replies' timing, and the likely causes it names.

#include "comms/link_diagnosis.h"

#include <gtest/gtest.h>

#include "comms/link_tally.h"
#include "comms/link_view.h"

namespace {

// The payload is eight zero bytes, the length of a read request; these tests use its length and
// tick, never its content. `strayBytes` stands for what lay on the line before the request went
// out, so it belongs to the request and not to a reply.
LinkFrame Request(uint32_t tickMs, uint16_t strayBytes = 0) {
    LinkFrame frame{FrameKind::Request, tickMs, std::vector<uint8_t>(8)};
    frame.strayBytes = strayBytes;
    return frame;
}

// The frame's own tick is that of its last byte, so `lastMs` goes into the constructor and the
// first byte is set apart. The default length of 177 is a read reply of 86 registers: 5 bytes of
// framing and 2 for each register.
LinkFrame Received(FrameKind kind, uint32_t firstMs, uint32_t lastMs, uint16_t gapMs = 0,
                   size_t length = 177) {
    LinkFrame frame{kind, lastMs, std::vector<uint8_t>(length)};
    frame.firstByteTickMs = firstMs;
    frame.longestGapMs = gapMs;
    return frame;
}

// A reply that failed its checks for `reason`.
LinkFrame Damaged(DamageReason reason) {
    // The ticks 10 and 20 are arbitrary and no request need come before: the cases that use this
    // turn on the damage reason alone.
    LinkFrame frame = Received(FrameKind::DamagedReply, 10, 20);
    frame.damage = reason;
    return frame;
}

// `count` polls from startMs, one every 100 ms: the first byte firstMs after the request, the
// reply whole lastMs after it, with gapMs the longest wait between its bytes.
void Polls(LinkTally& tally, uint32_t startMs, int count, uint32_t firstMs, uint32_t lastMs,
           uint16_t gapMs = 0, size_t length = 177) {
    // Each reply is fed straight after its own request, since the tally times a reply from the
    // request before it. The order of the calls makes the pair, not the ticks: with lastMs at 110,
    // a reply's tick lies 10 ms after that of the next request.
    for (int i = 0; i < count; ++i) {
        const uint32_t sent = startMs + static_cast<uint32_t>(i) * 100;
        tally.FrameSeen(Request(sent));
        tally.FrameSeen(Received(FrameKind::Reply, sent + firstMs, sent + lastMs, gapMs, length));
    }
}

// The baseline each cause case starts from and then alters: a fast port whose adapter reports no
// latency timer, with DTR and RTS left at their inactive default. A change here shifts what every
// row of the table shows, the healthy one included.
PortFacts OpenPort() {
    PortFacts port;
    port.open = true;
    port.port = "ttyUSB0";
    port.rate = BaudRate::br115200;
    port.modemLinesSet = true;
    port.adapter = {"ttyUSB0", "ftdi_sio", "FTDI", "FT232R USB UART", std::nullopt};
    return port;
}

// Looks for a part of the sentence, so a case can pin the telling words without fixing the whole
// text or the order of the causes.
bool Names(const std::vector<LikelyCause>& causes, const std::string& words) {
    for (const LikelyCause& cause : causes)
        if (cause.cause.find(words) != std::string::npos) return true;
    return false;
}

TEST(LinkTally, CountsEachKindOfFrameAndKeepsTheLastMinutesReplies) {
    LinkTally tally;
    tally.FrameSeen(Request(1000, 3));
    tally.FrameSeen(Received(FrameKind::EchoSkipped, 1001, 1002, 0, 8));
    // No reason is set on this damaged reply, so it raises the total of damaged replies to 2 while
    // the CRC entry stays at 1.
    tally.FrameSeen(Received(FrameKind::DamagedReply, 1010, 1020));
    tally.FrameSeen(Request(1100));
    // The exception code is left at 0, which is why the count is looked up under key 0 below.
    tally.FrameSeen(Received(FrameKind::ExceptionReply, 1105, 1140, 0, 5));
    tally.FrameSeen(Request(1150));
    tally.FrameSeen(Received(FrameKind::Reply, 1155, 1170, 2));
    tally.FrameSeen(Request(1200));
    tally.FrameSeen({FrameKind::NoReply, 1500, {}});
    LinkFrame crc = Received(FrameKind::DamagedReply, 1510, 1520);
    crc.damage = DamageReason::Crc;
    tally.FrameSeen(crc);

    const LinkTallies seen = tally.Take(1600);
    EXPECT_EQ(seen.requests, 4u);
    EXPECT_EQ(seen.strayBytes, 3u);
    EXPECT_EQ(seen.requestsAfterStray, 1u);
    EXPECT_EQ(seen.echoes, 1u);
    EXPECT_EQ(seen.noReplies, 1u);
    EXPECT_EQ(seen.damaged[static_cast<size_t>(DamageReason::Crc)], 1u);
    EXPECT_EQ(seen.DamagedCount(), 2u);
    EXPECT_EQ(seen.exceptions.at(0), 1u);
    // Only the good reply is timed, from the request just before it.
    ASSERT_EQ(seen.replies.size(), 1u);
    EXPECT_EQ(seen.replies[0].sentMs, 1150u);
    EXPECT_EQ(seen.replies[0].firstByteMs, 1155u);
    EXPECT_EQ(seen.replies[0].lastByteMs, 1170u);
    EXPECT_EQ(seen.replies[0].longestGapMs, 2);

    // One tick beyond the window, measured from the reply's last byte at 1170, the reply is no
    // longer handed out.
    EXPECT_TRUE(tally.Take(1170 + LinkTally::kWindowMs + 1).replies.empty());
    tally.Reset();
    EXPECT_EQ(tally.Take(1600).requests, 0u);
}

// The tick count wraps at 2^32; a minute is a minute across it.
TEST(LinkTally, TheLastMinuteHoldsAcrossTheWrapOfTheTickCount) {
    LinkTally tally;
    // The start lies 30 s before the wrap, so start + 50'000 comes out as 19'999. The replies end
    // at start + 20 and start + 120; unsigned subtraction still gives ages of 49'980 and 49'880
    // ms, inside the minute. At start + 61'000 both are over 60'000 ms old.
    const uint32_t start = 0xFFFFFFFFu - 30'000;
    Polls(tally, start, 2, 5, 20);
    EXPECT_EQ(tally.Take(start + 50'000).replies.size(), 2u);
    EXPECT_TRUE(tally.Take(start + 61'000).replies.empty());
}

TEST(ReplyTiming, MedianAndNinetyFifthPercentileByNearestRank) {
    LinkTally tally;
    // First bytes 1..20 ms after their requests: median 10, 95th percentile 19.
    for (uint32_t i = 1; i <= 20; ++i) {
        tally.FrameSeen(Request(i * 1000));
        tally.FrameSeen(Received(FrameKind::Reply, i * 1000 + i, i * 1000 + i + 16,
                                 static_cast<uint16_t>(i % 4)));
    }
    // With 20 values the nearest ranks are 0.5 * 20 = 10 and 0.95 * 20 = 19. Last bytes are timed
    // from the request too, so they are the first-byte values plus 16: 26 and 35. The gaps are
    // five each of 0, 1, 2 and 3; sorted, rank 10 is a 1 and rank 19 a 3.
    const auto timing = SummariseTiming(tally.Take(25'000).replies);
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->replies, 20u);
    EXPECT_EQ(timing->firstByte, (Spread{10, 19}));
    EXPECT_EQ(timing->lastByte, (Spread{26, 35}));
    EXPECT_EQ(timing->longestGap, (Spread{1, 3}));
    EXPECT_EQ(timing->typicalLength, 177);
    // Without replies there is no timing at all, rather than a spread of zeros.
    EXPECT_FALSE(SummariseTiming({}));
}

// Each row: what the port and the frames show, and words the causes must hold.
struct CauseCase {
    const char* name;
    // Runs on a fresh open port and an empty tally, so a row states just what differs from the
    // baseline.
    std::function<void(PortFacts&, LinkTally&)> arrange;
    const char* named;  // empty: no cause at all

    // GoogleTest finds this by argument-dependent lookup and prints the row's name for a failed
    // case instead of the raw bytes of the struct.
    friend void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.name; }
};

class LikelyCauseTable : public ::testing::TestWithParam<CauseCase> {};

TEST_P(LikelyCauseTable, NamesTheCause) {
    PortFacts port = OpenPort();
    LinkTally tally;
    GetParam().arrange(port, tally);
    // Taken at 100'000, polls that start at 50'000 are under a minute old and still timed. Frames
    // at ticks such as 10 or 1300 are older than that, yet their causes are expected: the counts
    // are not bound to the window as the timed replies are.
    const auto causes = LikelyCauses(port, tally.Take(100'000));
    if (std::string(GetParam().named).empty()) {
        // The streamed message is evaluated only when the expectation fails, and then there is a
        // first cause, so `front()` is not called on an empty list.
        EXPECT_TRUE(causes.empty()) << causes.front().cause;
        return;
    }
    std::string all;
    for (const LikelyCause& cause : causes) all += cause.cause + "\n";
    EXPECT_TRUE(Names(causes, GetParam().named)) << GetParam().named << " among:\n" << all;
    // Holds for every cause the case brings up, not just the one it names: a cause without advice
    // on what to do fails the test.
    for (const LikelyCause& cause : causes) EXPECT_FALSE(cause.fix.empty()) << cause.cause;
}

// With the empty prefix the suite keeps its plain name, and the last argument names each case
// after its row. GoogleTest needs those names unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    , LikelyCauseTable,
    ::testing::Values(
        CauseCase{"Healthy", [](PortFacts&, LinkTally& t) { Polls(t, 50'000, 20, 2, 18); }, ""},
        CauseCase{"LatencyTimerRefused",
                  [](PortFacts& p, LinkTally& t) {
                      p.adapter.latencyTimerMs = 16;
                      p.lowLatency = LowLatency::Refused;
                      Polls(t, 50'000, 20, 16, 32, 16);
                  },
                  "replies arrive in 16 ms steps: the adapter's latency timer is 16 ms"},
        CauseCase{"LatencyTimerTurnedOff",
                  [](PortFacts& p, LinkTally&) {
                      // No frame is fed here: the timer and the switched-off low latency are
                      // enough for the cause, before any reply has been timed.
                      p.adapter.latencyTimerMs = 16;
                      p.lowLatency = LowLatency::TurnedOff;
                  },
                  "latency timer is 16 ms"},
        CauseCase{"HeldBackWithoutATimerKnown",
                  [](PortFacts&, LinkTally& t) { Polls(t, 50'000, 20, 10, 40, 16, 41); },
                  "replies arrive in steps of about 16 ms"},
        // 41 bytes take 43 ms at 9600 baud: the tool's own wait for them to
        // gather is no adapter holding them back.
        CauseCase{"GatheredAtALowRate",
                  [](PortFacts& p, LinkTally& t) {
                      // The rate decides this case. The 41 bytes are 410 bits, 42.7 ms at 9600
                      // baud, so a reply spread over 43 ms fits the line in spite of its 38 ms
                      // gap. At the baseline's 115200 they need 3.6 ms, and the 30 ms spread of
                      // the case above points to the adapter.
                      p.rate = BaudRate::br9600;
                      Polls(t, 50'000, 20, 5, 48, 38, 41);
                  },
                  ""},
        CauseCase{"SlowFirstByte", [](PortFacts&, LinkTally& t) { Polls(t, 50'000, 20, 90, 110); },
                  "close to the 100 ms time-out"},
        CauseCase{"LongGaps", [](PortFacts&, LinkTally& t) { Polls(t, 50'000, 20, 2, 95, 80); },
                  "close to the 100 ms limit between bytes"},
        CauseCase{"SilentCdcDeviceWithoutDtr",
                  [](PortFacts& p, LinkTally& t) {
                      // This case and the next two see the same silence; the driver and the state
                      // of the control lines choose between the causes. Here DTR is still
                      // inactive, as the baseline leaves it.
                      p.adapter.driver = "cdc_acm";
                      t.FrameSeen(Request(1000));
                      t.FrameSeen({FrameKind::NoReply, 1300, {}});
                  },
                  "a USB-CDC device sends nothing until DTR is raised"},
        CauseCase{"SilentConverterWithoutPower",
                  [](PortFacts&, LinkTally& t) {
                      t.FrameSeen({FrameKind::NoReply, 1300, {}});
                  },
                  "draws its power from them"},
        CauseCase{"SilentWithLinesRaised",
                  [](PortFacts& p, LinkTally& t) {
                      // With both lines raised, neither a missing DTR nor a converter without
                      // power explains the silence, which leaves the path to the unit.
                      p.line.dtr = p.line.rts = LineLevel::Active;
                      t.FrameSeen({FrameKind::NoReply, 1300, {}});
                  },
                  "no reply at all: the unit does not hear the tool"},
        CauseCase{"Noise",
                  [](PortFacts&, LinkTally& t) { t.FrameSeen(Damaged(DamageReason::Crc)); },
                  "1 replies with a bad CRC"},
        CauseCase{"CutShort",
                  [](PortFacts&, LinkTally& t) { t.FrameSeen(Damaged(DamageReason::CutShort)); },
                  "replies cut short"},
        CauseCase{"AnotherDevice",
                  [](PortFacts&, LinkTally& t) { t.FrameSeen(Damaged(DamageReason::WrongFunction)); },
                  "another device or master on the line"},
        CauseCase{"StrayBytes", [](PortFacts&, LinkTally& t) { t.FrameSeen(Request(10, 4)); },
                  "4 stray bytes before 1 requests"},
        CauseCase{"Echo",
                  [](PortFacts&, LinkTally& t) {
                      t.FrameSeen(Received(FrameKind::EchoSkipped, 10, 11, 0, 8));
                  },
                  "hands every request back"},
        CauseCase{"Exception",
                  [](PortFacts&, LinkTally& t) {
                      LinkFrame f = Received(FrameKind::ExceptionReply, 10, 11, 0, 5);
                      f.exceptionCode = 2;
                      t.FrameSeen(f);
                  },
                  "exception 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The notice remembers that it has spoken, so one object has to serve across reopens. Asking
// before the refusal does not use up its single message, as the second call shows. The text must
// carry the timer's value, the system's own words and the rule to install.
TEST(LowLatencyNotice, SaysARefusalOnceWithTheUdevRule) {
    PortFacts port = OpenPort();
    port.adapter.latencyTimerMs = 16;
    LowLatencyNotice notice;
    EXPECT_FALSE(notice.Take(port));  // not refused yet: nothing to say
    port.lowLatency = LowLatency::Refused;
    port.lowLatencyRefusal = "Operation not permitted";
    const auto said = notice.Take(port);
    ASSERT_TRUE(said);
    EXPECT_NE(said->find("16 ms"), std::string::npos);
    EXPECT_NE(said->find("Operation not permitted"), std::string::npos);
    EXPECT_NE(said->find("DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\""), std::string::npos);
    EXPECT_FALSE(notice.Take(port));  // a reopen refused again says nothing more
}

TEST(LinkView, RowsShowThePortAndTheTimingAgainstTheTimeOuts) {
    PortFacts port = OpenPort();
    port.adapter.latencyTimerMs = 1;
    // The value at open differs from the present one, which is what the text in brackets reports.
    // RTS is not touched, so its row shows the inactive default.
    port.latencyTimerAtOpenMs = 16;
    port.lowLatency = LowLatency::On;
    port.line.dtr = LineLevel::Active;
    LinkTally tally;
    // All twenty polls are alike, so the median and the 95th percentile agree in each row. The
    // margin is the time-out less that value: 100 - 4 = 96 ms for the first byte and 100 - 1 = 99
    // ms for the gaps. The line's own share is 1850 bits / 115200 = 16.06 ms, shown as 16.1.
    Polls(tally, 50'000, 20, 4, 20, 1);
    const LinkViewTexts texts = DescribeLink(port, tally.Take(53'000));
    EXPECT_EQ(texts.adapter, "ttyUSB0: FT232R USB UART (FTDI), driver ftdi_sio");
    EXPECT_EQ(texts.latencyTimer, "1 ms, low latency on (was 16 ms before the tool set it)");
    EXPECT_EQ(texts.controlLines, "DTR active, RTS inactive");
    EXPECT_EQ(texts.line, "115200 baud, 8 data bits, no parity, 1 stop bit, no flow control");
    EXPECT_EQ(texts.firstByte,
              "median 4 ms, 95% 4 ms after the request; time-out 100 ms, margin 96 ms");
    // (8 + 177) bytes of 10 bits at 115200 baud.
    EXPECT_NE(texts.lastByte.find("the line alone needs 16.1 ms"), std::string::npos)
        << texts.lastByte;
    EXPECT_EQ(texts.gaps,
              "median 1 ms, 95% 1 ms at most between two bytes; time-out 100 ms, margin 99 ms");
    EXPECT_EQ(texts.damaged, "none");
}

}  // namespace
