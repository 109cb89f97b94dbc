#include "app/trend_feed.h"

#include <limits>

#include "modbus/frames.h"
#include "monitor/register_map.h"

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// The pressure correction's pair is carried only by the longer live read.
constexpr uint16_t kCountWithPcor = reg::kPressureCorrection + 2 - reg::kLiveBlock;

uint32_t Pair(const TransactionResult& result, uint16_t reg) {
    return RegValue(result.reply, reg::kLiveBlock, reg, 2);
}

// On (or closed) when the state's bit differs from its inversion bit.
double OnOff(uint32_t state, uint32_t inversion, int bit) {
    return static_cast<double>(((state ^ inversion) >> bit) & 1u);
}

}  // namespace

TrendValues TrendValuesOfLiveRead(const TransactionResult& result, char16_t tempUnit,
                                  bool pcorEnabled) {
    TrendValues values;
    for (int i = 0; i < reg::kChannels; ++i) {
        values[kTrendFrequency1 + i] = Pair(result, reg::kFrequency1 + 2 * i) / 100000.0;
        values[kTrendCount1 + i] = Pair(result, reg::kPulseCount1 + 2 * i);
    }
    for (int i = 0; i < reg::kAnalogInputs; ++i)
        values[kTrendAnalog1 + i] = Pair(result, reg::kAnalog1 + 2 * i) / 1e6;
    const double celsius = Pair(result, reg::kTemperature) / 100.0;
    values[kTrendTemperature] = tempUnit == u'F' ? celsius * 1.8 + 32 : celsius;
    values[kTrendPressureCorrection] = pcorEnabled && result.count >= kCountWithPcor
                                           ? Pair(result, reg::kPressureCorrection) / 1e6
                                           : kNoValue;
    const uint32_t digIn = Pair(result, reg::kDigInState) & 0xFFFF;
    const uint32_t digInInvert = Pair(result, reg::kDigInInvertRead) & 0xFFFF;
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        values[kTrendDigIn1 + i] = OnOff(digIn, digInInvert, i);
    const uint32_t digOut = Pair(result, reg::kDigOutState) & 0xFFFF;
    const uint32_t digOutInvert = Pair(result, reg::kDigOutInvertRead) & 0xFFFF;
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        values[kTrendDigOut1 + i] = OnOff(digOut, digOutInvert, i);
    return values;
}

TrendFeed::TrendFeed(TrendBuffer& buffer, Clock& clock, const QDateTime& startedAt,
                     char16_t tempUnit, std::function<bool()> pcorEnabled)
    : buffer_(buffer),
      wallTime_(clock, startedAt),
      tempUnit_(tempUnit),
      pcorEnabled_(std::move(pcorEnabled)) {}

// A read the unit did not answer well breaks the line, whichever block it
// asked for; while the unit is silent the poll asks for the info block.
void TrendFeed::TakeResult(const TransactionResult& result) {
    if (result.functionCode != kFnReadHolding) return;
    if (!result.Good()) {
        buffer_.AddBreak(NowMs(), TrendBreak::NoGoodRead);
        return;
    }
    if (result.startRegister != reg::kLiveBlock) return;
    buffer_.AddSample(NowMs(),
                      TrendValuesOfLiveRead(result, tempUnit_, pcorEnabled_ && pcorEnabled_()));
}

void TrendFeed::PortLost() {
    buffer_.AddBreak(NowMs(), TrendBreak::PortLost);
}
