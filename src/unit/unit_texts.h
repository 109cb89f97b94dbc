// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "unit/status_view.h"
#include "unit/unit_state.h"

// The words and numbers the information tab shows for a unit state: the
// panels draw them, the value log and the report write the same, and the
// trend plots the same numbers.

// Colours of the input and output panels.
namespace panel_color {
inline constexpr Rgb kSilver{192, 192, 192};   // input OFF-LO, output OPEN
inline constexpr Rgb kLime{0, 255, 0};         // input ON-HI
inline constexpr Rgb kYellow{255, 255, 0};     // input ON-LO
inline constexpr Rgb kAqua{0, 255, 255};       // input OFF-HI
inline constexpr Rgb kClosedRed{255, 48, 48};  // output CLOSED
}  // namespace panel_color

struct PanelLook {
    const char* text;
    Rgb color;
};

// The look of an input at this level under this inversion bit, of an output
// closed or open: what the panels, the value log and the trend's export show.
PanelLook InputLookOf(bool level, bool inverted);
PanelLook OutputLookOf(bool closed);
// DigIn i (from 0): on when its level differs from its inversion bit.
bool InputOn(const UnitState& state, int index);
PanelLook InputLook(const UnitState& state, int index);
// DigOut j (from 0): closed when its drive differs from its inversion bit.
bool OutputClosed(const UnitState& state, int index);
PanelLook OutputLook(const UnitState& state, int index);
// The names beside the panels; only label profile 2 names them.
std::string InputName(uint16_t ioProfile, int index);
std::string OutputName(uint16_t ioProfile, int index);

// "74.2 °F": 'F' converts the unit's Celsius, any other character of the
// settings file shows Celsius with that character.
double TemperatureShown(double celsius, char16_t tempUnit);
std::string TemperatureText(double celsius, char16_t tempUnit);
// "1v01r05 [3F2A]"; empty while the firmware is not read.
std::string VersionText(const UnitIdentity& identity);
// The pressure correction is used only while the unit's own pressure source
// names a channel (not the list the operator may have changed).
bool PressureCorrectionEnabled(const UnitState& state);
inline constexpr const char* kPressureCorrectionDisabled = "Disabled";
// "Disabled" unless it is enabled; empty when the live read was too short to
// reach the correction.
std::string PressureCorrectionText(const UnitState& state);
// The padded numbers of the panels.
std::string FrequencyText(double hertz);   // "1.50000", seven characters
std::string AnalogText(double milliamps);  // "4.0000"
