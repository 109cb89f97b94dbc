// SPDX-License-Identifier: GPL-3.0-or-later
// The trend's numbers: taken from the unit state each good live read makes,
// kept in a bounded ring with a break wherever no good read came, and
// exported as CSV.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>
#include <cmath>
#include <string>
#include <vector>

#include "rtu_slave.h"
#include "session/status_decoder.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/poll_rig.h"
#include "support/register_reply.h"
#include "trend/trend_buffer.h"
#include "trend/trend_export.h"
#include "trend/trend_feed.h"
#include "unit/info_snapshot.h"
#include "unit/outcome_words.h"
#include "unit/register_map.h"
#include "unit/unit_state.h"
#include "unit_model.h"

namespace {

constexpr uint32_t kStaleAfterMs = 300;
const QDateTime kStart(QDate(2026, 12, 16), QTime(21, 30, 5), QTimeZone(3600));

// How a read of `count` registers from `start` ended; a good one with `reply`.
TransactionResult ReadResult(LinkOutcome outcome, uint16_t start, uint16_t count,
                             const FrameBuffer& reply = {}) {
    TransactionResult result;
    result.outcome = outcome;
    result.functionCode = kFnReadHolding;
    result.startRegister = start;
    result.count = count;
    result.reply = reply;
    result.sent = true;  // every read here went out on the line
    return result;
}

// A good reply to the live read with the given analog input 1 (millionths of
// a mA), DigIn 3 level and pulse count A.
TransactionResult LiveRead(uint32_t analog1, bool digIn3High, uint32_t countA,
                           uint16_t count = reg::kLiveCount) {
    RegisterReply reply(reg::kLiveBlock, count);
    reply.SetPair(reg::kAnalog1, analog1);
    reply.SetPair(reg::kDigInState, digIn3High ? 1u << 2 : 0u);
    reply.SetPair(reg::kPulseCount1, countA);
    reply.SetPair(reg::kFrequency1 + 2, 6000000);  // channel B, 60 Hz
    reply.SetPair(reg::kTemperature, 2150);        // 21.50 °C
    return ReadResult(LinkOutcome::Good, reg::kLiveBlock, count, reply.buffer);
}

TransactionResult InfoRead() {
    return ReadResult(LinkOutcome::Good, reg::kInfoBlock, reg::kInfoCount,
                      RegisterReply(reg::kInfoBlock, reg::kInfoCount).buffer);
}

TransactionResult Unanswered() {
    return ReadResult(LinkOutcome::NoReply, reg::kLiveBlock, reg::kLiveCount);
}

// A trend fed on a fake clock, every read 100 ms after the last, as the
// window feeds it: the real session takes each read's result (decodes it, and
// decides whether it is a sample or a gap), and what it records reaches the
// feed with the unit state.
struct TrendRig {
    TrendRig() {
        buffer.SetStaleAfterMs(kStaleAfterMs);
        QObject::connect(&poll.session, &UnitSession::recorded, [this](const LineRecord& record) {
            feed.Take(record, poll.session.Unit());
        });
    }

    // A good read is taken from a confirmed unit, as the poll reads only
    // once the unit is confirmed: its identity is read alike first.
    void Read(const TransactionResult& result) {
        clock.Advance(100);
        while (result.Good() && !poll.session.Unit().identity.confirmed)
            poll.cycle.TakeResult(InfoRead());
        poll.cycle.TakeResult(result);
    }
    // The poll cycle's look finds the port gone.
    void PortLost() { emit poll.cycle.portChecked(false); }

    int64_t Ms(uint32_t sinceStart) const { return kStart.toMSecsSinceEpoch() + sinceStart; }
    std::optional<double> Analog1At(uint32_t sinceStart) const {
        return buffer.ValueAt(kTrendAnalog1, Ms(sinceStart));
    }
    std::string Kinds() const {
        std::string kinds;
        for (std::size_t i = 0; i < buffer.Size(); ++i)
            kinds += buffer.At(i).IsBreak() ? TrendStatusText(buffer.At(i)) + "|" : "v|";
        return kinds;
    }

