// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

// The local time of day, as QTime::currentTime() gives it, for a caller that
// asks with every poll. Turning the system's time into local time reads the
// time zone again each time (on Linux a look at the zone file); a zone's
// offset changes only on a whole second, so here the local time is worked
// out once per second of the system clock and the milliseconds added to it.
// For one thread.
class TimeOfDay {
public:
    // Milliseconds since 1970 (UTC), of the system clock unless a test gives its own.
    using SystemMs = std::function<qint64()>;
    explicit TimeOfDay(SystemMs systemMs = &QDateTime::currentMSecsSinceEpoch)
        : systemMs_(std::move(systemMs)) {}

    // Milliseconds since local midnight.
    uint32_t NowMs();

private:
    SystemMs systemMs_;
    qint64 second_ = std::numeric_limits<qint64>::min();  // system seconds since 1970
    uint32_t secondStartMs_ = 0;                          // its start, local
};
