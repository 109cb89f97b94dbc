// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

#include "modbus/serial_port.h"

// The time the line needs to carry `bytes` characters at `rate` with these
// settings: a start bit, the data bits, a parity bit if any, the stop bits.
// Rounded down to the microsecond, so bytes sent back to back are all in by
// then or sooner.
std::chrono::microseconds LineTime(int bytes, BaudRate rate, const LineSettings& settings);
