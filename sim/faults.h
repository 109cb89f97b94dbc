// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>

// Faults of the line and the unit that the simulator can put on its replies.
// Each is a probability per request: 0 never, 1 always, anything between
// decided by a seeded generator so that a run can be repeated exactly.
struct FaultSettings {
    double silence = 0;     // the request is lost: the unit neither sees nor answers it
    double badCrc = 0;      // one byte of the reply is damaged
    double shortReply = 0;  // the reply stops before its end
    double gap = 0;         // the line goes quiet for gapMs before the last byte
    double exception = 0;   // the unit answers "device failure" instead of serving the request
    double stray = 0;       // 1..4 garbage bytes go out before the reply
    double oversize = 0;    // a read reply whose byte count says 251..255, padded to match
    uint32_t gapMs = 150;

    // Faults that strike every time, not by chance.
    bool echo = false;          // the line hands every request back before the reply (an
                                // RS-485 adapter whose receiver is always on)
    bool ignoreWrites = false;  // configuration writes are answered as done but not stored
    bool refuseWrites = false;  // configuration writes get exception 4, device failure
    bool storeOther = false;    // configuration writes are answered as done, and the unit
                                // stores the value with its lowest bit flipped
    // One reply damaged on purpose: the n-th reply the unit sends (from 1), or
    // every reply to a request that starts at `register`; 0 aims at nothing.
    // The byte at `byteIndex` is XORed with `mask` and the CRC left as it was.
    struct AimedDamage {
        uint32_t nthReply = 0;
        uint16_t registerNumber = 0;
        uint32_t byteIndex = 0;
        uint8_t mask = 0x40;
        // Also the reply to the first read after each configuration write the
        // unit stored, other than of the info block: a read-back damaged on
        // purpose, the write itself taken.
        bool readBack = false;
    } aimed;
};

// The seeded generator behind the fault decisions. A probability of 0 or 1
// draws nothing, so switching a fault fully on or off leaves the others'
// sequence as it was.
class FaultDice {
public:
    explicit FaultDice(uint32_t seed) : engine_(seed) {}

    bool Roll(double probability);
    uint32_t Below(uint32_t n);  // 0 .. n-1
    uint8_t Byte() { return static_cast<uint8_t>(engine_()); }

private:
    std::mt19937 engine_;  // its output is the same on every platform
};
