// SPDX-License-Identifier: GPL-3.0-or-later
// The status decoding's view of the main window, driven directly.

#include "info/window_status_view.h"

#include <gtest/gtest.h>

#include <QEvent>

#include "support/window_fixture.h"

namespace {

// Counts the palette changes a widget goes through.
class PaletteChanges : public QObject {
public:
    // Installed as an event filter, this object sees each event before the watched widget handles
    // it.
    explicit PaletteChanges(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) ++count;
        // False lets the event go on to the widget; true would swallow it.
        return false;
    }
};

class WindowStatusViewTest : public ::testing::Test {
protected:
    WindowStatusViewTest() : window_(fixture_.CreateOnSimulatedUnit()), view_(window_.View()) {}

    // Members are initialised in declaration order, so the fixture must stay first: the window
    // comes from it, and the view from the window.
    WindowFixture fixture_;
    TFmain& window_;
    WindowStatusView& view_;
};

TEST_F(WindowStatusViewTest, PanelsAndLabelsAreFoundByStemAndNumber) {
    view_.SetPanelText({PanelStem::Pfreq, 3}, "60.0000");
    view_.SetPanelText({PanelStem::Ptemp}, "74.2 \u00B0F");
    view_.SetIoLabelText({IoLabelStem::Ldout, 4}, "Latched Launch");
    EXPECT_EQ(window_.Info().Pfreq(3)->text(), "60.0000");
    EXPECT_EQ(window_.Info().Ptemp->text(), QString::fromUtf8("74.2 \u00B0F"));
    EXPECT_EQ(window_.Info().Ldout(4)->text(), "Latched Launch");
    // Number 8 is outside the range for this stem and must throw.
    EXPECT_THROW(view_.SetPanelText({PanelStem::Pdigin, 8}, "x"), std::out_of_range);
}

TEST_F(WindowStatusViewTest, AColourIsSetOnlyWhenItDiffers) {
    QLabel* panel = window_.Info().Pdigout(2);
    // Counting starts before the first call, so the first change gives 1 and the repeated colour
    // must leave it at 1.
    PaletteChanges changes(panel);
    view_.SetPanelColor({PanelStem::Pdigout, 2}, {255, 48, 48});
    view_.SetPanelColor({PanelStem::Pdigout, 2}, {255, 48, 48});
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 48, 48));
    // A plain label paints its Window colour only with this flag set.
    EXPECT_TRUE(panel->autoFillBackground());
}

// The pressure correction's panel and its name; nothing of the configuration
// tab, which fills itself from the unit state when shown.
TEST_F(WindowStatusViewTest, ThePressureCorrectionIsShownOnlyForATypeThatHasIt) {
    const ConfigTabControls& config = window_.Config();
    // Taken before the loop, so the group is compared with its starting state, whichever that is.
    const bool groupsHidden = config.GBprescomp->isHidden();
    for (bool shown : {true, false}) {
        view_.SetPressureCorrectionShown(shown);
        // isHidden reads the widget's own flag, whereas isVisible would also depend on its parents
        // being shown.
        EXPECT_EQ(window_.Info().Pcor->isHidden(), !shown);
        EXPECT_EQ(window_.Info().Lpcor->isHidden(), !shown);
        EXPECT_EQ(config.GBprescomp->isHidden(), groupsHidden);
    }
}

}  // namespace
