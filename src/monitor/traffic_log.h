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

// The frames that went over the wire, the newest kept up to a limit. The link
// adds frames from its own thread while the window reads them, so every call
// takes the log's lock; Add only copies the frame, and the texts are made when
// the rows are read, so recording costs the poll next to nothing.
class TrafficLog {
public:
    static constexpr std::size_t kDefaultCapacity = 10000;

    // msOfDayNow: the local time of day in milliseconds, read once to tie the
    // link's tick count to the clock on the wall.
    explicit TrafficLog(std::function<uint32_t()> msOfDayNow,
                        std::size_t capacity = kDefaultCapacity);

    void Add(const LinkFrame& frame);
    void Clear();

    // Grows by one with every frame added, also when the oldest is dropped,
    // so a reader can tell whether anything changed since it last looked.
    uint64_t Generation() const;
    std::size_t Size() const;
    std::vector<TrafficRow> Rows() const;

private:
    struct Entry {
        LinkFrame frame;
        uint32_t msOfDay;
    };

    mutable std::mutex mutex_;
    std::function<uint32_t()> msOfDayNow_;
    std::size_t capacity_;
    std::deque<Entry> entries_;
    uint64_t generation_ = 0;
    bool anchored_ = false;
    uint32_t anchorTick_ = 0;
    uint32_t anchorMsOfDay_ = 0;
};

// The row of one frame, stamped with the given time of day.
TrafficRow MakeTrafficRow(const LinkFrame& frame, uint32_t msOfDay);
// "14:03:22.481"
std::string TimeOfDayMsText(uint32_t msOfDay);
// Rows as plain text, one line each, for the clipboard and the saved file.
std::string TrafficText(const std::vector<TrafficRow>& rows);
