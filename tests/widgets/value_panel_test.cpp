// The value panel paints its face, box and text itself. What it shows must be,
// pixel for pixel, what a QLabel with the panel's look shows, for the texts and
// colours the information tab gives it.

#include "ui/value_panel.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ui/form_controls.h"
#include "ui/panel_look.h"

namespace {

// The look the panels had as plain labels.
void GivePanelLook(QLabel& label) {
    label.setFrameStyle(QFrame::Box | QFrame::Plain);
    label.setLineWidth(1);
    label.setMargin(1);
    label.setAlignment(Qt::AlignCenter);
    label.setAutoFillBackground(true);
}

QImage Shot(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct PanelCase {
    const char* name;
    QString text;
    QColor face;
    QColor textColour;
    QSize size = {121, 24};
};

TEST(ValuePanel, ShowsWhatAPlainLabelShows) {
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor lime(0, 255, 0);
    const PanelCase cases[] = {
        {"empty", "", white, black},
        {"a counter", "8414", white, black},
        {"a padded frequency", "   1240.40", white, black},
        {"a temperature", QString::fromUtf8("74.6 \u00B0F"), white, black},
        {"the serial number", "001234-56789A", white, black},
        {"an input on a status colour", "ON-HI", lime, kTextOnStatusColour},
        {"a stale value", "4.9774", white, StaleLook::kStaleText},
        {"a stale status colour", "ON-HI", StaleLook::Dimmed(lime), StaleLook::kStaleText},
        {"a dark scheme", "16.1007", QColor(30, 30, 30), QColor(230, 230, 230)},
        {"wider than the panel", "12345678901234567890123456789", white, black},
        {"a narrower panel", "10.0802", white, black, {120, 24}},
    };
    for (const PanelCase& c : cases) {
        ValuePanel panel;
        QLabel label;
        GivePanelLook(label);
        for (QLabel* shown : {static_cast<QLabel*>(&panel), &label}) {
            shown->setFont(FormFont());
            QPalette palette = shown->palette();
            palette.setColor(QPalette::Window, c.face);
            palette.setColor(QPalette::WindowText, c.textColour);
            shown->setPalette(palette);
            shown->resize(c.size);
            shown->setText(c.text);
        }
        EXPECT_EQ(Shot(panel), Shot(label)) << c.name;
    }
}

}  // namespace
