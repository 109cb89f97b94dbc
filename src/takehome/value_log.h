// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QFileDevice>
#include <cstdint>
#include <string>

#include "modbus/transaction.h"
#include "platform/clock.h"
#include "unit/info_snapshot.h"
#include "unit/time_stamp.h"

// The information tab logged to a CSV file, one row per live read: a header
// row naming the columns with their units, then the time stamp of each read
// (ISO 8601 with milliseconds and the UTC offset), whether the unit answered,
// and every value as the tab shows it. A read without a good reply is a row
// that says so, with no values, never a repeat of the last ones; so is the
// moment the port went away and the moment it came back. The file starts
// with a UTF-8 byte order mark, so that a spreadsheet shows "°" as it is.
//
// Rows are written through to the file at least once a second, so a laptop
// closed in the middle loses at most the last second: each row written a
// second or more after the last flush flushes, and the owner calls
// FlushIfDue from a timer so that the last rows do not wait for a next one.
class ValueLog {
public:
    static constexpr uint32_t kFlushEveryMs = 1000;

    // out: open for writing. The time stamps count from startedAt, the wall
    // time at which the clock read its current tick; tempUnit names the
    // temperature's unit in the header ("°F").
    ValueLog(QFileDevice& out, Clock& clock, const QDateTime& startedAt,
             const std::string& tempUnit);
    ~ValueLog();
    ValueLog(const ValueLog&) = delete;
    ValueLog& operator=(const ValueLog&) = delete;

    // A good read of the live block, as the information tab then showed it.
    void AppendValues(const InfoSnapshot& snapshot);
    // A read of the live block that got no good reply: the outcome's word
    // and empty values.
    void AppendGap(LinkOutcome outcome, uint8_t exceptionCode = 0);
    // The port went away; it came back (a transaction reached it again).
    void AppendPortLost();
    void AppendPortBack();
    // Another unit was confirmed on the line: the rows after this are its.
    void AppendAnotherUnit();
    // Polling paused while the configuration tab is shown: no rows until it
    // goes on.
    void AppendPollingPaused();

    void FlushIfDue();
    void Flush();

    uint64_t Rows() const { return rows_; }

private:
    void WriteRow(const std::string& status, const std::vector<std::string>& values);

    QFileDevice& out_;
    Clock& clock_;
    WallTime wallTime_;
    uint32_t lastFlushTick_;
    bool pending_ = false;
    uint64_t rows_ = 0;
    size_t valueColumns_ = 0;
};

