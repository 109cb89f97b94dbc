// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include "modbus/baud_rate.h"

class ModbusLink;
class SerialPort;
class Transactor;

// Attempts the detection makes before it gives up: every rate of the chain
// once, and the first one again.
inline constexpr int kDetectionAttempts = 8;
// The register the detection reads; its value is not used, the read only
// probes whether the unit answers.
inline constexpr uint16_t kDetectionProbeRegister = 1098;

// The rate tried after a rate that got no reply:
// 2400 -> 4800 -> 9600 -> 19200 -> 38400 -> 57600 -> 115200 -> 2400, and any
// other number -> 57600.
int NextDetectionRate(int failedRate);

// What the detection tells while it runs, and how it is stopped; both are
// called on the thread the detection runs on.
struct DetectionProgress {
    // Before each attempt: the rate about to be tried and the attempt's
    // number, from 1 to kDetectionAttempts.
    std::function<void(int rate, int attempt)> trying;
    // Asked before each attempt: true ends the detection there, with nothing
    // found.
    std::function<bool()> cancelled;
};

// Finds the rate at which the unit answers (the Comms menu's AutoBaud, also
// run by Apply), starting at startRate (the stored COMMS/RTUBAUD). Makes at
// most kDetectionAttempts attempts, each: close the port, set the rate, open
// it, mark the link usable, read register 1098 once through the transactor. A
// reply of any kind, a damaged one included, means the unit is there.
//
// Returns the rate found, or nothing; either way the port stays open at the
// last rate tried. Storing the rate, showing it and setting the poll phase to
// 0 are the caller's. A port that cannot be opened throws PortError.
std::optional<BaudRate> AutoBaud(SerialPort& port, ModbusLink& link, Transactor& transactor,
                                 int startRate, const DetectionProgress& progress = {});
