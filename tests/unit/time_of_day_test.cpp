// SPDX-License-Identifier: GPL-3.0-or-later
// The local time of day that the status line gives each transaction.

#include "session/time_of_day.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTime>
#include <ctime>

namespace {

// The process's time zone for the life of the object, put back afterwards.
class InZone {
public:
    explicit InZone(const char* zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~InZone() {
        if (hadZone_) {
            qputenv("TZ", saved_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadZone_;
    QByteArray saved_;
};

qint64 Utc(int year, int month, int day, int hour, int minute, int second, int ms) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC)
        .toMSecsSinceEpoch();
}

// Zones written out, so no zone files are needed. In EST5EDT summer time
// began at 07:00 UTC on 10 March 2024 and ended at 06:00 UTC on 3 November.
TEST(TimeOfDay, IsTheLocalTimeOfDayOfEachInstant) {
    const qint64 instants[] = {
        Utc(2024, 6, 1, 12, 0, 0, 0),      // a second starts
        Utc(2024, 6, 1, 12, 0, 0, 999),    // and ends
        Utc(2024, 6, 1, 12, 0, 1, 1),      // the next one
        Utc(2024, 6, 1, 12, 0, 1, 500),    // within it
        Utc(2024, 3, 10, 6, 59, 59, 999),  // just before summer time
        Utc(2024, 3, 10, 7, 0, 0, 0),      // its first instant
        Utc(2024, 11, 3, 5, 59, 59, 998),  // its last second
        Utc(2024, 11, 3, 6, 0, 0, 2),      // an hour back
        Utc(2024, 6, 1, 18, 14, 59, 999),  // just before midnight in Kathmandu
        Utc(2024, 6, 1, 18, 15, 0, 0),     // midnight there
    };
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30", "NPT-5:45"}) {
        const InZone in(zone);
        qint64 system = 0;
        TimeOfDay timeOfDay([&system] { return system; });
        for (const qint64 instant : instants) {
            system = instant;
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant);
            EXPECT_EQ(timeOfDay.NowMs(), static_cast<uint32_t>(local.time().msecsSinceStartOfDay()))
                << zone << ", " << local.toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

TEST(TimeOfDay, ReadsTheSystemClock) {
    const InZone in("IST-5:30");
    TimeOfDay timeOfDay;
    constexpr int kDayMs = 24 * 3600 * 1000;
    const int before = QTime::currentTime().msecsSinceStartOfDay();
    const int now = static_cast<int>(timeOfDay.NowMs());
    const int after = QTime::currentTime().msecsSinceStartOfDay();
    // Between the two readings, on a clock that wraps at midnight.
    EXPECT_LE((now - before + kDayMs) % kDayMs, (after - before + kDayMs) % kDayMs);
}

}  // namespace
