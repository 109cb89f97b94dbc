// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "simulated_port.h"

// What each unit holds, register by register, as far as the wire tells:
// written by a request the unit acknowledged, read in a whole reply in time.
// Built from the frames at the units' end of the line alone, apart from the
// tool's own decoding, and handing the oracle each write and each identity
// reply in the order the unit met them.
class WireModel {
public:
    static constexpr int kUnits = 2;

    struct Write {
        int unit = 0;
        uint16_t start = 0;
        std::vector<uint16_t> values;
        // The request the unit met just before was the unlock code to 1000.
        bool behindUnlock = false;
    };

    // The traffic at a unit's end of the line, as the fault layer put it there.
    struct Counts {
        uint64_t requests = 0;
        uint64_t repliesSent = 0;  // every reply, whatever happened to it
        // Replies that left the unit as it built them and in time: no byte
        // damaged, none cut, no pause inside (garbage before one may come).
        uint64_t intactReplies = 0;
        uint64_t exceptionsSent = 0;  // intact exception replies, refusals included

        Counts& operator+=(const Counts& other);
        Counts operator-(const Counts& other) const;
    };

    // What reached the units since the last call; the ports' records are
    // emptied, so a long run keeps no history.
    struct News {
        std::vector<Write> writes;
        // The unit that sent the latest whole, timely info-block reply.
        std::optional<int> identityFrom;
        Counts counts;
    };
    News Take(int unit, SimulatedPort& port, uint16_t unlockCode);
    // The traffic the port has recorded since the last Take, left in place.
    static Counts CountsSoFar(const SimulatedPort& port);

    std::optional<uint16_t> Holds(int unit, uint16_t reg) const;

private:
    void Learn(int unit, const std::vector<uint8_t>& request, const Reply& reply);

    std::array<std::map<uint16_t, uint16_t>, kUnits> holds_;
    std::array<std::vector<uint8_t>, kUnits> lastRequest_;

};
