// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/status_decoder.h"
#include "trend/trend_buffer.h"
#include "unit/time_stamp.h"
#include "unit/unit_state.h"

// The trend's numbers of one unit state, as the information tab shows them.
// tempUnit: the settings file's character ('F' converts the unit's Celsius).
// The pressure correction has no value while the unit's source is disabled
// (the tab shows "Disabled") or the live read was too short to carry it.
TrendValues TrendValuesOf(const UnitState& unit, char16_t tempUnit);

// Feeds the trend buffer from the changes of the unit state: every live read
// is a sample, a transaction that got no good reply or the port's loss a
// break. Each entry is stamped with the wall time of the link's clock.
class TrendFeed {
public:
    TrendFeed(TrendBuffer& buffer, Clock& clock, const QDateTime& startedAt, char16_t tempUnit);

    void TakeChange(const UnitChange& change, const UnitState& unit);

    QDateTime Now() const { return wallTime_.Now(); }

private:
    int64_t NowMs() const { return wallTime_.MsSinceEpoch(); }

    TrendBuffer& buffer_;
    WallTime wallTime_;
    char16_t tempUnit_;
};
