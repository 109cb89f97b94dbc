// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire_model.h"

#include "modbus/frames.h"
#include "unit/register_map.h"

namespace {

uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

bool IsWrite(const std::vector<uint8_t>& b) { return b.size() >= 9 && b[1] == kFnWriteMultiple; }
bool IsRead(const std::vector<uint8_t>& b) { return b.size() == 8 && b[1] == kFnReadHolding; }

bool IsUnlock(const std::vector<uint8_t>& b, uint16_t code) {
    return IsWrite(b) && Word(b, 2) == reg::kWriteUnlock && Word(b, 4) == 1 && Word(b, 7) == code;
}

// A reply the master reads as the unit built it: no byte changed, none late.
bool Whole(const Reply& reply) {
    return !reply.faults.BytesAltered() && !reply.faults.gap && !reply.faults.exception;
}

// The reply is the answer to this request: a read's byte count, a write's
// start and count.
bool Answers(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply) {
    if (reply.size() < 5 || reply[1] != request[1]) return false;
    if (IsRead(request)) return reply[2] == 2 * Word(request, 4);
    return reply.size() >= 6 && Word(reply, 2) == Word(request, 2) && Word(reply, 4) == Word(request, 4);
}

// The Modbus CRC over a frame with its own CRC at the end is 0.
bool CrcHolds(const uint8_t* bytes, size_t count) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc == 0;
}

// Whole, in time, and its CRC holds behind up to 4 bytes of garbage: two
// damages to one byte may cancel out.
bool Intact(const Reply& reply) {
    const ReplyFaults& f = reply.faults;
    if (f.oversize || f.shortReply || f.gap) return false;
    const std::vector<uint8_t>& b = reply.bytes;
    for (size_t garbage = 0; garbage <= 4 && garbage + 5 <= b.size(); ++garbage)
        if (CrcHolds(b.data() + garbage, b.size() - garbage)) return true;
    return false;
}

bool IsException(const Reply& reply) { return reply.bytes.size() >= 2 && (reply.bytes[1] & 0x80) != 0; }

void Count(const Reply& reply, WireModel::Counts& counts) {
    ++counts.repliesSent;
    if (!Intact(reply)) return;
    ++counts.intactReplies;
    if (IsException(reply)) ++counts.exceptionsSent;
}

}  // namespace

WireModel::Counts& WireModel::Counts::operator+=(const Counts& other) {
    requests += other.requests;
    repliesSent += other.repliesSent;
    intactReplies += other.intactReplies;
    exceptionsSent += other.exceptionsSent;
    return *this;
}

WireModel::Counts WireModel::Counts::operator-(const Counts& other) const {
    return {requests - other.requests, repliesSent - other.repliesSent,
            intactReplies - other.intactReplies, exceptionsSent - other.exceptionsSent};
}

WireModel::Counts WireModel::CountsSoFar(const SimulatedPort& port) {
    Counts counts;
    counts.requests = port.Requests().size();
    for (const SimulatedPort::SentReply& sent : port.RepliesSent()) Count(sent.reply, counts);
    return counts;
}

WireModel::News WireModel::Take(int unit, SimulatedPort& port, uint16_t unlockCode) {
    News news;
    const auto& requests = port.Requests();
    const auto& replies = port.RepliesSent();
    size_t nextReply = 0;
    for (const SimulatedPort::Request& request : requests) {
        const std::vector<uint8_t>& b = request.bytes;
        if (IsWrite(b)) {
            Write w{unit, Word(b, 2), {}, IsUnlock(lastRequest_[unit], unlockCode)};
            for (int i = 0; i < Word(b, 4); ++i) w.values.push_back(Word(b, 7 + 2 * size_t(i)));
            news.writes.push_back(std::move(w));
        }
        lastRequest_[unit] = b;
        // The reply to this request was sent at the tick it was written; a
        // second request in the same tick is told apart by the reply's shape.
        while (nextReply < replies.size() && replies[nextReply].requestTickMs <= request.tickMs) {
            const Reply& reply = replies[nextReply].reply;
            const bool earlier = replies[nextReply].requestTickMs < request.tickMs;
            if (!earlier && Whole(reply) && !Answers(b, reply.bytes)) break;
            // Behind bytes still on their way, the master may take it for part
            // of something else.
            const bool first = replies[nextReply].lineClear;
            ++nextReply;
            Count(reply, news.counts);
            if (earlier || !first || !Whole(reply)) continue;
            Learn(unit, b, reply);
            if (IsRead(b) && Word(b, 2) == reg::kInfoBlock) news.identityFrom = unit;
        }
    }
    for (; nextReply < replies.size(); ++nextReply) Count(replies[nextReply].reply, news.counts);
    news.counts.requests = requests.size();
    port.ClearRequests();
    port.ClearRepliesSent();
    return news;
}

void WireModel::Learn(int unit, const std::vector<uint8_t>& request, const Reply& reply) {
    const std::vector<uint8_t>& r = reply.bytes;
    if (!Answers(request, r)) return;

    if (IsRead(request)) {
        const uint16_t start = Word(request, 2);
        const size_t count = r[2] / 2u;
        for (size_t i = 0; i < count && 3 + 2 * i + 1 < r.size(); ++i)
            holds_[unit][static_cast<uint16_t>(start + i)] = Word(r, 3 + 2 * i);
    } else if (IsWrite(request)) {
        const uint16_t start = Word(request, 2);
        for (int i = 0; i < Word(request, 4); ++i)
            holds_[unit][static_cast<uint16_t>(start + i)] = Word(request, 7 + 2 * size_t(i));
    }
}

std::optional<uint16_t> WireModel::Holds(int unit, uint16_t reg) const {
    auto it = holds_[unit].find(reg);
    if (it == holds_[unit].end()) return std::nullopt;
    return it->second;
}
