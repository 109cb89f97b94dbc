// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "session/status_decoder.h"
#include "unit/unit_state.h"

// A unit state set up as the poll's reads would have left it, for tests that
// start from a unit already known.

// The info block of a unit of this type has been read.
inline void HoldUnitType(StatusDecoder& decoder, uint16_t unitType) {
    UnitState state = decoder.State();
    state.identity.unitType = unitType;
    decoder.SetState(state);
}

// A read of the unit gave this setting.
inline void HoldSetting(StatusDecoder& decoder, SettingId setting, uint32_t value) {
    UnitState state = decoder.State();
    state.settings[setting] = Held<uint32_t>::Read(value, 0);
    decoder.SetState(state);
}

// A live read gave these inversion masks.
inline void HoldInversionMasks(StatusDecoder& decoder, uint16_t digIn, uint16_t digOut) {
    UnitState state = decoder.State();
    state.settings[SettingId::InputInversion] = Held<uint32_t>::Read(digIn, 0);
    state.settings[SettingId::OutputInversion] = Held<uint32_t>::Read(digOut, 0);
    decoder.SetState(state);
}
