// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "comms/link_diagnosis.h"

// The texts of View > Link, one for each row, made from the port's facts and
// the link's tallies.
struct LinkViewTexts {
    std::string adapter;       // the device, the adapter's names and its driver
    std::string latencyTimer;  // the timer and whether low latency is on
    std::string controlLines;
    std::string line;       // rate, data bits, parity, stop bits, flow control
    std::string firstByte;  // the replies of the last minute against the time-outs
    std::string lastByte;
    std::string gaps;
    std::string echo;  // what came besides good replies
    std::string stray;
    std::string damaged;
    std::string exceptions;
    std::vector<LikelyCause> causes;
};

LinkViewTexts DescribeLink(const PortFacts& port, const LinkTallies& tallies);
