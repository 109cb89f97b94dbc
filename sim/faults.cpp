// SPDX-License-Identifier: GPL-3.0-or-later
#include "faults.h"

// Turns raw 32-bit generator output into yes-or-no decisions and small ranges, repeatable per
// seed.
bool FaultDice::Roll(double probability) {
    if (probability <= 0) return false;
    if (probability >= 1) return true;
    return engine_() < probability * 4294967296.0;
}

uint32_t FaultDice::Below(uint32_t n) {
    return engine_() % n;
}
