// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/line_record.h"
#include "trend/trend_buffer.h"
#include "unit/time_stamp.h"
#include "unit/unit_state.h"

// The trend's numbers of one unit state, as the information tab shows them.
// tempUnit: the settings file's character ('F' converts the unit's Celsius).
// The pressure correction has no value while the unit's source is disabled
// (the tab shows "Disabled") or the live read was too short to carry it.
TrendValues TrendValuesOf(const UnitState& unit, char16_t tempUnit);
// What names the unit state's inputs and its pressure correction in words.
TrendWords TrendWordsOf(const UnitState& unit);

// Feeds the trend buffer with what the session records: a sample with the
// numbers of the unit state, a gap or the port's loss as a break. Each entry
// is stamped with the wall time of the link's clock.
class TrendFeed {
public:
    TrendFeed(TrendBuffer& buffer, Clock& clock, const QDateTime& startedAt, char16_t tempUnit);

    void Take(const LineRecord& record, const UnitState& unit);

    QDateTime Now() const { return wallTime_.Now(); }

private:
    int64_t NowMs() const { return wallTime_.MsSinceEpoch(); }

    TrendBuffer& buffer_;
    WallTime wallTime_;
    char16_t tempUnit_;
};
