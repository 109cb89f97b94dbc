// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/config_tab_layout.h"
#include "info/info_tab_layout.h"
#include "unit/status_view.h"

// The status decoding's view of the main window: the panels and name labels of
// the information tab and the controls of the configuration tab that the
// unit's registers fill. It holds the two control sets by reference, so it may
// be created before the window has built them.
class WindowStatusView final : public StatusView {
public:
    WindowStatusView(const InfoTabControls& info, const ConfigTabControls& config);

    // A text or colour is set only when it differs from the one shown, so a
    // steady value costs no repaint.
    void SetPanelText(PanelId panel, const std::string& text) override;
    void SetPanelColor(PanelId panel, Rgb color) override;
    void SetIoLabelText(IoLabelId label, const std::string& text) override;

    void SetExtendedGroupsVisible(bool visible) override;
    void SetDebounceVisible(bool visible) override;

    // Set from code, so the lists' operator handlers (QComboBox::activated)
    // do not run.
    void SetPcorChannelIndex(int index) override;
    void SetBaud422Index(int index) override;

    // setText, so the edit's change handler (textChanged) runs when the text
    // differs, as after typing.
    void SetConfigEditText(SettingId setting, const std::string& text) override;

    QLabel* Panel(PanelId panel) const;
    QLabel* IoLabel(IoLabelId label) const;

private:
    const InfoTabControls& info_;
    const ConfigTabControls& config_;
};
