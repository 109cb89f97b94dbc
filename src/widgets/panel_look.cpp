// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/panel_look.h"

// Chooses value panel colours for light and dark schemes, and greys the panels while their values
// are old. UseValuePanelColours gives a panel its normal look from the scheme; StaleLook starts
// from whatever palette the panel then has, saves its colours before dimming, and puts them back
// from that record.
bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

void UseValuePanelColours(QLabel* panel, const QPalette& scheme) {
    const bool dark = IsDarkPalette(scheme);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window,
                     scheme.color(dark ? QPalette::Base : QPalette::HighlightedText));
    palette.setColor(QPalette::WindowText,
                     scheme.color(dark ? QPalette::Text : QPalette::WindowText));
    panel->setPalette(palette);
}

QColor StaleLook::Dimmed(const QColor& colour) {
    // Lime, with hue 120, saturation 255 and value 255, becomes 120, 127, 255; a grey has no
    // saturation to halve and stays as it is.
    return QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation() / 2, colour.value());
}

void StaleLook::Apply(const std::vector<QLabel*>& panels, bool stale) {
    // Only a change of state acts: a second MakeStale would save the grey text and dimmed face as
    // the colours to put back.
    if (stale == stale_) return;
    stale_ = stale;
    for (QLabel* panel : panels) stale ? MakeStale(panel) : MakeFresh(panel);
    if (!stale) saved_.clear();
}

void StaleLook::MakeStale(QLabel* panel) {
    QPalette palette = panel->palette();
    const QColor face = palette.color(QPalette::Window);
    const Saved saved{palette.color(QPalette::WindowText), face, Dimmed(face)};
    saved_.insert(panel, saved);
    palette.setColor(QPalette::WindowText, kStaleText);
    palette.setColor(QPalette::Window, saved.dimmed);
    panel->setPalette(palette);
}

void StaleLook::MakeFresh(QLabel* panel) {
    const auto it = saved_.constFind(panel);
    if (it == saved_.constEnd()) return;
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, it->text);
    if (palette.color(QPalette::Window) == it->dimmed) palette.setColor(QPalette::Window, it->face);
    panel->setPalette(palette);
}
