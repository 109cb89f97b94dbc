// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "unit/settings_catalogue.h"
#include "unit/unit_report.h"

// Every setting of the configuration tab with a value, as a report of a unit
// of type 10008 holds them.
inline UnitSettings EverySetting() {
    UnitSettings s;
    s[SettingId::InputInversion] = 2;
    s[SettingId::OutputInversion] = 0;
    s[SettingId::FwdRevTimeout] = 1500;
    s[SettingId::SlaveAddress] = 1;
    s[SettingId::Debounce] = 120;
    s[SettingId::Baud422] = 6;
    s[SettingId::SourceChannel] = 4;
    s[SettingId::PressureSlave] = 9;
    s[SettingId::PressureRegister] = 100;
    s[SettingId::PressureAt4mA] = SingleBits(3.5f);
    s[SettingId::PressureAt20mA] = SingleBits(20.0f);
    return s;
}
