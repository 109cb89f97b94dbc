// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "info/info_tab_layout.h"
#include "unit/status_view.h"

// The status decoding's view of the window: the panels and name labels of the
// information tab. It holds the tab's controls by reference, so it may be
// created before the window has built them.
class WindowStatusView final : public StatusView {
public:
    explicit WindowStatusView(const InfoTabControls& info);

    // A text or colour is set only when it differs from the one shown, so a
    // steady value costs no repaint.
    void SetPanelText(PanelId panel, const std::string& text) override;
    void SetPanelColor(PanelId panel, Rgb color) override;
    void SetIoLabelText(IoLabelId label, const std::string& text) override;

    void SetPressureCorrectionShown(bool shown) override;

    QLabel* Panel(PanelId panel) const;
    QLabel* IoLabel(IoLabelId label) const;

private:
    const InfoTabControls& info_;
};
