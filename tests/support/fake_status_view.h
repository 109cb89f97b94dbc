// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>

#include "unit/status_view.h"

// Records what the status decoding shows, by control name, and counts the
// calls that run an edit's change handling.
class FakeStatusView : public StatusView {
public:
    void SetPanelText(PanelId panel, const std::string& text) override {
        panelTexts[PanelName(panel)] = text;
    }
    void SetPanelColor(PanelId panel, Rgb color) override { panelColors[PanelName(panel)] = color; }
    void SetIoLabelText(IoLabelId label, const std::string& text) override {
        labelTexts[IoLabelName(label)] = text;
        ++labelWrites;
    }
    void SetExtendedGroupsVisible(bool visible) override { extendedVisible = visible; }
    void SetDebounceVisible(bool visible) override { debounceVisible = visible; }
    void SetPcorChannelIndex(int index) override { pcorChannelIndex = index; }
    void SetBaud422Index(int index) override { baud422Index = index; }
    // As the window: only a text that differs is set and runs the change handling.
    void SetConfigEditText(SettingId setting, const std::string& text) override {
        const std::string name = EntryOf(setting).control;
        const auto it = editTexts.find(name);
        if (it != editTexts.end() && it->second == text) return;
        editTexts[name] = text;
        ++editChanges[name];
    }

    std::string Panel(const std::string& name) const { return Lookup(panelTexts, name); }
    std::string Label(const std::string& name) const { return Lookup(labelTexts, name); }
    std::string Edit(const std::string& name) const { return Lookup(editTexts, name); }

    std::map<std::string, std::string> panelTexts;
    std::map<std::string, Rgb> panelColors;
    std::map<std::string, std::string> labelTexts;
    int labelWrites = 0;
    bool extendedVisible = false;
    bool debounceVisible = false;
    int pcorChannelIndex = 0;  // "Disabled" selected at start
    int baud422Index = 5;      // "57600" selected at start
    std::map<std::string, std::string> editTexts;
    std::map<std::string, int> editChanges;  // change handling runs per edit

private:
    static std::string Lookup(const std::map<std::string, std::string>& texts,
                              const std::string& name) {
        auto it = texts.find(name);
        return it == texts.end() ? std::string() : it->second;
    }
};
