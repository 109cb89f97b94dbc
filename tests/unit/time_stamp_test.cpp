// SPDX-License-Identifier: GPL-3.0-or-later
// Every time stamp the tool writes carries its offset from UTC, so that a
// ticket compares times taken on machines in different zones.

#include "unit/time_stamp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/temp_folder.h"
#include "takehome/value_log.h"
#include "trend/trend_buffer.h"
#include "trend/trend_export.h"
#include "unit/unit_report.h"

namespace {

// The zone's offset is given in seconds, so -(5 * 3600 + 30 * 60) is -19800 and must come out as
// -05:30, the one sign covering hours and minutes. A zero offset is written in full as +00:00, and
// a whole second still gets its three millisecond digits.
TEST(TimeStampText, WritesTheOffsetOfTheMomentsZone) {
    const QDate day(2026, 12, 16);
    const QTime time(21, 30, 5, 123);
    const std::vector<std::pair<QDateTime, std::string>> cases = {
        {QDateTime(day, time, QTimeZone::utc()), "2026-12-16T21:30:05.123+00:00"},
        {QDateTime(day, time, QTimeZone(7200)), "2026-12-16T21:30:05.123+02:00"},
        {QDateTime(day, time, QTimeZone(-(5 * 3600 + 30 * 60))), "2026-12-16T21:30:05.123-05:30"},
        {QDateTime(day, QTime(0, 0), QTimeZone(0)), "2026-12-16T00:00:00.000+00:00"},
    };
    for (const auto& [moment, text] : cases) EXPECT_EQ(TimeStampText(moment), text);
}

TEST(WallTime, CountsOnTheClockFromItsStart) {
    // The counter starts 16 ticks before it wraps, so after 35 ms it reads 19, and only a
    // difference taken modulo 2^32 gives 35 again. The wall time goes from 23:59:59.990 to
    // 00:00:00.025, so the date has to move on too.
    FakeClock clock(0xFFFFFFF0u);
    const QDateTime start(QDate(2026, 12, 16), QTime(23, 59, 59, 990), QTimeZone(0));
    const WallTime wall(clock, start);
    clock.Advance(35);  // across the tick wrap and midnight
    EXPECT_EQ(wall.Now(), start.addMSecs(35));
    EXPECT_EQ(wall.MsSinceEpoch(), start.addMSecs(35).toMSecsSinceEpoch());
}

// The moment as the tool takes it, in the machine's own zone: the offset
// must be written for local time too, not only for a fixed offset.
const QDateTime kMoment(QDate(2026, 12, 16), QTime(21, 30, 5, 123));

// The sign is taken apart from the digits because integer division would lose it below one hour:
// -30 / 60 is 0. An offset of -19800 s is -330 minutes and gives '-', 05 and 30.
std::string LocalOffsetOf(const QDateTime& moment) {
    const int minutes = moment.offsetFromUtc() / 60;
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? '-' : '+')
        .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
        .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// The second line's first field of a CSV text.
std::string FirstRowTime(const std::string& csv) {
    // value() yields an empty string for a missing line or field, so a writer that gives no row
    // fails the comparison instead of reading out of range.
    const QStringList lines = QString::fromStdString(csv).split('\n');
    return lines.value(1).split(',').value(0).toStdString();
}

std::string ValueLogStamp(TempFolder& folder) {
    QFile file(QString::fromStdString(folder.PathOf("values.csv")));
    if (!file.open(QIODevice::WriteOnly)) return "<not opened>";
    FakeClock clock;
    {
        // The clock is not advanced after the log is given kMoment, so the gap's row must carry
        // that very moment. The inner block ends the log's life before its file is closed and read
        // back.
        ValueLog log(file, clock, kMoment, "\u00B0F");
        log.AppendGap(LinkOutcome::NoReply);
    }
    file.close();
    return FirstRowTime(TempFolder::ReadFile(folder.PathOf("values.csv")));
}

UnitReport ReportAtTheMoment() {
    UnitReport report;
    report.takenAt = kMoment;
    return report;
}

std::string ReportTextStamp() {
    const QRegularExpressionMatch taken =
        QRegularExpression(QStringLiteral("Taken: +(\\S+)\\n"))
            .match(QString::fromStdString(ReportText(ReportAtTheMoment())));
    return taken.captured(1).toStdString();
}

std::string ReportJsonStamp() {
    return QJsonDocument::fromJson(ReportJson(ReportAtTheMoment()))
        .object()
        .value("taken_at")
        .toString()
        .toStdString();
}

std::string TrendExportStamp() {
    TrendBuffer buffer;
    const int64_t ms = kMoment.toMSecsSinceEpoch();
    buffer.AddSample(ms, TrendValues{});
    // The range starts and ends at the sample's own time, so the row appears only if both ends are
    // included. substr(3) drops the three-byte UTF-8 mark ahead of the header.
    return FirstRowTime(
        TrendCsv(buffer, TrendSignals("\u00B0F"), {kTrendAnalog1}, ms, ms).substr(3));
}

TEST(TimeStamps, EveryFileTheToolWritesCarriesTheUtcOffset) {
    TempFolder folder;
    // Only the offset depends on the machine's zone, so it is worked out from kMoment while the
    // rest is fixed text.
    const std::string expected = "2026-12-16T21:30:05.123" + LocalOffsetOf(kMoment);
    const std::vector<std::pair<const char*, std::function<std::string()>>> writers = {
        {"value log", [&] { return ValueLogStamp(folder); }},
        {"report text", ReportTextStamp},
        {"report JSON", ReportJsonStamp},
        {"trend export", TrendExportStamp},
    };
    for (const auto& [writer, stamp] : writers) EXPECT_EQ(stamp(), expected) << writer;
}

TEST(TimeStamps, TheReportReadsItsOwnTimeBackToTheMillisecond) {
    const UnitReport back = ReadReportJson(ReportJson(ReportAtTheMoment()));
    EXPECT_EQ(back.takenAt.toMSecsSinceEpoch(), kMoment.toMSecsSinceEpoch());
}

}  // namespace
