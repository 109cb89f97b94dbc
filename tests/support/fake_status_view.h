// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>

#include "unit/status_view.h"

// Records what the status decoding shows, by control name.
class FakeStatusView : public StatusView {
public:
    void SetPanelText(PanelId panel, const std::string& text) override {
        panelTexts[PanelName(panel)] = text;
    }
    void SetPanelColor(PanelId panel, Rgb color) override { panelColors[PanelName(panel)] = color; }
    void SetIoLabelText(IoLabelId label, const std::string& text) override {
        // A later text replaces the earlier one under the same name, while the count below also
        // rises when the text is unchanged, so a test can tell a repeated write from none.
        labelTexts[IoLabelName(label)] = text;
        ++labelWrites;
    }
    void SetPressureCorrectionShown(bool shown) override { pressureCorrectionShown = shown; }

    std::string Panel(const std::string& name) const { return Lookup(panelTexts, name); }
    std::string Label(const std::string& name) const { return Lookup(labelTexts, name); }

    std::map<std::string, std::string> panelTexts;
    // Has no accessor with a fallback: a panel whose colour was never set has no entry here.
    std::map<std::string, Rgb> panelColors;
    std::map<std::string, std::string> labelTexts;
    int labelWrites = 0;
    bool pressureCorrectionShown = false;

private:
    static std::string Lookup(const std::map<std::string, std::string>& texts,
                              const std::string& name) {
        // Uses find because operator[] cannot be called on a const map. A name never written gives
        // "", the same as one written with an empty text.
        auto it = texts.find(name);
        return it == texts.end() ? std::string() : it->second;
    }
};
