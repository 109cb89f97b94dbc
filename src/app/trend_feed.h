#pragma once

#include <functional>

#include "modbus/transaction.h"
#include "monitor/time_stamp.h"
#include "monitor/trend_buffer.h"

// Where the trend's numbers come from today: each good reply to a read of the
// live block, its registers taken where the register map puts them, the way
// the decoder reads them for the tab. Kept in this one place so that the
// trend can take the unit's state instead when the tool has one.
//
// tempUnit: the settings file's character ('F' converts the unit's Celsius);
// pcorEnabled: the unit has a channel for the pressure correction (the tab
// shows "Disabled" otherwise, and the trend no value).
TrendValues TrendValuesOfLiveRead(const TransactionResult& result, char16_t tempUnit,
                                  bool pcorEnabled);

// Feeds the trend buffer from the poll cycle's results and the port's
// coming and going, each entry stamped with the wall time of the link's
// clock.
class TrendFeed {
public:
    TrendFeed(TrendBuffer& buffer, Clock& clock, const QDateTime& startedAt, char16_t tempUnit,
              std::function<bool()> pcorEnabled);

    // Every transaction's result, after it has been decoded into the window.
    void TakeResult(const TransactionResult& result);
    void PortLost();

    TrendBuffer& Buffer() { return buffer_; }
    QDateTime Now() const { return wallTime_.Now(); }

private:
    int64_t NowMs() const { return wallTime_.Now().toMSecsSinceEpoch(); }

    TrendBuffer& buffer_;
    WallTime wallTime_;
    char16_t tempUnit_;
    std::function<bool()> pcorEnabled_;
};
