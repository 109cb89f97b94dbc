// SPDX-License-Identifier: GPL-3.0-or-later
#include "takehome/value_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/temp_folder.h"
#include "unit/display_text.h"

namespace {

// Checks what ValueLog puts on the disk as values, silences and port events come in, and how
// CsvField quotes text. The tests append rows through LogRig while a fake clock is moved by hand,
// then read the file back by its path, so that a row still held in memory does not count as
// written. The snapshot built here fills the value rows: its tick is the one thing a test varies,
// and the rest is fixed so that cells can be compared literally. Array positions count from 0, so
// inputs[2] comes back as DigIn 3 and outputs[0] as DigOut 1.
InfoSnapshot Values(const std::string& tick) {
    InfoSnapshot s;
    s.serialNumber = "001234-56789A";
    s.version = "1v01r05 [3F2A]";
    s.tick = tick;
    s.temperature = "74.2";
    s.temperatureUnit = "\u00B0F";
    s.frequency = {"1234.50", "500.250", "60.0000"};
    s.inputs[2] = {"Rev Endstop", "ON-HI"};
    s.outputs[0] = {"Launch Pulse", "CLOSED"};
    s.analog[7] = "20.0000";
    s.pressureCorrection = "Disabled";
    return s;
}

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// A log on a file of a test folder, its clock at a tick near the wrap.
struct LogRig {
    // What another program reading the file would find on the disk now,
    // after the byte order mark.
    QStringList LinesOnDisk() const {
        const std::string bytes = TempFolder::ReadFile(path);
        // rfind with position 0 can match nowhere but at the start, so this is a "begins with"
        // test. A file without the mark gives one placeholder line, which shows up in the failure
        // message instead of a wrongly cut header.
        if (bytes.rfind(kByteOrderMark, 0) != 0) return {"<no byte order mark>"};
        const QString text = QString::fromStdString(bytes.substr(3));
        QStringList lines = text.split('\n');
        lines.removeLast();  // after the last line break
        return lines;
    }

