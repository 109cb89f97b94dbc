// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "modbus/transaction.h"
#include "unit/register_map.h"

// The values of the information tab that the trend can draw, as numbers, in
// the order of the tab: the three channels' frequencies and counts, the
// analog inputs, the temperature, the pressure correction, then the digital
// inputs and outputs (1 on or closed, 0 off or open).
inline constexpr std::size_t kTrendFrequency1 = 0;
inline constexpr std::size_t kTrendCount1 = kTrendFrequency1 + reg::kChannels;
inline constexpr std::size_t kTrendAnalog1 = kTrendCount1 + reg::kChannels;
inline constexpr std::size_t kTrendTemperature = kTrendAnalog1 + reg::kAnalogInputs;
inline constexpr std::size_t kTrendPressureCorrection = kTrendTemperature + 1;
inline constexpr std::size_t kTrendDigIn1 = kTrendPressureCorrection + 1;
inline constexpr std::size_t kTrendDigOut1 = kTrendDigIn1 + reg::kDigitalInputs;
inline constexpr std::size_t kTrendSignalCount = kTrendDigOut1 + reg::kDigitalOutputs;

// What the trend knows of one value: the key under which the settings file
// remembers it chosen, its name as the tab and the value log call it, its
// unit, the decimals its register carries, and whether it is drawn in steps.
struct TrendSignal {
    std::string key;   // "ANALOG1"
    std::string name;  // "Analog 1"
    std::string unit;  // "mA"; empty for a count or a digital state
    int decimals = 0;
    bool digital = false;
};

// Every value the trend can draw, indexed as above; tempUnit names the
// temperature's unit ("°F").
std::vector<TrendSignal> TrendSignals(const std::string& tempUnit);

// One read's values; NaN where the read did not carry a value (the pressure
// correction of a unit without it).
using TrendValues = std::array<double, kTrendSignalCount>;
inline constexpr double kNoTrendValue = std::numeric_limits<double>::quiet_NaN();

// Why a line has a gap from a moment on.
enum class TrendBreak {
    NoGoodRead,     // a read of the live block got no good reply
    PortLost,       // the port went away or failed
    PortBack,       // a transaction reached the port again; no good read yet
    Silence,        // no read came for longer than values stay fresh
    AnotherUnit,    // another unit was confirmed on the line
    PollingPaused,  // the configuration tab is shown
};

// What a good read's states are named by besides its numbers, as the panels
// and the value log name them: the input inversion mask (an input on at a low
// level is "ON-LO"), and the pressure correction switched off at its source
// ("Disabled").
struct TrendWords {
    uint16_t inputInversion = 0;
    bool pressureCorrectionDisabled = false;
};

// One entry of the trend: a good read's values, or a break with no values.
struct TrendPoint {
    int64_t timeMs = 0;  // wall time, milliseconds since the epoch
    std::optional<TrendBreak> gap;
    TrendValues values{};  // all NaN at a break
    TrendWords words;      // of a good read
    // How a NoGoodRead's read ended.
    LinkOutcome outcome = LinkOutcome::Good;
    uint8_t exceptionCode = 0;

    bool IsBreak() const { return gap.has_value(); }
};

// The values over time, kept as numbers in a ring of fixed size: when it is
// full the oldest entry makes room. Every read adds at most one entry, and
// ticks come no faster than the shortest poll interval, so the ring holds the
// longest span at the fastest poll; its memory is bounded by kCapacity
// entries of sizeof(TrendPoint) bytes.
class TrendBuffer {
public:
    static constexpr int64_t kLongestSpanMs = 60 * 60 * 1000;
    static constexpr int64_t kFastestPollMs = 75;
    static constexpr std::size_t kCapacity = kLongestSpanMs / kFastestPollMs;

    explicit TrendBuffer(std::size_t capacity = kCapacity);

    // A value is fresh for this long after its read (three poll periods, set
    // by the owner as the line rate and interval change).
    void SetStaleAfterMs(uint32_t ms) { staleAfterMs_ = ms; }
    uint32_t StaleAfterMs() const { return staleAfterMs_; }

    // A good read. When the last read is older than the values stay fresh, a
    // Silence break is put first at the moment they went stale, so that the
    // line is not drawn across the time nothing was read.
    void AddSample(int64_t timeMs, const TrendValues& values, const TrendWords& words = {});
    // No good read at timeMs, for the reason given (with NoGoodRead, how the
    // read ended). A break for the same reason as the one before it is not
    // kept: the line is already broken, and it says why; a break for another
    // reason is (a failed read, then the port lost, then the port back).
    void AddBreak(int64_t timeMs, TrendBreak why, LinkOutcome outcome = LinkOutcome::NoReply,
                  uint8_t exceptionCode = 0);

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    // Oldest first.
    const TrendPoint& At(std::size_t index) const;
    // How many entries were ever added: a view takes those after the count
    // it last saw (the ring may have dropped some of them since).
    uint64_t Added() const { return added_; }

    // The value a signal had at timeMs as the line draws it: from the latest
    // good read at or before it, unless a break came between or that read is
    // older than values stay fresh.
    std::optional<double> ValueAt(std::size_t signal, int64_t timeMs) const;
    // The index of the latest entry at or before timeMs.
    std::optional<std::size_t> IndexAt(int64_t timeMs) const;

private:
    void Push(const TrendPoint& point);

    std::size_t capacity_;
    std::vector<TrendPoint> ring_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    uint64_t added_ = 0;
    uint32_t staleAfterMs_ = 3 * 1000;
};
