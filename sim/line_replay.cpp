// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_replay.h"

#include <algorithm>

#include "modbus/link.h"

namespace {

// Milliseconds after its request at which each byte of a frame received came:
// the first byte when the capture gives it, the last when the frame was whole
// (a frame cut short was given up on a time-out after its last byte), the
// bytes between evenly. Never earlier than `after`, the last byte before it.
std::vector<int64_t> ByteOffsets(const CaptureFrame& frame, int64_t requestMs, int64_t after) {
    const int64_t end = frame.msSinceEpoch - requestMs;
    const int64_t tail = frame.damage == DamageReason::CutShort ? ModbusLink::ByteTimeoutMs : 0;
    const int64_t first =
        std::max<int64_t>(after, frame.firstByteMs ? *frame.firstByteMs : end - tail);
    const int64_t last = std::max(first, end - tail);
    const size_t n = frame.bytes.size();
    std::vector<int64_t> offsets(n);
    for (size_t i = 0; i < n; ++i)
        offsets[i] =
            n == 1 ? first
                   : first + (last - first) * static_cast<int64_t>(i) / static_cast<int64_t>(n - 1);
    return offsets;
}

void Append(Reply& answer, const CaptureFrame& frame, int64_t requestMs, int64_t& lastOffset) {
    for (size_t i = 0; const int64_t offset : ByteOffsets(frame, requestMs, lastOffset)) {
        answer.bytes.push_back(frame.bytes[i++]);
        answer.pauseBeforeMs.push_back(static_cast<uint32_t>(offset - lastOffset));
        lastOffset = offset;
    }
}

// The answer with the capture's echo of its (masked) request replaced by the
// request heard, as the tool's adapter would hand back what it sent.
Reply WithEchoOf(Reply answer, const std::vector<uint8_t>& captured,
                 const std::vector<uint8_t>& heard) {
    if (captured == heard || captured.size() != heard.size()) return answer;
    auto at = answer.bytes.begin();
    while ((at = std::search(at, answer.bytes.end(), captured.begin(), captured.end())) !=
           answer.bytes.end()) {
        at = std::copy(heard.begin(), heard.end(), at);
    }
    return answer;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += CaptureHex({bytes[i]});
    }
    return text;
}

}  // namespace

std::vector<ReplayExchange> ExchangesOf(const std::vector<CaptureFrame>& frames) {
    std::vector<ReplayExchange> exchanges;
    int64_t requestMs = 0;
    int64_t lastOffset = 0;
    for (const CaptureFrame& frame : frames) {
        if (frame.kind == FrameKind::Request) {
            exchanges.push_back({frame.bytes, {}});
            requestMs = frame.msSinceEpoch;
            lastOffset = 0;
        } else if (!exchanges.empty() && !frame.bytes.empty()) {
            Append(exchanges.back().answer, frame, requestMs, lastOffset);
        }
    }
    return exchanges;
}

LineReplay::LineReplay(std::vector<ReplayExchange> exchanges, uint32_t lineRate)
    : exchanges_(std::move(exchanges)), lineRate_(lineRate) {}

std::vector<Reply> LineReplay::Receive(const uint8_t* data, size_t count, uint32_t nowMs) {
    if (!pending_.empty() && nowMs - lastByteMs_ > RtuSlave::kFrameGapMs) pending_.clear();
    lastByteMs_ = nowMs;
    if (!firstTick_) firstTick_ = nowMs;
    std::vector<Reply> replies;
    for (size_t i = 0; i < count; ++i) {
        pending_.push_back(data[i]);
        if (pending_.size() != RequestLength(pending_)) continue;
        // A capture holds the write-unlock code masked: the tool's write of
        // it matches whatever code it sends.
        const std::vector<uint8_t> masked = UnlockMasked(pending_);
        const auto match =
            std::find_if(exchanges_.begin() + static_cast<std::ptrdiff_t>(next_), exchanges_.end(),
                         [&](const ReplayExchange& exchange) {
                             return exchange.request == pending_ || exchange.request == masked;
                         });
        if (match == exchanges_.end()) {
            unanswered_.push_back({nowMs - *firstTick_, pending_});
        } else {
            next_ = static_cast<size_t>(match - exchanges_.begin()) + 1;
            ++used_;
            if (!match->answer.bytes.empty())
                replies.push_back(WithEchoOf(match->answer, match->request, pending_));
        }
        pending_.clear();
    }
    return replies;
}

std::string ReplayEndText(const LineReplay& replay) {
    std::string text = "Replayed " + std::to_string(replay.Used()) + " of the capture's " +
                       std::to_string(replay.Exchanges()) + " requests.\n";
    const auto& unanswered = replay.NotAnswered();
    if (unanswered.empty()) return text + "Every request was answered from the capture.\n";
    text += std::to_string(unanswered.size()) + " requests the capture could not answer:\n";
    for (const LineReplay::Unanswered& request : unanswered)
        text += "  " + std::to_string(request.afterMs) +
                " ms after the first request: " + Hex(request.request) + "\n";
    return text;
}
