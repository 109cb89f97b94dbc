// SPDX-License-Identifier: GPL-3.0-or-later
// The status decoding's view of the main window, driven directly.

#include "app/window_status_view.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QSignalSpy>

#include "support/window_fixture.h"

namespace {

// Counts the palette changes a widget goes through.
class PaletteChanges : public QObject {
public:
    explicit PaletteChanges(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) ++count;
        return false;
    }
};

class WindowStatusViewTest : public ::testing::Test {
protected:
    WindowStatusViewTest() : window_(fixture_.CreateOnSimulatedUnit()), view_(window_.View()) {}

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
    EXPECT_THROW(view_.SetPanelText({PanelStem::Pdigin, 8}, "x"), std::out_of_range);
}

TEST_F(WindowStatusViewTest, AColourIsSetOnlyWhenItDiffers) {
    QLabel* panel = window_.Info().Pdigout(2);
    PaletteChanges changes(panel);
    view_.SetPanelColor({PanelStem::Pdigout, 2}, {255, 48, 48});
    view_.SetPanelColor({PanelStem::Pdigout, 2}, {255, 48, 48});
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 48, 48));
    EXPECT_TRUE(panel->autoFillBackground());
}

TEST_F(WindowStatusViewTest, ListsAreSetWithoutTheOperatorsHandlerAndEditsWithTheirs) {
    const ConfigTabControls& config = window_.Config();
    QSignalSpy channelPicked(config.CBpcorchan, &QComboBox::activated);
    QSignalSpy baudPicked(config.CBbaud422, &QComboBox::activated);
    view_.SetPcorChannelIndex(3);
    view_.SetBaud422Index(-1);
    EXPECT_EQ(config.CBpcorchan->currentText(), "3");
    EXPECT_EQ(config.CBbaud422->currentIndex(), -1);
    EXPECT_EQ(channelPicked.count() + baudPicked.count(), 0);

    QSignalSpy changed(config.Epcorreg, &QLineEdit::textChanged);
    view_.SetConfigEditText(SettingId::PressureRegister, "40001");
    view_.SetConfigEditText(SettingId::PressureRegister, "40001");
    EXPECT_EQ(config.Epcorreg->text(), "40001");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(WindowStatusViewTest, VisibilityIsTheControlsOwnNotWhetherItsPageIsShown) {
    const ConfigTabControls& config = window_.Config();
    for (bool visible : {true, false}) {
        view_.SetExtendedGroupsVisible(visible);
        view_.SetDebounceVisible(!visible);
        for (QWidget* control :
             {static_cast<QWidget*>(config.GBcom1), static_cast<QWidget*>(config.GBprescomp),
              static_cast<QWidget*>(window_.Info().Pcor),
              static_cast<QWidget*>(window_.Info().Lpcor)}) {
            EXPECT_EQ(control->isHidden(), !visible) << control->objectName().toStdString();
        }
        EXPECT_EQ(config.LEdebounce->isHidden(), visible);
        EXPECT_EQ(config.LEdebounce->EditLabel()->isHidden(), visible);
    }
}

}  // namespace
