// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <vector>

// The looks of the value panels that keep them legible in any colour scheme.

// A scheme whose window background is darker than mid-grey.
bool IsDarkPalette(const QPalette& palette);

// A value panel's face and text: in a light scheme the highlighted-text colour
// (white) with the window text (black), as the panels have always looked; in a
// dark scheme the scheme's own base and text colours, so the text never
// vanishes into its face.
void UseValuePanelColours(QLabel* panel, const QPalette& scheme);

// Text on the status colours (lime, yellow, aqua, silver, red): always dark,
// whatever the scheme, so each colour keeps its meaning and stays readable.
inline const QColor kTextOnStatusColour{Qt::black};

// Greys the text of panels whose values have grown old and dims the input and
// output colours, and undoes both once fresh values arrive. A colour the
// decoding has set since it was dimmed is left as the decoding set it.
class StaleLook {
public:
    static inline const QColor kStaleText{128, 128, 128};

    void Apply(const std::vector<QLabel*>& panels, bool stale);
    bool Stale() const { return stale_; }

    // The same hue, half as saturated: lime stays green, red stays red.
    static QColor Dimmed(const QColor& colour);

private:
    void MakeStale(QLabel* panel);
    void MakeFresh(QLabel* panel);

    bool stale_ = false;
    struct Saved {
        QColor text;
        QColor face;    // the colour before dimming
        QColor dimmed;  // what dimming made of it
    };
    QHash<QLabel*, Saved> saved_;
};