    FakeClock clock{0xFFFFFF00u};  // the tick count wraps in the middle
    UnitModel unit;
    RtuSlave slave{unit};
    SimulatedPort port{slave, clock};  // the reads are handed to the session, not sent
    PollRig poll{port, clock};
    TrendBuffer buffer;
    TrendFeed feed{buffer, clock, kStart, u'C'};
};

// The unit state after a good live read, with the pressure correction's
// source as the unit holds it.
UnitState AfterLiveRead(const TransactionResult& result, uint16_t pcorSource = 0) {
    UnitState unit;
    unit.settings[SettingId::SourceChannel].value = pcorSource;
    return AfterGoodRead(unit, result.reply, result.startRegister, result.functionCode,
                         result.count, 0);
}

TEST(TrendFeed, TakesTheNumbersOfTheUnitState) {
    const TrendValues values = TrendValuesOf(AfterLiveRead(LiveRead(12345678, true, 4000000000u), 1), u'F');
    EXPECT_DOUBLE_EQ(values[kTrendAnalog1], 12.345678);
    EXPECT_DOUBLE_EQ(values[kTrendCount1], 4000000000.0) << "a count beyond a float's digits";
    EXPECT_DOUBLE_EQ(values[kTrendFrequency1 + 1], 60.0);
    EXPECT_DOUBLE_EQ(values[kTrendTemperature], 70.7) << "21.50 °C as °F";
    EXPECT_EQ(values[kTrendDigIn1 + 2], 1.0);
    EXPECT_EQ(values[kTrendDigIn1 + 1], 0.0);
    EXPECT_TRUE(std::isnan(values[kTrendPressureCorrection])) << "not carried by the short read";

    // An inverted input is on while its level is low; so is an inverted output open.
    TransactionResult inverted = LiveRead(0, false, 0, reg::kLiveCountExtended);
    RegisterReply masks(reg::kLiveBlock, reg::kLiveCountExtended);
    masks.SetPair(reg::kDigInInvertRead, 1u << 2);
    masks.SetPair(reg::kDigOutInvertRead, 1u);
    masks.SetPair(reg::kPressureCorrection, 1250000);
    inverted.reply = masks.buffer;
    const TrendValues invertedValues = TrendValuesOf(AfterLiveRead(inverted, 3), u'C');
    EXPECT_EQ(invertedValues[kTrendDigIn1 + 2], 1.0);
    EXPECT_EQ(invertedValues[kTrendDigOut1], 1.0);
    EXPECT_DOUBLE_EQ(invertedValues[kTrendPressureCorrection], 1.25);
    EXPECT_TRUE(std::isnan(TrendValuesOf(AfterLiveRead(inverted, 0), u'C')[kTrendPressureCorrection]))
        << "the tab shows \"Disabled\"";
}

TEST(TrendBuffer, ASilenceBreaksTheLineWhereTheValuesWentStale) {
    TrendRig rig;
    rig.Read(LiveRead(4000000, false, 1));  // at 100 ms
    rig.Read(LiveRead(5000000, false, 2));  // at 200 ms
    rig.clock.Advance(2000);                // nothing is read
    rig.Read(LiveRead(6000000, false, 3));  // at 2300 ms

    EXPECT_EQ(rig.Kinds(), "v|v|no read|v|");
    EXPECT_EQ(rig.buffer.At(2).timeMs, rig.Ms(200 + kStaleAfterMs));
    EXPECT_EQ(rig.Analog1At(250), 5.0);
    EXPECT_EQ(rig.Analog1At(199 + kStaleAfterMs), 5.0) << "fresh up to the limit";
    EXPECT_EQ(rig.Analog1At(1200), std::nullopt) << "not drawn across the silence";
    EXPECT_EQ(rig.Analog1At(2300), 6.0);
}

// Each break says why, once for a run of the same reason: the port lost,
// back (a transaction reached it, unanswered), the unanswered reads.
TEST(TrendBuffer, TheLostPortAndUnansweredReadsBreakTheLineOncePerReason) {
    TrendRig rig;
    rig.Read(LiveRead(4000000, true, 1));
    rig.clock.Advance(50);
    rig.PortLost();
    rig.clock.Advance(50);
    rig.PortLost();  // still gone
    rig.Read(Unanswered());
    rig.Read(LiveRead(7000000, true, 2));
    rig.Read(Unanswered());
    rig.Read(Unanswered());
    rig.Read(LiveRead(8000000, true, 3));

    EXPECT_EQ(rig.Kinds(), "v|port lost|port back|no reply|v|no reply|v|");
    EXPECT_EQ(rig.buffer.At(1).timeMs, rig.Ms(150));
    EXPECT_EQ(rig.Analog1At(149), 4.0);
    EXPECT_EQ(rig.Analog1At(150), std::nullopt) << "from the moment the port went";
    EXPECT_EQ(rig.buffer.ValueAt(kTrendDigIn1 + 2, rig.Ms(160)), std::nullopt);
    EXPECT_EQ(rig.Analog1At(300), std::nullopt) << "an unanswered read while the port is back";
    EXPECT_EQ(rig.Analog1At(450), 7.0);
    EXPECT_EQ(rig.Analog1At(550), std::nullopt);
}

// A read that failed as the port went is no reason to leave out that it went.
TEST(TrendBuffer, ThePortLostAfterAFailedReadIsKept) {
    TrendRig rig;
    rig.Read(LiveRead(4000000, true, 1));
    rig.Read(Unanswered());
    rig.clock.Advance(20);
    rig.PortLost();
    rig.Read(Unanswered());
    EXPECT_EQ(rig.Kinds(), "v|no reply|port lost|port back|no reply|");
    EXPECT_EQ(rig.buffer.At(2).timeMs, rig.Ms(220));
}

TEST(TrendBuffer, TheLastValueIsNotShownAsLiveOnceItIsStale) {
    TrendRig rig;
    rig.Read(LiveRead(9000000, false, 1));  // at 100 ms, then nothing more comes
    EXPECT_EQ(rig.Analog1At(100 + kStaleAfterMs), 9.0);
    EXPECT_EQ(rig.Analog1At(101 + kStaleAfterMs), std::nullopt);
    EXPECT_EQ(rig.Analog1At(99), std::nullopt) << "nothing before the first read";
}

TEST(TrendBuffer, TheRingKeepsTheNewestEntriesWithinItsCapacity) {
    TrendBuffer ring(4);
    ring.SetStaleAfterMs(1000);
    TrendValues values{};
    for (int i = 0; i < 7; ++i) {
        values[kTrendAnalog1] = i;
        ring.AddSample(100 * i, values);
    }
    EXPECT_EQ(ring.Size(), 4u);
    EXPECT_EQ(ring.Added(), 7u);
    EXPECT_EQ(ring.At(0).timeMs, 300);
    EXPECT_EQ(ring.At(3).timeMs, 600);
    EXPECT_EQ(ring.ValueAt(kTrendAnalog1, 450), 4.0) << "looked up across the ring's seam";
    EXPECT_EQ(ring.ValueAt(kTrendAnalog1, 250), std::nullopt) << "dropped";

    // The ring that holds the longest span at the fastest poll.
    EXPECT_GE(TrendBuffer::kCapacity * TrendBuffer::kFastestPollMs, TrendBuffer::kLongestSpanMs);
}

TEST(TrendCsv, HasARowOfThePolledValuesForEveryRead) {
    TrendRig rig;
    rig.Read(LiveRead(4000000, false, 10));
    rig.Read(LiveRead(4250000, true, 11));
    rig.Read(Unanswered());
    rig.Read(LiveRead(20000000, false, 4294967295u));
    const std::vector<TrendSignal> catalogue = TrendSignals("\u00B0C");
    const std::string csv =
        TrendCsv(rig.buffer, catalogue, {kTrendAnalog1, kTrendCount1, kTrendDigIn1 + 2, kTrendTemperature},
                 rig.Ms(0), rig.Ms(1000), QTimeZone(3600));

    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "a spreadsheet reads it as UTF-8";
    const QStringList lines = QString::fromStdString(csv.substr(3)).split('\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        "Time,Local Time,Status,Analog 1 (mA),Pulse Count A,DigIn 3,Temperature (\u00B0C)",
        "2026-12-16T21:30:05.100+01:00,2026-12-16 21:30:05.100,good,4.000000,10,OFF-LO,21.500",
        "2026-12-16T21:30:05.200+01:00,2026-12-16 21:30:05.200,good,4.250000,11,ON-HI,21.500",
        "2026-12-16T21:30:05.300+01:00,2026-12-16 21:30:05.300,no reply,,,,",
        "2026-12-16T21:30:05.400+01:00,2026-12-16 21:30:05.400,good,20.000000,4294967295,OFF-LO,"
        "21.500",
    };
    EXPECT_EQ(lines, expected);

    const std::string shorter = TrendCsv(rig.buffer, catalogue, {kTrendAnalog1}, rig.Ms(150),
                                         rig.Ms(300), QTimeZone(3600));
    EXPECT_EQ(QString::fromStdString(shorter.substr(3)).split('\n', Qt::SkipEmptyParts).size(), 3)
        << "only the reads on the time axis shown";
}

// The two CSV files speak one dialect: the trend's export names the marks
// and a good read's inputs and outputs as the value log does.
TEST(TrendCsv, NamesMarksAndStatesAsTheValueLogDoes) {
    TrendBuffer buffer;
    buffer.SetStaleAfterMs(1000);
    UnitState unit;
    unit.settings[SettingId::InputInversion] = Held<uint32_t>::Read(0b0000110, 0);
    unit.settings[SettingId::OutputInversion] = Held<uint32_t>::Read(0b00001, 0);
    unit.live.readAtMs = 0;
    unit.live.digInState = 0b0000101;  // levels: DigIn 1 high, 2 low, 3 high
    unit.live.digOutState = 0b00010;
    unit.identity.unitType = 10007;  // with pressure compensation, its source switched off
    unit.settings[SettingId::SourceChannel] = Held<uint32_t>::Read(0, 0);
    buffer.AddSample(100, TrendValuesOf(unit, u'F'), TrendWordsOf(unit));
    buffer.AddBreak(200, TrendBreak::PortLost);
    buffer.AddBreak(300, TrendBreak::PortBack);
    buffer.AddBreak(400, TrendBreak::AnotherUnit);
    buffer.AddBreak(500, TrendBreak::PollingPaused);

    const InfoSnapshot logged = SnapshotOf(unit, u'F');
    const TrendPoint& read = buffer.At(0);
    const std::vector<TrendSignal> catalogue = TrendSignals("F");
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        EXPECT_EQ(TrendCellText(catalogue[kTrendDigIn1 + i], kTrendDigIn1 + i, read),
                  logged.inputs[i].state)
            << "DigIn " << i + 1;
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        EXPECT_EQ(TrendCellText(catalogue[kTrendDigOut1 + i], kTrendDigOut1 + i, read),
                  logged.outputs[i].state)
            << "DigOut " << i + 1;
    EXPECT_EQ(logged.inputs[1].state, "ON-LO") << "the case that 1 and 0 could not tell";
    ASSERT_TRUE(logged.pressureCorrection.has_value());
    EXPECT_EQ(TrendCellText(catalogue[kTrendPressureCorrection], kTrendPressureCorrection, read),
              *logged.pressureCorrection);
    EXPECT_EQ(*logged.pressureCorrection, "Disabled");

    std::vector<std::string> statuses;
    for (std::size_t i = 0; i < buffer.Size(); ++i)
        statuses.push_back(TrendStatusText(buffer.At(i)));
    EXPECT_EQ(statuses,
              (std::vector<std::string>{OutcomeWord(LinkOutcome::Good), kPortLostWord,
                                        kPortBackWord, kAnotherUnitWord, kPollingPausedWord}));
}

}  // namespace
