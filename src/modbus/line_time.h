#pragma once

#include <cstdint>

#include "modbus/serial_port.h"

// Whole milliseconds the line needs to carry `bytes` characters at `rate` with
// these settings: a start bit, the data bits, a parity bit if any, the stop
// bits. Rounded down, so bytes sent back to back are all in by then or sooner.
uint32_t LineTimeMs(int bytes, BaudRate rate, const LineSettings& settings);
