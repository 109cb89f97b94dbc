// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "modbus/transaction.h"

// What the recorders (the value log, the trend) are told of the line, decided
// by the session once: a good read of the live block from the confirmed unit
// is a sample, a read that got no good reply a gap, and the port's going and
// coming back a mark each, as is another unit confirmed on the line and the
// pause of polling while the configuration tab is shown.
// Writes (the output test, Apply) are neither.
struct LineRecord {
    enum class Kind { Sample, Gap, PortLost, PortBack, AnotherUnit, PollingPaused };
    Kind kind = Kind::Sample;
    uint32_t atMs = 0;  // the link clock's tick
    LinkOutcome outcome = LinkOutcome::Good;
    uint8_t exceptionCode = 0;
};
