// SPDX-License-Identifier: GPL-3.0-or-later
// A value panel as MakeValuePanel makes it. What it shows must be, pixel for
// pixel, what a QLabel with the panel's look shows, for the texts and colours
// the information tab gives it.

#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QTest>
#include <memory>

#include "support/widget_helpers.h"
#include "widgets/form_controls.h"
#include "widgets/panel_look.h"

namespace {

// The look the panels had as plain labels.
void GivePanelLook(QLabel& label) {
    // Box with Plain draws a flat one-pixel line in the palette's WindowText colour, so the text
    // colour given later colours the frame too. Line width 1 and margin 1 take 2 pixels off each
    // side: a 121x24 label has 117x20 left for its text.
    label.setFrameStyle(QFrame::Box | QFrame::Plain);
    label.setLineWidth(1);
    label.setMargin(1);
    label.setAlignment(Qt::AlignCenter);
    // Needed once the label is a child, as in the last test: without it the window's background
    // would show through instead of the face colour.
    label.setAutoFillBackground(true);
}

// Starts from the label's own palette, so roles other than these two stay as they were.
void GiveColours(QLabel& label, const QColor& face, const QColor& textColour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, textColour);
    label.setPalette(palette);
}

// Made without a parent, so the returned pointer is the only owner; a panel given a parent would
// be deleted by that parent as well.
std::unique_ptr<QLabel> MakePanel(const QSize& size) {
    return std::unique_ptr<QLabel>(MakeValuePanel(nullptr, "Panel", QRect(QPoint(), size)));
}

// Renders the widget off screen, so it need not be shown. QImage equality also compares the
// format, hence one fixed format for both sides.
QImage Shot(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct PanelCase {
    const char* name;
    QString text;
    QColor face;
    QColor textColour;
    // Cases that name no size get this one. At 120 wide the label has 116 pixels for its text
    // instead of 117, so for a given text width one of the two leaves an odd remainder, and
    // centring has to round it the same way.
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
        const std::unique_ptr<QLabel> owned = MakePanel(c.size);
        QLabel& panel = *owned;
        QLabel label;
        GivePanelLook(label);
        // Both get the same font, colours, size and text through the same calls, which leaves only
        // the painting to differ.
        for (QLabel* shown : {static_cast<QLabel*>(&panel), &label}) {
            shown->setFont(FormFont());
            GiveColours(*shown, c.face, c.textColour);
            shown->resize(c.size);
            shown->setText(c.text);
        }
        EXPECT_EQ(Shot(panel), Shot(label)) << c.name;
    }
}

// Texts centred by their advance, clipped where they overflow, at the panels'
// sizes and others.
TEST(ValuePanel, ShowsTextsWhereAPlainLabelShowsThem) {
    const QString texts[] = {
        "1246.69",
        "   1240.40",
        "OFF-LO",
        "OPEN",
        "1v01r05 [821A]",
        "AV Te r.",
        "12 ",
        QString::fromUtf8("1\u017F"),  // its last glyph reaches past its advance
        "11111111111111111",
    };
    // Odd and even sizes, down to 75x15, where the label keeps 71x11 for the text. Each of the
    // nine texts is tried at each size, 54 comparisons in all.
    const QSize sizes[] = {{121, 24}, {120, 24}, {121, 23}, {121, 25}, {64, 19}, {75, 15}};
    for (const QString& text : texts) {
        for (const QSize& size : sizes) {
            const std::unique_ptr<QLabel> owned = MakePanel(size);
            QLabel& panel = *owned;
            QLabel label;
            GivePanelLook(label);
            // The panel keeps the colours it was made with here, so the label must be given the
            // same ones.
            UseValuePanelColours(&label, label.palette());
            for (QLabel* shown : {static_cast<QLabel*>(&panel), &label}) {
                shown->setFont(FormFont());
                shown->resize(size);
                shown->setText(text);
            }
            EXPECT_EQ(Shot(panel), Shot(label))
                << text.toStdString() << " in " << size.width() << "x" << size.height();
        }
    }
}

// A new text repaints only the panel's contents, new colours all of it. What
// the screen keeps after many texts and colours is what a label given only
// the last of them shows.
TEST(ValuePanel, ANewTextLeavesNothingOfTheOldOnScreen) {
    QWidget window;
    window.resize(150, 70);
    QLabel* panel = MakeValuePanel(&window, "Panel", {5, 5, 121, 24});
    auto* label = new QLabel(&window);
    GivePanelLook(*label);
    label->setGeometry(5, 40, 121, 24);
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor lime(0, 255, 0);
    // The order matters: a long text comes before a short one, whose sides would show leftovers,
    // and lime comes before white. Neighbouring steps with equal colours change the text alone.
    const struct Step {
        const char* text;
        QColor face;
        QColor textColour;
    } steps[] = {
        {"", white, black},
        {"12345678901234567890", white, black},
        {"8414", white, black},
        {"   1240.40", white, black},
        {"ON-HI", lime, kTextOnStatusColour},
        {"OFF-LO", white, black},
        {"", white, black},
        {"1v01r05 [821A]", white, StaleLook::kStaleText},
        {"12345678901234567890", white, black},
        {"16.1007", white, black},
        {"4.1085", white, black},
    };
    const auto show = [](QLabel* shown, const Step& step) {
        GiveColours(*shown, step.face, step.textColour);
        shown->setText(step.text);
    };
    for (QLabel* shown : {static_cast<QLabel*>(panel), label}) {
        shown->setFont(FormFont());
        show(shown, steps[0]);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Each step must reach the screen before the next; otherwise Qt merges the pending updates and
    // the texts between are never painted.
    for (const Step& step : steps) {
        show(panel, step);
        LetTheWindowCatchUp();
    }
    show(label, steps[std::size(steps) - 1]);
    LetTheWindowCatchUp();
    // Shot would not do here, since a grab paints the widget afresh and would hide anything left
    // over.
    const QImage screen = OnScreen(window);
    EXPECT_EQ(screen.copy(panel->geometry()), screen.copy(label->geometry()));
}

}  // namespace
