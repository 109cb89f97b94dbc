// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>

class Clock;

// A moment as every file of the tool writes it: ISO 8601 with milliseconds and
// the offset from UTC of the zone it was taken in, "2026-12-16T21:30:05.123+00:00".
// The offset is written for local time too, and "+00:00" for UTC rather than
// "Z", so that a ticket compares times from machines in different zones.
std::string TimeStampText(const QDateTime& moment);
// The same moment in the zone it was taken in, without its offset and with a
// space for the "T", "2026-12-16 21:30:05.123": the form spreadsheets
// (gnumeric, LibreOffice) read as a date and time rather than as text. The
// CSV files give it in a column beside the full time stamp.
std::string SpreadsheetTimeText(const QDateTime& moment);
// The names of those two columns in the CSV files' header: "Time,Local Time".
inline constexpr const char* kTimeColumns = "Time,Local Time";

// The wall time at the current tick of a clock, counted on the clock from the
// wall time at which it read its first tick: a change of the wall clock in
// the middle of a recording does not reorder what it stamps.
class WallTime {
public:
    WallTime(Clock& clock, const QDateTime& startedAt);

    QDateTime Now() const;
    // The same moment as milliseconds since the epoch: with every poll, where
    // a local QDateTime would look up its zone again.
    int64_t MsSinceEpoch() const;

private:
    Clock& clock_;
    QDateTime startedAt_;
    int64_t startedAtMs_;
    uint32_t startTick_;
};
