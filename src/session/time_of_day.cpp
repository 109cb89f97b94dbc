// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/time_of_day.h"

// Converts to local time only when the system second changes: at 12:00:05.250 local, the stored
// 43205000 plus 250 gives 43205250.
uint32_t TimeOfDay::NowMs() {
    const qint64 nowMs = systemMs_();
    const qint64 second = nowMs / 1000;
    if (second != second_) {
        second_ = second;
        secondStartMs_ = static_cast<uint32_t>(
            QDateTime::fromMSecsSinceEpoch(second * 1000).time().msecsSinceStartOfDay());
    }
    return secondStartMs_ + static_cast<uint32_t>(nowMs - second * 1000);
}
