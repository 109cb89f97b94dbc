// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "faults.h"
#include "unit_model.h"

// What the command line of vantrel-sim asks for.
struct SimOptions {
    UnitConfig unit;
    FaultSettings faults;
    uint32_t seed = 1;
    bool pace = false;
    std::string linkPath;        // empty: no symlink to the device
    std::string requestLogPath;  // empty: requests are not logged
    // A capture to answer from instead of the simulated unit; empty: none.
    std::string replayPath;
    // An option that shapes the simulated unit or its faults was given:
    // a replay plays the capture's own.
    bool unitShaped = false;
    bool help = false;
};

inline constexpr const char* kSimUsage =
    "usage: vantrel-sim [--type CODE] [--serial HEX12] [--address N] [--baud N]\n"
    "                   [--unlock-code N] [--invert-in MASK] [--invert-out MASK]\n"
    "                   [--pace] [--seed N] [--link PATH]\n"
    "                   [--log-requests FILE]\n"
    "       vantrel-sim --replay FILE [--link PATH] [--log-requests FILE]\n"
    "                   [--silence P] [--bad-crc P] [--short P] [--gap P]\n"
    "                   [--exception P] [--stray P] [--oversize P]\n"
    "                   [--echo] [--ignore-writes] [--refuse-writes] [--store-other]\n"
    "                   [--damage-reply N | --damage-register R] [--damage-read-back]\n"
    "                   [--damage-byte K] [--damage-mask M]\n"
    "Prints the path of the unit's serial device, then answers on it until\n"
    "SIGINT or SIGTERM. Fault probabilities P run from 0 to 1.\n"
    "--log-requests writes a line per read of request bytes: the time in seconds\n"
    "on the system's monotonic clock and the number of bytes.\n"
    "--damage-reply N alters the N-th reply, --damage-register R every reply to a\n"
    "request starting at R, --damage-read-back the reply to the first read after each\n"
    "configuration write the unit stored: byte K (from 0, default 0) XOR M (default 0x40).\n"
    "--replay FILE answers from a capture of the line (vantrel-tool --capture,\n"
    "View > Traffic > Save capture): each request gets the reply the unit gave to the\n"
    "same request at that point in the capture, with its timing, damage and silences,\n"
    "at the capture's line rate. At the end it lists the requests it could not answer.\n"
    "The capture is only read.\n";

// The arguments after the program name. Throws std::invalid_argument with a
// message for the operator when one is wrong.
SimOptions ParseSimOptions(const std::vector<std::string>& args);
