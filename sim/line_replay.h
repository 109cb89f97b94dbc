// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "line_responder.h"
#include "rtu_slave.h"
#include "unit/line_capture.h"

// One request of a capture and what came back for it on that attempt: the
// bytes of its echo and reply (damaged ones as they came), each byte at the
// time after the request that the capture gives; none for a silence.
struct ReplayExchange {
    std::vector<uint8_t> request;
    Reply answer;
};

// The exchanges of a capture, in its order. A frame received is laid out
// from its first byte to its last, evenly; a reply cut short has its last
// byte the link's time-out before the capture gave up on it.
std::vector<ReplayExchange> ExchangesOf(const std::vector<CaptureFrame>& frames);

// A unit played back from a capture: each request gets the answer the unit
// gave to the same request at that point in the capture (the first exchange
// with the same bytes after the last one used), with its timing, its damage
// and its silences. A request the capture has no more of is not answered,
// and noted.
class LineReplay final : public LineResponder {
public:
    LineReplay(std::vector<ReplayExchange> exchanges, uint32_t lineRate);

    std::vector<Reply> Receive(const uint8_t* data, size_t count, uint32_t nowMs) override;
    uint32_t LineRate() const override { return lineRate_; }

    struct Unanswered {
        uint32_t afterMs;  // after the first request heard
        std::vector<uint8_t> request;
    };
    const std::vector<Unanswered>& NotAnswered() const { return unanswered_; }
    size_t Used() const { return used_; }
    size_t Exchanges() const { return exchanges_.size(); }

private:
    std::vector<ReplayExchange> exchanges_;
    uint32_t lineRate_;
    size_t next_ = 0;  // the first exchange not yet passed
    size_t used_ = 0;
    std::vector<uint8_t> pending_;
    uint32_t lastByteMs_ = 0;
    std::optional<uint32_t> firstTick_;
    std::vector<Unanswered> unanswered_;
};

// What the replay says when it ends: how many exchanges answered, and every
// request it could not answer with its tick and bytes.
std::string ReplayEndText(const LineReplay& replay);
