/*
 * Writes a CSV log to an open file: a header, then one row for each reading or gap. The
 * constructor writes the header and counts the value columns, a count that gap rows later need.
 * Both append methods go through WriteRow, which stamps, quotes and writes the row, then flushes
 * if the interval has passed. The file and the clock are held by reference and used in the
 * destructor, so both must outlive the log.
 */
#include "monitor/value_log.h"

#include "monitor/outcome_words.h"

// A quote inside quoted text is doubled: a"b becomes "a""b".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

ValueLog::ValueLog(QFileDevice& out, Clock& clock, const QDateTime& startedAt,
                   const std::string& tempUnit)
    : out_(out),
      clock_(clock),
      startedAt_(startedAt),
      startTick_(clock.TickCount()),
      lastFlushTick_(startTick_) {
    std::string header = "Time,Status";
    // An empty snapshot will do, as only the field names are used here.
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
    // One empty value per header column keeps gap rows as wide as the others.
    WriteRow(OutcomeWord(outcome, exceptionCode), std::vector<std::string>(valueColumns_));
}

void ValueLog::WriteRow(const std::string& status, const std::vector<std::string>& values) {
    std::string row = TimeStamp() + "," + CsvField(status);
    for (const std::string& value : values) row += "," + CsvField(value);
    row += "\n";
    out_.write(row.data(), static_cast<qint64>(row.size()));
    pending_ = true;
    ++rows_;
    FlushIfDue();
}

void ValueLog::FlushIfDue() {
    // Only a new row brings this check, so the last rows may wait for the destructor.
    if (pending_ && clock_.TickCount() - lastFlushTick_ >= kFlushEveryMs) Flush();
}

void ValueLog::Flush() {
    out_.flush();
    pending_ = false;
    lastFlushTick_ = clock_.TickCount();
}

// Counted on the clock from the start, so a change of the wall clock in the
// middle of a log does not reorder its rows.
std::string ValueLog::TimeStamp() {
    // Unsigned subtraction survives a wrap: from 4294967290 to 4 is 10 ms.
    const uint32_t elapsed = clock_.TickCount() - startTick_;
    return startedAt_.addMSecs(elapsed).toString(Qt::ISODateWithMs).toStdString();
}
