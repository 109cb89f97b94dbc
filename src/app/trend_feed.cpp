// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/trend_feed.h"

#include <limits>

#include "monitor/register_map.h"

namespace {

// Stands for "no reading". NaN compares unequal even to itself, so it has to be tested with
// std::isnan, not ==.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// On (or closed) when the state's bit differs from its inversion bit.
double OnOff(uint16_t state, uint16_t inversion, int bit) {
    // With state 0b0101 and inversion 0b0001 the XOR is 0b0100: bit 0 gives 0.0 and bit 2 gives
    // 1.0.
    return static_cast<double>(((state ^ inversion) >> bit) & 1u);
}

}  // namespace

TrendValues TrendValuesOf(const UnitState& unit, char16_t tempUnit) {
    const LiveValues& live = unit.live;
    TrendValues values;
    // The constants ending in 1 name the first slot of a run, so each run's slots must be
    // consecutive.
    for (int i = 0; i < reg::kChannels; ++i) {
        values[kTrendFrequency1 + i] = live.frequencyHz[i];
        values[kTrendCount1 + i] = live.pulseCount[i];
    }
    for (int i = 0; i < reg::kAnalogInputs; ++i) values[kTrendAnalog1 + i] = live.analogMa[i];
    // 25 degrees Celsius becomes 25 * 1.8 + 32 = 77; any character but 'F' leaves Celsius.
    values[kTrendTemperature] =
        tempUnit == u'F' ? live.temperatureCelsius * 1.8 + 32 : live.temperatureCelsius;
    // A source not yet read counts as 0, which lies outside the range and gives kNoValue.
    const uint32_t source = unit.settings[SettingId::SourceChannel].value.value_or(0);
    values[kTrendPressureCorrection] = source >= 1 && source <= reg::kLastPcorChannel
                                           ? live.pressureCorrection.value_or(kNoValue)
                                           : kNoValue;
    const auto digInInvert =
        static_cast<uint16_t>(unit.settings[SettingId::InputInversion].value.value_or(0));
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        values[kTrendDigIn1 + i] = OnOff(live.digInState, digInInvert, i);
    const auto digOutInvert =
        static_cast<uint16_t>(unit.settings[SettingId::OutputInversion].value.value_or(0));
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        values[kTrendDigOut1 + i] = OnOff(live.digOutState, digOutInvert, i);
    return values;
}

TrendFeed::TrendFeed(TrendBuffer& buffer, Clock& clock, const QDateTime& startedAt,
                     char16_t tempUnit)
    : buffer_(buffer), wallTime_(clock, startedAt), tempUnit_(tempUnit) {}

// The sample is taken from `unit`, so it must already hold what this change brought. A good read
// without live values adds neither sample nor break.
void TrendFeed::TakeChange(const UnitChange& change, const UnitState& unit) {
    switch (change.kind) {
        case UnitChange::Kind::GoodRead:
            if (change.LiveValuesRead()) buffer_.AddSample(NowMs(), TrendValuesOf(unit, tempUnit_));
            break;
        case UnitChange::Kind::ReadFailed:
            buffer_.AddBreak(NowMs(), TrendBreak::NoGoodRead);
            break;
        case UnitChange::Kind::PortLost:
            buffer_.AddBreak(NowMs(), TrendBreak::PortLost);
            break;
        case UnitChange::Kind::SettingConfirmed:
        case UnitChange::Kind::AnotherUnit:
            break;
    }
}
