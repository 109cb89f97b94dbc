// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/window_status_view.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include "widgets/panel_look.h"

namespace {

// Carries decoded unit values to the labels of the information tab. Each setter turns a stem and
// number into a label through Panel or IoLabel, compares the wanted text or colour with what the
// label holds, and touches it only on a difference. The labels are the only record of what was
// last shown, so a change made to them elsewhere takes part in the next comparison.
void SetTextIfChanged(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
}

}  // namespace

// Only the reference is stored; info must outlive this object, and its pointers must be filled
// before the first setter runs.
WindowStatusView::WindowStatusView(const InfoTabControls& info) : info_(info) {}

QLabel* WindowStatusView::Panel(PanelId panel) const {
    switch (panel.stem) {
        case PanelStem::Psno:
            return info_.Psno;
        case PanelStem::Pversion:
            return info_.Pversion;
        case PanelStem::Ptick:
            return info_.Ptick;
        case PanelStem::Ppollcnt:
            return info_.Ppollcnt;
        case PanelStem::Panalcnt:
            return info_.Panalcnt;
        case PanelStem::Ptemp:
            return info_.Ptemp;
        case PanelStem::Pcor:
            return info_.Pcor;
        case PanelStem::Pfreq:
            return info_.Pfreq(panel.number);
        case PanelStem::Pcnt:
            return info_.Pcnt(panel.number);
        case PanelStem::Pdigin:
            return info_.Pdigin(panel.number);
        case PanelStem::Pdigout:
            return info_.Pdigout(panel.number);
        case PanelStem::Panal:
            return info_.Panal(panel.number);
    }
    // Reached only with a stem that is none of the values listed above.
    return nullptr;
}

// Any stem other than Ldin is taken as Ldout.
QLabel* WindowStatusView::IoLabel(IoLabelId label) const {
    return label.stem == IoLabelStem::Ldin ? info_.Ldin(label.number) : info_.Ldout(label.number);
}

void WindowStatusView::SetPanelText(PanelId panel, const std::string& text) {
    SetTextIfChanged(Panel(panel), text);
}

// The panel paints its own background (autoFillBackground) from its palette.
// Its text turns dark on the status colours, also in a dark scheme.
void WindowStatusView::SetPanelColor(PanelId panel, Rgb color) {
    QLabel* target = Panel(panel);
    const QColor wanted(color.r, color.g, color.b);
    QPalette palette = target->palette();
    // On this early return the text colour stays as it is too.
    if (palette.color(QPalette::Window) == wanted) return;
    palette.setColor(QPalette::Window, wanted);
    palette.setColor(QPalette::WindowText, kTextOnStatusColour);
    target->setPalette(palette);
}

void WindowStatusView::SetIoLabelText(IoLabelId label, const std::string& text) {
    SetTextIfChanged(IoLabel(label), text);
}

// The heading goes with the panel, so neither is left standing alone.
void WindowStatusView::SetPressureCorrectionShown(bool shown) {
    info_.Pcor->setVisible(shown);
    info_.Lpcor->setVisible(shown);
}
