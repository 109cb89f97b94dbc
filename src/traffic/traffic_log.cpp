// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic/traffic_log.h"

#include <algorithm>
#include <cstdio>

#include "unit/outcome_words.h"

namespace {

// Keeps the latest frames of the link in a bounded queue and turns them into text rows when asked.
// FrameSeen stamps a frame with its time of day and adds it, dropping the oldest when the queue is
// full. firstSeq_ is the running number of the front entry, which lets a reader fetch only what is
// new to it through ChangesFrom. FrameSeen and Clear also raise generation_, so comparing two
// values of it shows whether anything changed. The queue and its counters are shared between
// callers under mutex_.
constexpr uint32_t kMsPerDay = 24u * 60 * 60 * 1000;

std::string HexBytes(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space for each byte; the bytes 10 and 255 give "0A FF", one character less
    // than reserved.
    text.reserve(bytes.size() * 3);
    for (uint8_t byte : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

}  // namespace

std::string TimeOfDayMsText(uint32_t msOfDay) {
    const uint32_t seconds = msOfDay / 1000;
    char text[16];
    // 3723004 ms gives "01:02:03.004". The hours wrap at 24, so the text is always 12 characters
    // and fits with its terminator.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60, msOfDay % 1000);
    return text;
}

TrafficRow MakeTrafficRow(const LinkFrame& frame, uint32_t msOfDay) {
    // A request that was not sent still came from this side, so it is shown as TX.
    const bool ours = frame.kind == FrameKind::Request || frame.kind == FrameKind::NotSent;
    return {TimeOfDayMsText(msOfDay), ours ? "TX" : "RX",
            HexBytes(frame.bytes), FrameWord(frame)};
}

std::string TrafficText(const std::vector<TrafficRow>& rows) {
    std::string text;
    for (const TrafficRow& row : rows) {
        text += row.time + "  " + row.direction + "  " + row.outcome;
        if (!row.hex.empty()) text += "  " + row.hex;
        text += '\n';
    }
    return text;
}

TrafficLog::TrafficLog(std::function<uint32_t()> msOfDayNow, std::size_t capacity)
    : msOfDayNow_(std::move(msOfDayNow)), capacity_(capacity) {}

void TrafficLog::FrameSeen(const LinkFrame& frame) {
    const std::lock_guard lock(mutex_);
    // The first frame ties the link's tick count to the time of day; later
    // frames are stamped from their ticks, to the millisecond of the link.
    if (!anchored_) {
        anchored_ = true;
        anchorTick_ = frame.tickMs;
        anchorMsOfDay_ = msOfDayNow_();
    }
    // The remainder carries the time past midnight: anchored at 23:59:59.000, a frame 2000 ms
    // later comes to 86401000 and is stamped 00:00:01.000.
    const uint32_t msOfDay = (anchorMsOfDay_ + (frame.tickMs - anchorTick_)) % kMsPerDay;
    // The capacity must be at least one, as a full queue gives up its front entry here. Its number
    // moves on with it, so the remaining entries keep theirs.
    if (entries_.size() == capacity_) {
        entries_.pop_front();
        ++firstSeq_;
    }
    entries_.push_back({frame, msOfDay});
    ++generation_;
}

void TrafficLog::Clear() {
    const std::lock_guard lock(mutex_);
    // The cleared entries' numbers are used up and not given out again, so a reader's next number
    // stays valid.
    firstSeq_ += entries_.size();
    entries_.clear();
    ++generation_;
}

uint64_t TrafficLog::Generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

std::size_t TrafficLog::Size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<TrafficRow> TrafficLog::Rows() const {
    std::deque<TrafficEntry> copy;
    {
        // Only the copy is made under the lock, so the formatting does not hold up FrameSeen.
        const std::lock_guard lock(mutex_);
        copy = entries_;
    }
    std::vector<TrafficRow> rows;
    rows.reserve(copy.size());
    for (const TrafficEntry& entry : copy) rows.push_back(MakeTrafficRow(entry));
    return rows;
}

TrafficChanges TrafficLog::ChangesFrom(uint64_t next) const {
    const std::lock_guard lock(mutex_);
    TrafficChanges changes;
    changes.first = firstSeq_;
    // A reader that fell behind starts at the oldest entry kept: with firstSeq_ at 100, next 90
    // gives offset 0 and next 103 gives offset 3. An offset at or past the end adds nothing, but
    // `first` still tells which rows are gone.
    const uint64_t from = std::max(next, firstSeq_) - firstSeq_;
    if (from < entries_.size())
        changes.added.assign(entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end());
    return changes;
}
