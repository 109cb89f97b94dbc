// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic/traffic_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/frame_bytes.h"

namespace {

// 14:03:22.481 on the wall when the first frame arrives.
constexpr uint32_t kWallAtFirst = ((14 * 60 + 3) * 60 + 22) * 1000 + 481;

// The attempts and notSent fields are not passed here and keep their defaults; Ended and NotSent
// set them afterwards. The row "no reply after 3 attempts" rests on that default.
LinkFrame Frame(FrameKind kind, Bytes bytes, uint32_t tickMs = 5000, uint8_t exceptionCode = 0,
                DamageReason damage = DamageReason::None) {
    return {kind, tickMs, std::move(bytes), exceptionCode, damage};
}

// A transaction that ended with no reply after that many attempts.
LinkFrame Ended(uint8_t attempts) {
    LinkFrame frame = Frame(FrameKind::NoReply, {});
    frame.attempts = attempts;
    return frame;
}

LinkFrame NotSent(Bytes request, NotSentReason why) {
    LinkFrame frame = Frame(FrameKind::NotSent, std::move(request));
    frame.notSent = why;
    return frame;
}

// The wall clock stands still at kWallAtFirst, so a later row can show another time only through
// the tickMs of its frame.
TrafficLog MakeLog(std::size_t capacity = TrafficLog::kDefaultCapacity) {
    return TrafficLog([] { return kWallAtFirst; }, capacity);
}

TEST(TrafficLog, EachOutcomeHasItsRow) {
    const Bytes request = WithCrc({0x00, 0x03, 0x03, 0xE8, 0x00, 0x12});
    const Bytes good = ReadReply(1, {0x1234});
    Bytes crcDamaged = good;
    // Index 3 is the first data byte, after the address, function and byte count. Flipping one bit
    // turns 0x12 into 0x52 while the CRC bytes B5 33 stay, so they no longer match.
    crcDamaged[3] ^= 0x40;
    const Bytes cutShort(good.begin(), good.begin() + 4);
    // A whole frame whose CRC holds but whose shape the request did not ask for.
    const Bytes wrongFunction = WithCrc({0x01, 0x10, 0x03, 0xE8, 0x00, 0x01});
    const Bytes exception = WithCrc({0x01, 0x83, 0x04});
    const struct {
        LinkFrame frame;
        const char* direction;
        const char* hex;
        const char* outcome;
    } cases[] = {
        {Frame(FrameKind::Request, request), "TX", "00 03 03 E8 00 12 44 66", "sent"},
        {Frame(FrameKind::Reply, good), "RX", "01 03 02 12 34 B5 33", "good"},
        // Why a reply was damaged is the link's word, carried by the frame.
        {Frame(FrameKind::DamagedReply, crcDamaged, 5000, 0, DamageReason::Crc), "RX",
         "01 03 02 52 34 B5 33", "damaged reply (bad CRC)"},
        {Frame(FrameKind::DamagedReply, cutShort, 5000, 0, DamageReason::CutShort), "RX",
         "01 03 02 12", "damaged reply (cut short)"},
        {Frame(FrameKind::DamagedReply, wrongFunction, 5000, 0, DamageReason::WrongFunction), "RX",
         "01 10 03 E8 00 01 81 B9", "damaged reply (wrong function)"},
        {Frame(FrameKind::ExceptionReply, exception, 5000, 4), "RX", "01 83 04 40 F3",
         "exception 4"},
        {Frame(FrameKind::EchoSkipped, request), "RX", "00 03 03 E8 00 12 44 66", "echo skipped"},
        {Frame(FrameKind::NoReply, {}), "RX", "", "no reply after 3 attempts"},
        {Ended(2), "RX", "", "no reply after 2 attempts"},
        {Ended(1), "RX", "", "no reply"},
        {Frame(FrameKind::SilentAttempt, {}), "RX", "", "no reply"},
        {Frame(FrameKind::LateReply, good), "RX", "01 03 02 12 34 B5 33",
         "late reply (answer to the previous request)"},
        {NotSent(request, NotSentReason::PortClosed), "TX", "00 03 03 E8 00 12 44 66",
         "not sent (the port is not open)"},
        {NotSent(request, NotSentReason::PortGone), "TX", "00 03 03 E8 00 12 44 66",
         "not sent (the port has gone)"},
        {NotSent(request, NotSentReason::AfterNoReply), "TX", "00 03 03 E8 00 12 44 66",
         "not sent (no good reply to the request before)"},
    };
    for (const auto& c : cases) {
        // A fresh log for each case makes its frame the first one, which is stamped with the wall
        // time itself whatever its tick count. It also keeps the row at index 0.
        TrafficLog log = MakeLog();
        log.FrameSeen(c.frame);
        const auto rows = log.Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].time, "14:03:22.481");
        EXPECT_EQ(rows[0].direction, c.direction) << c.outcome;
        EXPECT_EQ(rows[0].hex, c.hex) << c.outcome;
        EXPECT_EQ(rows[0].outcome, c.outcome);
    }
}

