// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "unit/register_map.h"
#include "unit/unit_state.h"

// One input or output of the information tab: the name beside its panel
// (empty while the unit's label profile names none) and the state it shows.
struct IoState {
    std::string name;
    std::string state;  // "ON-HI", "CLOSED", ...

    friend bool operator==(const IoState&, const IoState&) = default;
};

// The information tab at one moment, every value as the tab shows it, without
// the padding of the panels. Texts left empty were never shown.
struct InfoSnapshot {
    std::string serialNumber;  // "001234-56789A"
    std::string version;       // "1v01r05 [3F2A]"
    std::string tick;          // milliseconds
    std::string packetCount;
    std::string updateCount;
    std::string temperature;                            // the number, "74.2"
    std::string temperatureUnit;                        // "°F"
    std::array<std::string, reg::kChannels> frequency;  // hertz
    std::array<std::string, reg::kChannels> pulseCount;
    std::array<IoState, reg::kDigitalInputs> inputs;
    std::array<IoState, reg::kDigitalOutputs> outputs;
    std::array<std::string, reg::kAnalogInputs> analog;  // milliamperes
    // Only units with pressure compensation show it: "Disabled" or "1.000".
    std::optional<std::string> pressureCorrection;

    friend bool operator==(const InfoSnapshot&, const InfoSnapshot&) = default;
};

// One value of the snapshot with the name of its column, its unit included:
// "Frequency A (Hz)", "DigIn 3", "Analog 8 (mA)".
struct SnapshotField {
    std::string name;
    std::string value;
};

// Every value of the snapshot in the order of the tab: status column,
// channels, inputs, outputs, analog inputs, pressure correction (empty when
// the unit has none). The names do not depend on the values except for the
// temperature's unit, taken from tempUnit ("°F").
std::vector<SnapshotField> SnapshotFields(const InfoSnapshot& snapshot,
                                          const std::string& tempUnit);

// The information tab as it shows the unit state: the serial number last
// confirmed, and the live values of the latest read (all empty before one).
// tempUnit is the settings file's temperature letter.
InfoSnapshot SnapshotOf(const UnitState& state, char16_t tempUnit);
