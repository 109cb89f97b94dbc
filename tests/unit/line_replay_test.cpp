// SPDX-License-Identifier: GPL-3.0-or-later
// A session captured against the simulated unit with its faults on, the
// capture written out and read back, and the same session run against the
// capture replayed: the link sees the same frames with the same outcomes, in
// the same order, at the same time after each request.
#include "line_replay.h"

#include <gtest/gtest.h>

#include "app/link_kept_ready.h"
#include "modbus/link.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/sim_requests.h"
#include "traffic/capture_recorder.h"
#include "unit/register_map.h"

namespace {

using namespace sim_frames;

struct FrameList final : public LinkObserver {
    void FrameSeen(const LinkFrame& frame) override { frames.push_back(frame); }
    std::vector<LinkFrame> frames;
};

// The tool's requests of a visit: the poll's reads with its pause between
// them, now and then a write behind its unlock.
void RunSession(SerialPort& port, Clock& clock, LinkObserver& observer, int polls) {
    ModbusLink link(port, clock);
    link.SetObserver(&observer);
    LinkKeptReady ready(link);
    for (int poll = 0; poll < polls; ++poll) {
        if (poll % 10 == 0) ready.Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount, 0);
        ready.Transact(kFnReadHolding, reg::kLiveBlock, reg::kLiveCountExtended, 0);
        if (poll % 25 == 7) {
            ready.Transact(kFnWriteMultiple, reg::kWriteUnlock, 1, reg::kDefaultWriteUnlockCode);
            ready.Transact(kFnWriteMultiple, reg::kFwdRevTimeout, 1, 1500);
        }
        ready.Pause(75);
    }
}

std::vector<LinkFrame> CaptureSession(const FaultSettings& faults, FakeClock& clock, int polls) {
    UnitModel unit;
    RtuSlave slave(unit, 7);
    slave.Faults() = faults;
    SimulatedPort port(slave, clock);
    port.SetBaudRate(BaudRate::br57600);
    port.Open();
    FrameList seen;
    RunSession(port, clock, seen, polls);
    return seen.frames;
}

uint32_t FirstByteAfterRequest(const std::vector<LinkFrame>& frames, size_t index) {
    size_t request = index;
    while (frames[request].kind != FrameKind::Request) --request;
    return frames[index].firstByteTickMs - frames[request].tickMs;
}

size_t Count(const std::vector<LinkFrame>& frames, FrameKind kind,
             DamageReason damage = DamageReason::None) {
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const LinkFrame& f) {
        return f.kind == kind && f.damage == damage;
    }));
}

FaultSettings EveryChanceFault() {
    FaultSettings faults;
    faults.silence = 0.08;
    faults.badCrc = 0.08;
    faults.shortReply = 0.08;
    faults.gap = 0.05;
    faults.exception = 0.08;
    faults.stray = 0.05;
    faults.oversize = 0.03;
    return faults;
}

FaultSettings EchoingLine() {
    FaultSettings faults = EveryChanceFault();
    faults.echo = true;
    return faults;
}

TEST(LineReplay, TheSessionAgainstTheReplayMeetsTheSameFramesInTheSameOrder) {
    const struct {
        const char* name;
        FaultSettings faults;
    } cases[] = {
        {"every fault by chance", EveryChanceFault()},
        {"an echoing line besides", EchoingLine()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock siteClock(0xFFFFF000u);  // the tick wraps during the visit
        const std::vector<LinkFrame> site = CaptureSession(c.faults, siteClock, 300);
        // The faults the replay has to bring back are in the capture.
        ASSERT_GT(Count(site, FrameKind::NoReply), 0u);
        ASSERT_GT(Count(site, FrameKind::ExceptionReply), 0u);
        ASSERT_GT(Count(site, FrameKind::DamagedReply, DamageReason::CutShort), 0u);
        ASSERT_GT(Count(site, FrameKind::DamagedReply, DamageReason::Crc), 0u);
        ASSERT_GT(Count(site, FrameKind::DamagedReply, DamageReason::TooLong), 0u);
        if (c.faults.echo) {
            ASSERT_GT(Count(site, FrameKind::EchoSkipped), 0u);
        }

        // Through the file, as an engineer receives it.
        CaptureHeader header;
        header.baud = 57600;
        header.started = "2026-12-18T09:30:05.000+01:00";
        const std::string file =
            CaptureText(header, site, TickWallClock(0xFFFFF000u, QDateTime::currentDateTime()));
        // The unit's write-unlock code stays at the site.
        EXPECT_EQ(file.find("03E8000102A55A"), std::string::npos);
        const CaptureContents capture = ReadCapture(QByteArray::fromStdString(file));
        ASSERT_EQ(capture.problems, std::vector<CaptureProblem>{})
            << CaptureProblemsText(capture.problems);

        LineReplay replay(ExchangesOf(capture.frames), capture.header.baud);
        FakeClock deskClock(5000);
        SimulatedPort port(replay, deskClock);
        port.SetPaced(false);  // the capture carries the timing
        port.SetBaudRate(BaudRate::br57600);
        port.Open();
        FrameList desk;
        RunSession(port, deskClock, desk, 300);

        ASSERT_EQ(desk.frames.size(), site.size());
        for (size_t i = 0; i < site.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i) + ": " + CaptureOutcomeWord(site[i].kind));
            EXPECT_EQ(desk.frames[i].kind, site[i].kind);
            EXPECT_EQ(desk.frames[i].bytes, site[i].bytes);
            EXPECT_EQ(desk.frames[i].damage, site[i].damage);
            EXPECT_EQ(desk.frames[i].exceptionCode, site[i].exceptionCode);
            if (site[i].kind != FrameKind::Request && !site[i].bytes.empty()) {
                EXPECT_NEAR(FirstByteAfterRequest(desk.frames, i), FirstByteAfterRequest(site, i),
                            1);
            }
        }
        EXPECT_TRUE(replay.NotAnswered().empty()) << ReplayEndText(replay);
    }
}

// A request the capture does not hold goes unanswered and is listed; the
// replay then goes on from where it was.
TEST(LineReplay, ARequestTheCaptureLacksIsListedAndTheRestStillAnswered) {
    FakeClock clock(1000);
    const std::vector<LinkFrame> site = CaptureSession({}, clock, 3);
    CaptureHeader header;
    header.baud = 57600;
    const CaptureContents capture = ReadCapture(QByteArray::fromStdString(
        CaptureText(header, site, TickWallClock(1000, QDateTime::currentDateTime()))));
    LineReplay replay(ExchangesOf(capture.frames), 57600);

    const Bytes live = ReadRequest(0, reg::kLiveBlock, reg::kLiveCountExtended);
    const Bytes other = ReadRequest(0, reg::kPressureRangeBlock, reg::kPressureRangeCount);
    EXPECT_EQ(replay.Receive(other.data(), other.size(), 10).size(), 0u);
    const std::vector<Reply> answer = replay.Receive(live.data(), live.size(), 110);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].bytes.size(), 3u + 2 * reg::kLiveCountExtended + 2);

    ASSERT_EQ(replay.NotAnswered().size(), 1u);
    EXPECT_EQ(replay.NotAnswered()[0].request, other);
    EXPECT_EQ(replay.NotAnswered()[0].afterMs, 0u);
    const std::string end = ReplayEndText(replay);
    EXPECT_NE(end.find("1 requests the capture could not answer"), std::string::npos) << end;
    EXPECT_NE(end.find("00 03 04 B0 00 24"), std::string::npos) << end;
}

}  // namespace