TEST(TrafficLog, StampsFollowTheLinkClockToTheMillisecond) {
    TrafficLog log = MakeLog();
    // The wrap comes 296 ms after this frame, so the next one, 450 ms on, has a tick count of only
    // 154. The unsigned difference is still 450, and .481 plus .450 gives .931. The third is
    // 37,519 ms after the first: 22.481 s plus 37.519 s is exactly 60 s, which must carry into the
    // minute.
    log.FrameSeen(Frame(FrameKind::Request, {0x00}, 4294967000u));  // just before the tick count wraps
    log.FrameSeen(Frame(FrameKind::NoReply, {}, 4294967000u + 450));
    log.FrameSeen(Frame(FrameKind::Request, {0x00}, 4294967000u + 37'519));
    const auto rows = log.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].time, "14:03:22.481");
    EXPECT_EQ(rows[1].time, "14:03:22.931");
    EXPECT_EQ(rows[2].time, "14:04:00.000");
}

TEST(TrafficLog, KeepsTheNewestUpToItsCapacity) {
    TrafficLog log = MakeLog(3);
    // Each frame's single byte is its own number, so the hex column tells which frames are left:
    // with room for three, 01 and 02 go and 03 to 05 stay.
    for (uint8_t n = 1; n <= 5; ++n) log.FrameSeen(Frame(FrameKind::Request, {n}));
    const auto rows = log.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.front().hex, "03");
    EXPECT_EQ(rows.back().hex, "05");
    EXPECT_EQ(log.Generation(), 5u) << "every frame counts, also one that pushed another out";

    log.Clear();
    EXPECT_EQ(log.Size(), 0u);
    // Clearing raises the generation as well, from 5 to 6, so a reader that compares generations
    // notices that the rows went although no frame came.
    EXPECT_EQ(log.Generation(), 6u);
}