    // The order of the members matters, as they are built from the top down and destroyed in
    // reverse. The file has to be open before the log is made, because the log writes its header
    // at once, and the log must go before the clock and the file it refers to.
    TempFolder folder;
    std::string path = folder.PathOf("values.csv");
    QFile file{QString::fromStdString(path)};
    const bool opened = file.open(QIODevice::WriteOnly);
    // 256 ms before a 32-bit millisecond counter returns to 0, so the first advance of 450 ms
    // already crosses the wrap.
    FakeClock clock{0xFFFFFF00u};
    const QDateTime start{QDate(2024, 5, 17), QTime(14, 32, 5), QTimeZone(7200)};
    ValueLog log{file, clock, start, "\u00B0F"};
};

TEST(ValueLog, ASilenceIsARowThatSaysSoBetweenRowsOfValues) {
    LogRig rig;
    ASSERT_TRUE(rig.opened);
    rig.log.AppendValues(Values("100"));
    rig.clock.Advance(450);
    rig.log.AppendGap(LinkOutcome::NoReply);
    rig.clock.Advance(450);
    rig.log.AppendGap(LinkOutcome::Damaged);
    rig.clock.Advance(200);
    rig.log.AppendValues(Values("1200"));
    rig.log.Flush();

    const QStringList lines = rig.LinesOnDisk();
    ASSERT_EQ(lines.size(), 5);
    const QStringList header = lines[0].split(',');
    EXPECT_EQ(header.mid(0, 4), (QStringList{"Time", "Local Time", "Status", "S/No"}));
    EXPECT_TRUE(header.contains("Temperature (\u00B0F)"));
    EXPECT_TRUE(header.contains("Frequency A (Hz)"));
    EXPECT_TRUE(header.contains("DigIn 7"));
    EXPECT_EQ(header.last(), "Pressure Correction");
    for (const QString& line : lines)
        EXPECT_EQ(line.split(',').size(), header.size()) << line.toStdString();

    // Finds a cell by the header's text, so the column must be spelled exactly as in the file:
    // indexOf gives -1 for an unknown one. Splitting at commas is enough here because no value in
    // the rows holds a comma.
    const auto cell = [&](int row, const QString& column) {
        return lines[row].split(',')[header.indexOf(column)];
    };
    EXPECT_EQ(cell(1, "Time"), "2024-05-17T14:32:05.000+02:00");
    EXPECT_EQ(cell(1, "Local Time"), "2024-05-17 14:32:05.000") << "read by spreadsheets as a time";
    EXPECT_EQ(cell(1, "Status"), "good");
    EXPECT_EQ(cell(1, "Tick (ms)"), "100");
    EXPECT_EQ(cell(1, "Frequency A (Hz)"), "1234.50");
    EXPECT_EQ(cell(1, "DigIn 3"), "ON-HI");
    EXPECT_EQ(cell(1, "DigOut 1"), "CLOSED");
    EXPECT_EQ(cell(2, "Time"), "2024-05-17T14:32:05.450+02:00");
    EXPECT_EQ(cell(2, "Status"), "no reply");
    EXPECT_EQ(cell(3, "Status"), "damaged reply");
    for (int row : {2, 3}) {
        EXPECT_EQ(cell(row, "Tick (ms)"), "") << "no value is repeated across the silence";
        EXPECT_EQ(cell(row, "DigIn 3"), "");
    }
    // 450 + 450 + 200 = 1100 ms after the start at 14:32:05. Elapsed time has to be taken as an
    // unsigned difference of ticks, or this row would jump in time.
    EXPECT_EQ(cell(4, "Time"), "2024-05-17T14:32:06.100+02:00") << "across the tick wrap";
    EXPECT_EQ(cell(4, "Local Time"), "2024-05-17 14:32:06.100");
    EXPECT_EQ(cell(4, "Tick (ms)"), "1200");
    EXPECT_EQ(rig.log.Rows(), 4u);
}

TEST(ValueLog, RowsReachTheFileWithinASecond) {
    LogRig rig;
    ASSERT_EQ(rig.LinesOnDisk().size(), 1) << "the header at once";
    // Ten rows go in at 0, 99 and so on up to 891 ms, and the clock stops at 990.
    for (int i = 0; i < 10; ++i) {
        rig.log.AppendValues(Values(std::to_string(i)));
        rig.clock.Advance(99);
    }
    EXPECT_EQ(rig.LinesOnDisk().size(), 1) << "990 ms: still held";
    rig.clock.Advance(10);
    rig.log.AppendGap(LinkOutcome::NoReply);
    EXPECT_EQ(rig.LinesOnDisk().size(), 12) << "1000 ms: every row written through";

    // The line goes quiet: the owner's timer brings the last row out.
    rig.log.AppendGap(LinkOutcome::NoReply);
    // The second gap row was appended at the very moment of the last write, so 999 ms later it is
    // not yet due and 1 ms more makes it so.
    rig.clock.Advance(999);
    rig.log.FlushIfDue();
    EXPECT_EQ(rig.LinesOnDisk().size(), 12);
    rig.clock.Advance(1);
    rig.log.FlushIfDue();
    EXPECT_EQ(rig.LinesOnDisk().size(), 13);
}

TEST(ValueLog, ThePortGoingAndComingBackAnotherUnitAndAPauseAreRowsOfTheirOwn) {
    LogRig rig;
    rig.log.AppendValues(Values("100"));
    rig.clock.Advance(100);
    rig.log.AppendPortLost();
    rig.clock.Advance(60000);  // a minute without the port
    rig.log.AppendPortBack();
    rig.log.AppendAnotherUnit();  // the cable was moved meanwhile
    rig.log.AppendValues(Values("60200"));
    rig.log.AppendPollingPaused();  // the configuration tab is shown
    rig.log.Flush();

    const QStringList lines = rig.LinesOnDisk();
    ASSERT_EQ(lines.size(), 7);
    QStringList statuses;
    for (int i = 1; i < lines.size(); ++i) statuses.append(lines[i].split(',')[2]);
    EXPECT_EQ(statuses, (QStringList{"good", "port lost", "port back", "another unit", "good",
                                     "polling paused"}));
    // The rows are stamped when the event is reported: the loss at 100 ms, the return 60000 ms
    // later, with nothing written for the minute between.
    EXPECT_EQ(lines[2].split(',')[0], "2024-05-17T14:32:05.100+02:00");
    EXPECT_EQ(lines[3].split(',')[0], "2024-05-17T14:33:05.100+02:00");
    EXPECT_EQ(lines[2].split(',').size(), lines[0].split(',').size());
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1234.50", "1234.50"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

}  // namespace
