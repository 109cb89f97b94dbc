// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "modbus/transaction.h"

// One line of the traffic view.
struct TrafficRow {
    std::string time;       // "14:03:22.481", local time of day
    std::string direction;  // "TX" sent, "RX" received
    std::string hex;        // "00 03 03 E8 00 12 44 66"
    std::string outcome;    // "sent", "good", "no reply after 3 attempts", ...
};

// One frame as the log holds it, stamped with its local time of day.
struct TrafficEntry {
    LinkFrame frame;
    uint32_t msOfDay;
};

// What a reader that holds the log's rows from `first` on must do to catch up:
// drop its rows older than `first`, then append `added`.
struct TrafficChanges {
    uint64_t first = 0;  // the sequence number of the oldest frame the log holds
    std::vector<TrafficEntry> added;
};

// The frames that went over the wire, the newest kept up to a limit. The link
// tells the log of each frame from its own thread while the window reads
// them, so every call takes the log's lock; a frame seen is only copied, and
// the texts are made when the rows are read, so recording costs the poll next
// to nothing.
class TrafficLog final : public LinkObserver {
public:
    static constexpr std::size_t kDefaultCapacity = 10000;

    // msOfDayNow: the local time of day in milliseconds, read once to tie the
    // link's tick count to the clock on the wall.
    explicit TrafficLog(std::function<uint32_t()> msOfDayNow,
                        std::size_t capacity = kDefaultCapacity);

    void FrameSeen(const LinkFrame& frame) override;
    void Clear();

    // Grows by one with every frame added, also when the oldest is dropped,
    // so a reader can tell whether anything changed since it last looked.
    uint64_t Generation() const;
    std::size_t Size() const;
    // The most frames it keeps.
    std::size_t Capacity() const { return capacity_; }
    std::vector<TrafficRow> Rows() const;
    // The frames added from sequence number `next` on (every frame gets the
    // next number; a cleared or dropped frame's number is not used again).
    TrafficChanges ChangesFrom(uint64_t next) const;

private:
    mutable std::mutex mutex_;
    std::function<uint32_t()> msOfDayNow_;
    std::size_t capacity_;
    std::deque<TrafficEntry> entries_;
    uint64_t firstSeq_ = 0;  // the sequence number of entries_.front()
    uint64_t generation_ = 0;
    bool anchored_ = false;
    uint32_t anchorTick_ = 0;
    uint32_t anchorMsOfDay_ = 0;
};

// The row of one frame, stamped with the given time of day.
TrafficRow MakeTrafficRow(const LinkFrame& frame, uint32_t msOfDay);
inline TrafficRow MakeTrafficRow(const TrafficEntry& entry) {
    return MakeTrafficRow(entry.frame, entry.msOfDay);
}
// "14:03:22.481"
std::string TimeOfDayMsText(uint32_t msOfDay);
// Rows as plain text, one line each, for the clipboard and the saved file.
std::string TrafficText(const std::vector<TrafficRow>& rows);
