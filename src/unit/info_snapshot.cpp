// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/info_snapshot.h"

#include "unit/unit_texts.h"

namespace {

// Turns the unit state into display texts, and those texts into one flat list of named columns.
// SnapshotOf formats the state through the text helpers and strips panel padding where a value is
// split or kept bare; SnapshotFields then works from the finished snapshot alone and formats no
// numbers of its own. Both walk channels, inputs and outputs by the same zero-based index, and
// column names count from one.
constexpr std::array<const char*, reg::kChannels> kChannelLetters = {"A", "B", "C"};

// Panels pad their numbers on the left to a fixed width; the snapshot keeps
// the value only.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // The last non-space exists because a first one was found; "  12.5" gives first 2, last 5 and
    // so length 4.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Numbered(const char* stem, int number) {
    return std::string(stem) + " " + std::to_string(number);
}

}  // namespace

std::vector<SnapshotField> SnapshotFields(const InfoSnapshot& s, const std::string& tempUnit) {
    std::vector<SnapshotField> fields = {
        {"S/No", s.serialNumber},        {"Version [CRC]", s.version},
        {"Tick (ms)", s.tick},           {"Pkt Count", s.packetCount},
        {"Update Count", s.updateCount}, {"Temperature (" + tempUnit + ")", s.temperature},
    };
    // Raising reg::kChannels beyond three needs more letters, as the unfilled entries would be
    // null pointers.
    for (int i = 0; i < reg::kChannels; ++i)
        fields.push_back(
            {std::string("Frequency ") + kChannelLetters[i] + " (Hz)", s.frequency[i]});
    for (int i = 0; i < reg::kChannels; ++i)
        fields.push_back({std::string("Pulse Count ") + kChannelLetters[i], s.pulseCount[i]});
    // Columns are numbered by index, so the profile's names in IoState never change a heading.
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        fields.push_back({Numbered("DigIn", i + 1), s.inputs[i].state});
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        fields.push_back({Numbered("DigOut", i + 1), s.outputs[i].state});
    for (int i = 0; i < reg::kAnalogInputs; ++i)
        fields.push_back({Numbered("Analog", i + 1) + " (mA)", s.analog[i]});
    // An absent value still adds its column, which keeps the column count the same for every unit.
    fields.push_back({"Pressure Correction", s.pressureCorrection.value_or("")});
    return fields;
}

InfoSnapshot SnapshotOf(const UnitState& state, char16_t tempUnit) {
    InfoSnapshot s;
    s.serialNumber = state.identity.confirmedSerial.value_or("");
    const LiveValues& v = state.live;
    // Before the first read only the serial number is filled in.
    if (!v.readAtMs) return s;
    s.version = VersionText(state.identity);
    s.tick = std::to_string(v.tick);
    s.packetCount = std::to_string(v.packetCount);
    s.updateCount = std::to_string(v.updateCount);
    // "74.2 °F": the number, then the unit after the one space.
    const std::string temperature = Trimmed(TemperatureText(v.temperatureCelsius, tempUnit));
    // In "74.2 °F" the space is at 4; with no space, npos makes substr keep the whole text and the
    // unit stays empty.
    const auto space = temperature.rfind(' ');
    s.temperature = temperature.substr(0, space);
    if (space != std::string::npos) s.temperatureUnit = temperature.substr(space + 1);
    for (int i = 0; i < reg::kChannels; ++i) {
        s.frequency[i] = Trimmed(FrequencyText(v.frequencyHz[i]));
        s.pulseCount[i] = std::to_string(v.pulseCount[i]);
    }
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        s.inputs[i] = {InputName(v.ioProfile, i), InputLook(state, i).text};
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        s.outputs[i] = {OutputName(v.ioProfile, i), OutputLook(state, i).text};
    for (int i = 0; i < reg::kAnalogInputs; ++i) s.analog[i] = AnalogText(v.analogMa[i]);
    // Only units with pressure compensation show it.
    if (state.identity.HasExtendedConfig()) s.pressureCorrection = PressureCorrectionText(state);
    return s;
}
