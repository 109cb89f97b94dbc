// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/unit_texts.h"

#include <array>

#include "unit/display_text.h"

namespace {

// Turns the numbers of a unit state into the words and colours shown for it. Input and output
// looks come from setting a state bit against the inversion bit at the same position, then
// indexing a small table. The functions only read their arguments and keep nothing between calls.
// An inversion mask or pressure source not yet read counts as 0, while a missing version or
// correction gives empty text.
constexpr uint16_t kIoProfileNamed = 2;

// The position is the bit number in the input state word, so the order must follow the unit's
// inputs.
constexpr std::array<const char*, reg::kDigitalInputs> kInputNames = {
    "Fwd Reset",   "Fwd Endstop",  "Rev Endstop",     "Fault Detect",
    "Leak Detect", "Prover Ready", "Detector switch",
};
constexpr std::array<const char*, reg::kDigitalOutputs> kOutputNames = {
    "Launch Pulse", "Fwd Command", "Rev Command", "Latched Launch", "Return Piston",
};

// Indexed by level + 2 * inversion.
constexpr std::array<PanelLook, 4> kInputLooks = {{
    {"OFF-LO", panel_color::kSilver},
    {"ON-HI", panel_color::kLime},
    {"ON-LO", panel_color::kYellow},
    {"OFF-HI", panel_color::kAqua},
}};
// Indexed by drive exclusive-or inversion.
constexpr std::array<PanelLook, 2> kOutputLooks = {{
    {"OPEN", panel_color::kSilver},
    {"CLOSED", panel_color::kClosedRed},
}};

// Counts from the lowest bit: word 4 with index 2 gives 1.
unsigned Bit(uint16_t word, int index) {
    return (word >> index) & 1u;
}

// The UTF-8 of one character of the settings file's temperature unit; half
// of a surrogate pair stands for no character and shows as U+FFFD.
std::string Utf8Of(char16_t c) {
    // Without this the three-byte branch below would encode half a pair, which is not valid UTF-8.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    // The shift binds tighter than the or: U+00B0 gives C2 B0.
    if (c < 0x800) return {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    // Three bytes reach U+FFFF, the largest value a char16_t holds, so no longer form is needed.
    return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

}  // namespace

// The masks come from the same live read as the states.
bool InputOn(const UnitState& state, int index) {
    const auto mask =
        static_cast<uint16_t>(state.settings[SettingId::InputInversion].value.value_or(0));
    // A low level with its inversion bit set differs, so the input is on; InputLook shows the same
    // case as ON-LO.
    return Bit(state.live.digInState, index) != Bit(mask, index);
}

PanelLook InputLookOf(bool level, bool inverted) {
    // High and inverted gives 1 + 2 = 3, OFF-HI. The table's ON entries must stay at 1 and 2,
    // where level and inversion differ, to agree with InputOn.
    return kInputLooks[(level ? 1 : 0) + (inverted ? 2 : 0)];
}

PanelLook OutputLookOf(bool closed) {
    return kOutputLooks[closed ? 1 : 0];
}

PanelLook InputLook(const UnitState& state, int index) {
    const auto mask =
        static_cast<uint16_t>(state.settings[SettingId::InputInversion].value.value_or(0));
    return InputLookOf(Bit(state.live.digInState, index) != 0, Bit(mask, index) != 0);
}

bool OutputClosed(const UnitState& state, int index) {
    const auto mask =
        static_cast<uint16_t>(state.settings[SettingId::OutputInversion].value.value_or(0));
    // Drive 1 with inversion 1 is equal, hence open.
    return Bit(state.live.digOutState, index) != Bit(mask, index);
}

PanelLook OutputLook(const UnitState& state, int index) {
    return OutputLookOf(OutputClosed(state, index));
}

std::string InputName(uint16_t ioProfile, int index) {
    // The table is indexed only under the named profile; there the index must be below the number
    // of inputs.
    return ioProfile == kIoProfileNamed ? kInputNames[index] : "";
}

std::string OutputName(uint16_t ioProfile, int index) {
    return ioProfile == kIoProfileNamed ? kOutputNames[index] : "";
}

double TemperatureShown(double celsius, char16_t tempUnit) {
    // The match is exact: 20 with 'F' gives 68, while a small 'f' leaves 20.
    return tempUnit == u'F' ? celsius * 1.8 + 32 : celsius;
}

std::string TemperatureText(double celsius, char16_t tempUnit) {
    return FormatReal(4, 1, TemperatureShown(celsius, tempUnit)) + " \u00B0" + Utf8Of(tempUnit);
}

std::string VersionText(const UnitIdentity& identity) {
    // The checksum is never shown without a version; a version without a checksum stands alone.
    if (!identity.firmwareVersion) return {};
    std::string text = FirmwareVersionText(*identity.firmwareVersion);
    if (identity.configCrc) text += " [" + WordToHex(*identity.configCrc) + "]";
    return text;
}

// The unit's own pressure source decides, not the list the operator may have
// changed.
bool PressureCorrectionEnabled(const UnitState& state) {
    const uint32_t source = state.settings[SettingId::SourceChannel].value.value_or(0);
    return source >= 1 && source <= reg::kLastPcorChannel;
}

std::string PressureCorrectionText(const UnitState& state) {
    // Tested before the value, so a disabled correction reads as such even when the live read was
    // too short to carry it.
    if (!PressureCorrectionEnabled(state)) return kPressureCorrectionDisabled;
    const std::optional<double>& correction = state.live.pressureCorrection;
    return correction ? FormatReal(1, 3, *correction) : "";
}

std::string FrequencyText(double hertz) {
    return FormatReal(7, 0, hertz);
}

std::string AnalogText(double milliamps) {
    return FormatReal(0, 4, milliamps);
}
