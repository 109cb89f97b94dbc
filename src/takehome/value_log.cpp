// SPDX-License-Identifier: GPL-3.0-or-later
#include "takehome/value_log.h"

#include "unit/display_text.h"
#include "unit/outcome_words.h"

namespace {

// Writes readings as CSV rows under a header whose columns are fixed when the log is made. Each
// Append method picks a status word and hands it to WriteRow, which stamps the row, writes it and
// flushes when the last flush is old enough. Rows without a reading are padded to the header's
// width with the column count the constructor kept. The output device is only borrowed and must
// outlive the log, because the destructor flushes it.
constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ValueLog::ValueLog(QFileDevice& out, Clock& clock, const QDateTime& startedAt,
                   const std::string& tempUnit)
    : out_(out),
      clock_(clock),
      wallTime_(clock, startedAt),
      lastFlushTick_(clock.TickCount()) {
    std::string header = kUtf8ByteOrderMark + std::string(kTimeColumns) + ",Status";
    // Only the names matter here, so an empty snapshot will do. The order set here, time, status,
    // then values, has to match the one in WriteRow.
    for (const SnapshotField& field : SnapshotFields(InfoSnapshot{}, tempUnit)) {
        header += "," + CsvField(field.name);
        ++valueColumns_;
    }
    header += "\n";
    out_.write(header.data(), static_cast<qint64>(header.size()));
    Flush();  // the file names its columns from the start
}

ValueLog::~ValueLog() {
    Flush();
}

void ValueLog::AppendValues(const InfoSnapshot& snapshot) {
    std::vector<std::string> values;
    for (const SnapshotField& field : SnapshotFields(snapshot, snapshot.temperatureUnit))
        values.push_back(field.value);
    WriteRow(OutcomeWord(LinkOutcome::Good), values);
}

void ValueLog::AppendGap(LinkOutcome outcome, uint8_t exceptionCode) {
    // One empty string for each value column keeps the row as wide as the header: with three value
    // columns it ends in ",,,".
    WriteRow(OutcomeWord(outcome, exceptionCode), std::vector<std::string>(valueColumns_));
}

void ValueLog::AppendPortLost() {
    WriteRow(kPortLostWord, std::vector<std::string>(valueColumns_));
}

void ValueLog::AppendPortBack() {
    WriteRow(kPortBackWord, std::vector<std::string>(valueColumns_));
}

void ValueLog::AppendAnotherUnit() {
    WriteRow(kAnotherUnitWord, std::vector<std::string>(valueColumns_));
}

void ValueLog::AppendPollingPaused() {
    WriteRow(kPollingPausedWord, std::vector<std::string>(valueColumns_));
}

void ValueLog::WriteRow(const std::string& status, const std::vector<std::string>& values) {
    // Read once, so that both time columns tell the same instant.
    const QDateTime now = wallTime_.Now();
    std::string row = TimeStampText(now) + "," + SpreadsheetTimeText(now) + "," + CsvField(status);
    for (const std::string& value : values) row += "," + CsvField(value);
    row += "\n";
    out_.write(row.data(), static_cast<qint64>(row.size()));
    pending_ = true;
    ++rows_;
    FlushIfDue();
}

void ValueLog::FlushIfDue() {
    // Without a pending row the owner's timer calls cost no flush. A row written 999 ms after the
    // last flush waits, one written at 1000 ms goes out at once.
    if (pending_ && clock_.TickCount() - lastFlushTick_ >= kFlushEveryMs) Flush();
}

void ValueLog::Flush() {
    out_.flush();
    pending_ = false;
    lastFlushTick_ = clock_.TickCount();
}
