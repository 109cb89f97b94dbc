// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/time_stamp.h"

#include <cstdlib>

#include "platform/clock.h"

// Writes moments as text and derives the current wall time from a start time plus the ticks
// counted since.
std::string TimeStampText(const QDateTime& moment) {
    const int offsetMinutes = moment.offsetFromUtc() / 60;
    // The sign is split off before dividing, so both parts stay positive: -210 minutes gives
    // "-03:30".
    const int size = std::abs(offsetMinutes);
    const QString offset = QStringLiteral("%1%2:%3")
                               .arg(offsetMinutes < 0 ? '-' : '+')
                               .arg(size / 60, 2, 10, QLatin1Char('0'))
                               .arg(size % 60, 2, 10, QLatin1Char('0'));
    return (moment.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + offset).toStdString();
}

std::string SpreadsheetTimeText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

// The tick is read here and paired with startedAt, so any delay between the two shifts every later
// stamp.
WallTime::WallTime(Clock& clock, const QDateTime& startedAt)
    : clock_(clock),
      startedAt_(startedAt),
      startedAtMs_(startedAt.toMSecsSinceEpoch()),
      startTick_(clock.TickCount()) {}

QDateTime WallTime::Now() const {
    return startedAt_.addMSecs(clock_.TickCount() - startTick_);
}

int64_t WallTime::MsSinceEpoch() const {
    return startedAtMs_ + (clock_.TickCount() - startTick_);
}
