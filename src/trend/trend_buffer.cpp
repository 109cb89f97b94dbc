// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_buffer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Lists the signals a trend can draw and keeps their values over time in a ring of reads and
// breaks. AddSample and AddBreak both store through Push, which overwrites the oldest entry once
// the ring is full. Lookups go through At, which turns an index counted from the oldest entry into
// a ring slot. IndexAt relies on entries being added in order of time.
constexpr std::array<const char*, reg::kChannels> kChannelLetters = {"A", "B", "C"};

TrendValues NoValues() {
    TrendValues values;
    values.fill(kNoTrendValue);
    return values;
}

}  // namespace

// The order here must match the kTrend index constants, since a signal's place in this list is
// also its place in TrendValues.
std::vector<TrendSignal> TrendSignals(const std::string& tempUnit) {
    std::vector<TrendSignal> catalogue;
    for (const char* letter : kChannelLetters)
        catalogue.push_back({std::string("FREQUENCY") + letter, std::string("Frequency ") + letter,
                           "Hz", 5, false});
    for (const char* letter : kChannelLetters)
        catalogue.push_back(
            {std::string("COUNT") + letter, std::string("Pulse Count ") + letter, "", 0, false});
    for (int i = 1; i <= reg::kAnalogInputs; ++i)
        catalogue.push_back(
            {"ANALOG" + std::to_string(i), "Analog " + std::to_string(i), "mA", 6, false});
    catalogue.push_back({"TEMPERATURE", "Temperature", tempUnit, 3, false});
    catalogue.push_back({"PRESSURECORRECTION", "Pressure Correction", "", 6, false});
    for (int i = 1; i <= reg::kDigitalInputs; ++i)
        catalogue.push_back({"DIGIN" + std::to_string(i), "DigIn " + std::to_string(i), "", 0, true});
    for (int i = 1; i <= reg::kDigitalOutputs; ++i)
        catalogue.push_back(
            {"DIGOUT" + std::to_string(i), "DigOut " + std::to_string(i), "", 0, true});
    return catalogue;
}

TrendBuffer::TrendBuffer(std::size_t capacity) : capacity_(capacity) {
    // A capacity of zero would also make the modulo in Push and At divide by zero.
    if (capacity_ == 0) throw std::invalid_argument("a trend buffer holds at least one entry");
}

void TrendBuffer::AddSample(int64_t timeMs, const TrendValues& values, const TrendWords& words) {
    if (size_ > 0) {
        const TrendPoint& last = At(size_ - 1);
        // With 3000 ms of freshness, a read at 10000 followed by one at 14000 puts a break at
        // 13000 first; one at 13000 exactly adds none. After a break the line is already
        // interrupted, so no Silence is needed.
        if (!last.IsBreak() && timeMs - last.timeMs > staleAfterMs_)
            Push({last.timeMs + staleAfterMs_, TrendBreak::Silence, NoValues()});
    }
    TrendPoint point{timeMs, std::nullopt, values};
    point.words = words;
    Push(point);
}

void TrendBuffer::AddBreak(int64_t timeMs, TrendBreak why, LinkOutcome outcome,
                           uint8_t exceptionCode) {
    // A good read has no gap and so never matches. Of a run of equal breaks the first stays, with
    // its own time, outcome and exception code.
    if (size_ > 0 && At(size_ - 1).gap == why) return;
    TrendPoint point{timeMs, why, NoValues()};
    point.outcome = outcome;
    point.exceptionCode = exceptionCode;
    Push(point);
}

// The ring grows to its capacity as entries come, so a short session takes
// only the memory it uses.
void TrendBuffer::Push(const TrendPoint& point) {
    ++added_;
    if (size_ < capacity_) {
        if (ring_.size() < capacity_) {
            ring_.push_back(point);
        } else {
            ring_[(first_ + size_) % capacity_] = point;
        }
        ++size_;
        return;
    }
    // In a full ring of four with first_ at 0, the new entry takes slot 0 and first_ becomes 1, so
    // At(3) reads slot (1 + 3) % 4 = 0, the newest.
    ring_[first_] = point;
    first_ = (first_ + 1) % capacity_;
}

const TrendPoint& TrendBuffer::At(std::size_t index) const {
    // The index must be below Size(); it is not checked here.
    return ring_[(first_ + index) % capacity_];
}

std::optional<std::size_t> TrendBuffer::IndexAt(int64_t timeMs) const {
    // Times rise along the ring: a binary search on the logical index.
    std::size_t low = 0;
    std::size_t high = size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // Equal times move the search right, so the last of them wins: for times 10, 20, 20, 30
        // and a query of 20, low ends at 3 and the result is 2.
        if (At(middle).timeMs <= timeMs) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Low stays 0 when the buffer is empty or its oldest entry is later than timeMs.
    if (low == 0) return std::nullopt;
    return low - 1;
}

std::optional<double> TrendBuffer::ValueAt(std::size_t signal, int64_t timeMs) const {
    const std::optional<std::size_t> index = IndexAt(timeMs);
    if (!index) return std::nullopt;
    const TrendPoint& point = At(*index);
    // A value exactly staleAfterMs_ old still counts, matching the limit in AddSample.
    if (point.IsBreak() || timeMs - point.timeMs > staleAfterMs_) return std::nullopt;
    const double value = point.values.at(signal);
    if (std::isnan(value)) return std::nullopt;
    return value;
}
