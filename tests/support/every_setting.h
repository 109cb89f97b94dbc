// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "unit/unit_report.h"

// Every setting of the configuration tab with a value, as a report of a unit
// of type 10008 holds them.
inline UnitSettings EverySetting() {
    UnitSettings s;
    s.digInInvertMask = 2;
    s.digOutInvertMask = 0;
    s.fwdRevTimeout = 1500;
    s.slaveAddress = 1;
    s.debounceMs = 120;
    s.baud422Code = 6;
    s.pcorSource = 4;
    s.pcorSlave = 9;
    s.pcorRegister = 100;
    s.pressureAt4mA = 3.5f;
    s.pressureAt20mA = 20.0f;
    return s;
}
