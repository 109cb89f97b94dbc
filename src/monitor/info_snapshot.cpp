/*
 * Copies the texts shown on the window's panels into a plain record and turns such a record into
 * captioned rows. SnapshotFromPanels asks two lookup functions for the texts, so it does not
 * depend on where they are stored. SnapshotView is one such store: it keeps what was last written
 * under each name and passes lookups into its own maps. SnapshotFields then lists a finished
 * record in a fixed order.
 */
#include "monitor/info_snapshot.h"

namespace {

constexpr std::array<const char*, reg::kChannels> kChannelLetters = {"A", "B", "C"};

// Panels pad their numbers on the left to a fixed width; the snapshot keeps
// the value only.
std::string Trimmed(const std::string& text) {
    // For "  74.2 " first is 2 and the last non-space is at 5, so four characters from 2 are kept.
    // Text that is empty or all spaces must leave early, because substr would throw on a start of
    // npos.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Numbered(const char* stem, int number) {
    return std::string(stem) + " " + std::to_string(number);
}

}  // namespace

// The unit in the temperature caption is the caller's tempUnit, not the one stored in the
// snapshot.
std::vector<SnapshotField> SnapshotFields(const InfoSnapshot& s, const std::string& tempUnit) {
    std::vector<SnapshotField> fields = {
        {"S/No", s.serialNumber},        {"Version [CRC]", s.version},
        {"Tick (ms)", s.tick},           {"Pkt Count", s.packetCount},
        {"Update Count", s.updateCount}, {"Temperature (" + tempUnit + ")", s.temperature},
    };
    for (int i = 0; i < reg::kChannels; ++i)
        fields.push_back(
            {std::string("Frequency ") + kChannelLetters[i] + " (Hz)", s.frequency[i]});
    for (int i = 0; i < reg::kChannels; ++i)
        fields.push_back({std::string("Pulse Count ") + kChannelLetters[i], s.pulseCount[i]});
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        fields.push_back({Numbered("DigIn", i + 1), s.inputs[i].state});
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        fields.push_back({Numbered("DigOut", i + 1), s.outputs[i].state});
    for (int i = 0; i < reg::kAnalogInputs; ++i)
        fields.push_back({Numbered("Analog", i + 1) + " (mA)", s.analog[i]});
    // The row is added even without a value, so the number and order of rows stay the same for
    // every snapshot.
    fields.push_back({"Pressure Correction", s.pressureCorrection.value_or("")});
    return fields;
}

InfoSnapshot SnapshotFromPanels(const PanelTextOf& panelText, const LabelTextOf& labelText,
                                bool pcorShown) {
    // Panels that exist once are asked for with number 0; numbered ones count from 1, hence the i
    // + 1 against arrays that start at 0.
    const auto panel = [&](PanelStem stem, int number = 0) {
        return Trimmed(panelText({stem, number}));
    };
    InfoSnapshot s;
    s.serialNumber = panel(PanelStem::Psno);
    s.version = panel(PanelStem::Pversion);
    s.tick = panel(PanelStem::Ptick);
    s.packetCount = panel(PanelStem::Ppollcnt);
    s.updateCount = panel(PanelStem::Panalcnt);
    // "74.2 °F": the number, then the unit after the one space.
    const std::string temperature = panel(PanelStem::Ptemp);
    // With no space, as in an empty panel, space is npos: the substr below then keeps the whole
    // text and the unit is left as it was.
    const auto space = temperature.rfind(' ');
    s.temperature = temperature.substr(0, space);
    if (space != std::string::npos) s.temperatureUnit = temperature.substr(space + 1);
    for (int i = 0; i < reg::kChannels; ++i) {
        s.frequency[i] = panel(PanelStem::Pfreq, i + 1);
        s.pulseCount[i] = panel(PanelStem::Pcnt, i + 1);
    }
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        s.inputs[i] = {labelText({IoLabelStem::Ldin, i + 1}), panel(PanelStem::Pdigin, i + 1)};
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        s.outputs[i] = {labelText({IoLabelStem::Ldout, i + 1}), panel(PanelStem::Pdigout, i + 1)};
    for (int i = 0; i < reg::kAnalogInputs; ++i) s.analog[i] = panel(PanelStem::Panal, i + 1);
    // Left unset when the panel is hidden, which keeps "not shown" apart from a panel that is
    // shown but empty.
    if (pcorShown) s.pressureCorrection = panel(PanelStem::Pcor);
    return s;
}

void SnapshotView::SetPanelText(PanelId panel, const std::string& text) {
    panels_[PanelName(panel)] = text;
}

void SnapshotView::SetIoLabelText(IoLabelId label, const std::string& text) {
    labels_[IoLabelName(label)] = text;
}

std::string SnapshotView::ConfigEditText(ConfigEdit edit) const {
    const auto it = edits_.find(ConfigEditName(edit));
    return it == edits_.end() ? std::string() : it->second;
}

void SnapshotView::SetConfigEditText(ConfigEdit edit, const std::string& text) {
    edits_[ConfigEditName(edit)] = text;
}

InfoSnapshot SnapshotView::Snapshot() const {
    // A name that was never written gives an empty text; find is used because operator[] would
    // insert and cannot be called on a const map.
    const auto lookup = [](const std::map<std::string, std::string>& texts,
                           const std::string& name) {
        const auto it = texts.find(name);
        return it == texts.end() ? std::string() : it->second;
    };
    return SnapshotFromPanels([&](PanelId panel) { return lookup(panels_, PanelName(panel)); },
                              [&](IoLabelId label) { return lookup(labels_, IoLabelName(label)); },
                              extendedVisible_);
}
