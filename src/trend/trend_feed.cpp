// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_feed.h"

#include "unit/register_map.h"
#include "unit/unit_texts.h"

// Translates what the session records into entries of the trend buffer. Take gets a line record
// with the unit state; a sample becomes numbers plus the words that name them later, the other
// kinds become a break with its reason. The time stamp is read from the wall clock during the
// call, not from the record, so a record handed over late is stamped late.
TrendValues TrendValuesOf(const UnitState& unit, char16_t tempUnit) {
    const LiveValues& live = unit.live;
    TrendValues values;
    for (int i = 0; i < reg::kChannels; ++i) {
        values[kTrendFrequency1 + i] = live.frequencyHz[i];
        values[kTrendCount1 + i] = live.pulseCount[i];
    }
    for (int i = 0; i < reg::kAnalogInputs; ++i) values[kTrendAnalog1 + i] = live.analogMa[i];
    // Converted before it is stored, so readers of the buffer get the temperature in the shown
    // unit.
    values[kTrendTemperature] = TemperatureShown(live.temperatureCelsius, tempUnit);
    values[kTrendPressureCorrection] = PressureCorrectionEnabled(unit)
                                           ? live.pressureCorrection.value_or(kNoTrendValue)
                                           : kNoTrendValue;
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        values[kTrendDigIn1 + i] = InputOn(unit, i) ? 1 : 0;
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        values[kTrendDigOut1 + i] = OutputClosed(unit, i) ? 1 : 0;
    return values;
}

TrendWords TrendWordsOf(const UnitState& unit) {
    // An inversion setting without a value counts as 0, no input inverted. A unit without the
    // extended configuration is not marked as disabled, though its correction may have no value.
    return {static_cast<uint16_t>(unit.settings[SettingId::InputInversion].value.value_or(0)),
            unit.identity.HasExtendedConfig() && !PressureCorrectionEnabled(unit)};
}

// The buffer is held by reference and must outlive the feed.
TrendFeed::TrendFeed(TrendBuffer& buffer, Clock& clock, const QDateTime& startedAt,
                     char16_t tempUnit)
    : buffer_(buffer), wallTime_(clock, startedAt), tempUnit_(tempUnit) {}

void TrendFeed::Take(const LineRecord& record, const UnitState& unit) {
    switch (record.kind) {
        case LineRecord::Kind::Sample:
            buffer_.AddSample(NowMs(), TrendValuesOf(unit, tempUnit_), TrendWordsOf(unit));
            break;
        case LineRecord::Kind::Gap:
            // The one break that carries an outcome and exception code; the export reads them for
            // this reason alone.
            buffer_.AddBreak(NowMs(), TrendBreak::NoGoodRead, record.outcome, record.exceptionCode);
            break;
        case LineRecord::Kind::PortLost:
            buffer_.AddBreak(NowMs(), TrendBreak::PortLost);
            break;
        case LineRecord::Kind::PortBack:
            buffer_.AddBreak(NowMs(), TrendBreak::PortBack);
            break;
        case LineRecord::Kind::AnotherUnit:
            buffer_.AddBreak(NowMs(), TrendBreak::AnotherUnit);
            break;
        case LineRecord::Kind::PollingPaused:
            buffer_.AddBreak(NowMs(), TrendBreak::PollingPaused);
            break;
    }
}