// A reader that holds frames from one sequence number on learns which of them
// the log dropped and which frames came after them.
TEST(TrafficLog, ChangesFromASequenceNumber) {
    TrafficLog log = MakeLog(3);
    // Frames are added below with a byte equal to their sequence number, counted from 0, so the
    // hex list reads directly as the sequence numbers handed out.
    const auto hexOf = [](const TrafficChanges& changes) {
        std::vector<std::string> hex;
        for (const TrafficEntry& entry : changes.added)
            hex.push_back(MakeTrafficRow(entry).hex);
        return hex;
    };
    EXPECT_EQ(log.ChangesFrom(0).first, 0u);
    EXPECT_TRUE(log.ChangesFrom(0).added.empty());
    for (uint8_t n = 0; n < 2; ++n) log.FrameSeen(Frame(FrameKind::Request, {n}));
    EXPECT_EQ(hexOf(log.ChangesFrom(0)), (std::vector<std::string>{"00", "01"}));
    EXPECT_EQ(hexOf(log.ChangesFrom(1)), (std::vector<std::string>{"01"}));
    EXPECT_TRUE(log.ChangesFrom(2).added.empty());

    for (uint8_t n = 2; n < 5; ++n) log.FrameSeen(Frame(FrameKind::Request, {n}));
    // Five frames have been seen and three are held, numbers 2 to 4. A reader that asks from 1 has
    // missed that frame, and `first` tells it so by giving 2, the oldest number still held.
    const TrafficChanges overrun = log.ChangesFrom(1);
    EXPECT_EQ(overrun.first, 2u) << "frames 0 and 1 were dropped";
    EXPECT_EQ(hexOf(overrun), (std::vector<std::string>{"02", "03", "04"}));
    EXPECT_EQ(hexOf(log.ChangesFrom(4)), (std::vector<std::string>{"04"}));

    // Sequence numbers go on after a clear: the next frame is number 5, not 0. Unlike the
    // generation, they do not count the clear itself, so a reader can keep asking from the number
    // it had reached.
    log.Clear();
    EXPECT_EQ(log.ChangesFrom(5).first, 5u) << "every frame held is gone";
    log.FrameSeen(Frame(FrameKind::Request, {0x05}));
    EXPECT_EQ(log.ChangesFrom(5).first, 5u);
    EXPECT_EQ(hexOf(log.ChangesFrom(5)), (std::vector<std::string>{"05"}));
}

TEST(TrafficLog, KeepsTenThousandFramesByDefault) {
    TrafficLog log = MakeLog();
    // The 50 frames beyond the default capacity push out the 50 oldest.
    for (int n = 0; n < 10'050; ++n)
        log.FrameSeen(Frame(FrameKind::Request, {}, static_cast<uint32_t>(n)));
    EXPECT_EQ(log.Size(), 10'000u);
}

// The link adds from its own thread while the window reads.
TEST(TrafficLog, TakesFramesFromTwoThreadsWhileRead) {
    // The capacity exceeds the 40,000 frames the two threads add together, so none is pushed out
    // and the final size must equal the generation. A lost update in either would show as a
    // smaller number.
    TrafficLog log = MakeLog(100'000);
    constexpr int kPerThread = 20'000;
    std::atomic<int> running{2};
    const auto add = [&](uint8_t marker) {
        // Every frame of a thread carries the same one-byte marker, so a row read while half
        // written would show as a hex text other than AA or BB.
        for (int n = 0; n < kPerThread; ++n) log.FrameSeen(Frame(FrameKind::Request, {marker}));
        // The count drops only after the thread's last frame, so the reading loop goes on while
        // either thread is still adding. It is atomic because both threads lower it while the
        // test's thread reads it.
        --running;
    };
    std::thread first(add, 0xAA);
    std::thread second(add, 0xBB);
    bool rowsWhole = true;
    // The body runs before the test of `running`, so the rows are read at least once even if both
    // threads finish early. A bad row ends the loop at once.
    do {
        for (const TrafficRow& row : log.Rows()) rowsWhole &= row.hex == "AA" || row.hex == "BB";
    } while (running > 0 && rowsWhole);
    // Both joins come before the totals are checked, and also after a bad row: the threads use
    // `log` and `running` by reference, and destroying a std::thread that is still joinable ends
    // the program.
    first.join();
    second.join();
    EXPECT_TRUE(rowsWhole);
    EXPECT_EQ(log.Size(), 2u * kPerThread);
    EXPECT_EQ(log.Generation(), 2u * kPerThread);
}

TEST(TrafficText, OneLinePerRowWithTheBytesLast) {
    // The second row has no bytes, and its line must end right after the outcome, without the two
    // spaces that otherwise stand before the hex.
    const std::vector<TrafficRow> rows = {{"14:03:22.481", "TX", "00 03", "sent"},
                                          {"14:03:22.931", "RX", "", "no reply after 3 attempts"}};
    EXPECT_EQ(TrafficText(rows),
              "14:03:22.481  TX  sent  00 03\n"
              "14:03:22.931  RX  no reply after 3 attempts\n");
}

}  // namespace
