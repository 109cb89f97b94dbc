// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Reply;

// What stands at the far end of the line and answers the master: the
// simulated unit, or a capture of a unit replayed. The line hands it the bytes
// it hears and puts its replies on the wire.
class LineResponder {
public:
    virtual ~LineResponder() = default;

    // Bytes that came off the line at tick nowMs; the replies of the requests
    // they complete, in order.
    virtual std::vector<Reply> Receive(const uint8_t* data, size_t count, uint32_t nowMs) = 0;
    // The rate it listens and answers at: at any other, it hears only noise.
    virtual uint32_t LineRate() const = 0;
    // The last reply has left the line.
    virtual void ReplyGone() {}
    // Time moves on by `ms` for what lives on the far end.
    virtual void Advance(uint32_t /*ms*/) {}
    // The line hands every request back before the reply.
    virtual bool Echoes() const { return false; }
};
