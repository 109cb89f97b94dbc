// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own commands wired to the unit: the configuration tab's
// loading when the operator selects it, Apply, and AutoBaud from the menu,
// against the simulated unit on a fake clock.

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <bit>

#include "comms/status_line.h"
#include "support/held_unit.h"
#include "support/operator_input.h"
#include "support/poll_phase_print.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "unit/register_map.h"
#include "widgets/settings_file.h"

namespace {

using Requests = std::vector<std::string>;

class WindowCommandsTest : public ::testing::Test {
protected:
    // A polling window on a unit at 57600 that reports its type and has
    // been polled into its steady phase.
    TFmain& StartSteady(const UnitConfig& unit = {}) {
        f_.paths = DeriveExePaths(folder_.PathOf("tool"));
        StartupSettings settings;
        settings.rtuBaud = 57600;
        TFmain& window = f_.CreateOnSimulatedUnit(settings, unit);
        f_.Ticks(4);
        f_.TakeRequests();
        return window;
    }


    std::string Setting(const std::string& key) const {
        return SettingsFile(f_.paths.IniPath).IniReadString("COMMS", key, "<missing>");
    }

    TempFolder folder_;
    WindowFixture f_;
};

TEST_F(WindowCommandsTest, SelectingTheConfigTabStopsPollingAndLoadsTheUnitsSettings) {
    UnitConfig unit;
    unit.slaveAddress = 7;
    TFmain& window = StartSteady(unit);
    f_.Unit().Write(reg::kWriteUnlock, {reg::kDefaultWriteUnlockCode});
    f_.Unit().Write(reg::kFwdRevTimeout, {4299});

    OperatorSelects(window.PageControl1(), window.TSconfig());

    EXPECT_FALSE(window.Tmodbus().isActive());
    // Who is there first: the unit may have been swapped with nothing but
    // live reads since.
    EXPECT_EQ(f_.TakeRequests(), (Requests{"read 1000x18", "read 1006x2", "read 1018x2"}));
    EXPECT_EQ(window.Config().LEfwdrevtout->text(), "42");
    EXPECT_EQ(window.Config().LEslave_addr->text(), "7");
    EXPECT_TRUE(window.Config().Bapply->isHidden()) << "the tab change hides it last";
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

TEST_F(WindowCommandsTest, ApplyWritesTheChangeAndReturnsToPollingTheInfoTab) {
    TFmain& window = StartSteady();
    OperatorSelects(window.PageControl1(), window.TSconfig());
    f_.TakeRequests();

    window.Config().CBinvdigin(2)->click();
    ASSERT_FALSE(window.Config().Bapply->isHidden());
    QTest::mouseClick(window.Config().Bapply, Qt::LeftButton);

    // The mask as the unit holds it, one unlock, the one write the operator
    // asked for, and the read that confirms it: what the poll and the loading
    // filled in is not sent back. Before each read of the mask and before
    // the write, the unit is asked who it is.
    const std::string unlock = "write " + std::to_string(reg::kDefaultWriteUnlockCode) + " to 1000";
    const std::string who = "read 1000x18";
    EXPECT_EQ(f_.TakeRequests(), (Requests{who, "read 1146x2", who, unlock, "write 2 to 1004", who,
                                           "read 1146x2"}));
    EXPECT_EQ(f_.Unit().Register(reg::kDigInInvert), 2);
    EXPECT_EQ(f_.Unit().Register(reg::kFwdRevTimeout), UnitModel().Register(reg::kFwdRevTimeout));
    EXPECT_EQ(f_.Unit().Register(reg::kDebounce), UnitModel().Register(reg::kDebounce));
    EXPECT_EQ(window.PageControl1()->currentWidget(), window.TSinfo());
    EXPECT_TRUE(window.Tmodbus().isActive());
    EXPECT_EQ(window.Cycle().Phase(), PollPhase::Info);
    EXPECT_TRUE(f_.dialogs.errors.empty());
    EXPECT_EQ(window.Status()->NoticeLabel()->text(),
              "Written and confirmed: Digital Input Inversion.");
}

// The RS422/485 list shows the unit's register 1017 (the simulated unit's
// line runs at it), read by the poll once the unit answers at the rate found.
TEST_F(WindowCommandsTest, AutoBaudFindsTheUnitStoresAndShowsItsRate) {
    UnitConfig unit;
    unit.baudRate = 9600;
    TFmain& window = StartSteady(unit);
    window.Config().CBbaud422->setCurrentIndex(-1);

    window.AutoBaud1()->trigger();
    EXPECT_EQ(window.Cycle().Phase(), PollPhase::Info);
    EXPECT_TRUE(UnitAnswered(window.Unit()));
    f_.Ticks(2);
    OperatorSelects(window.PageControl1(), window.TSconfig());

    EXPECT_EQ(Setting("RTUBAUD"), "9600");
    EXPECT_EQ(window.RtuPort().GetBaudRate(), BaudRate::br9600);
    EXPECT_EQ(window.Config().CBbaud422->currentText(), "9600");
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

// A unit whose register 1017 names another rate than the line the tool
// reaches it on (its RS-232 port: 1017 is the RS422/485 port's): AutoBaud
// from the configuration tab finds the line's rate, and the list goes on
// showing what the unit holds. (The simulated unit answers at its 1017 rate,
// so the unit state is given 19200 while the tab's own reads are kept from
// reading it again.)
TEST_F(WindowCommandsTest, AutoBaudFromTheConfigTabLeavesTheUnitsRateInTheList) {
    TFmain& window = StartSteady();
    HoldSetting(window.Decoder(), SettingId::Baud422, 4);
    f_.Slave().Faults().aimed.registerNumber = reg::kInfoBlock;
    OperatorSelects(window.PageControl1(), window.TSconfig());
    f_.Slave().Faults().aimed.registerNumber = 0;
    ASSERT_EQ(window.Config().CBbaud422->currentText(), "19200");

    window.AutoBaud1()->trigger();

    EXPECT_EQ(Setting("RTUBAUD"), "57600");
    EXPECT_EQ(window.Config().CBbaud422->currentText(), "19200") << "register 1017, not the line";
    EXPECT_FALSE(window.ConfigPage().HasUnappliedEdits());
}

// Masks no read has brought say so, rather than showing every box unticked.
TEST_F(WindowCommandsTest, InversionMasksNeverReadSayNotRead) {
    f_.paths = DeriveExePaths(folder_.PathOf("tool"));
    TFmain& window = f_.CreateOnSimulatedUnit();
    f_.Slave().Faults().aimed.registerNumber = reg::kLiveBlock;  // every live read damaged
    f_.Ticks(4);
    ASSERT_TRUE(window.Unit().identity.confirmed);
    OperatorSelects(window.PageControl1(), window.TSconfig());
    EXPECT_FALSE(window.Config().LinvdiginNotRead->isHidden());
    EXPECT_FALSE(window.Config().LinvdigoutNotRead->isHidden());
    EXPECT_EQ(window.Config().LinvdiginNotRead->text(), "not read");

    OperatorSelects(window.PageControl1(), window.TSinfo());
    f_.Slave().Faults().aimed.registerNumber = 0;
    f_.Ticks(4);
    OperatorSelects(window.PageControl1(), window.TSconfig());
    EXPECT_TRUE(window.Config().LinvdiginNotRead->isHidden());
    EXPECT_TRUE(window.Config().LinvdigoutNotRead->isHidden());
}

// The menus' shortcuts work from the windows of the View menu; Ctrl+Q there
// ends the tool.
TEST_F(WindowCommandsTest, ShortcutsWorkFromTrendAndTrafficAndCtrlQQuits) {
    TFmain& window = StartSteady();
    window.show();
    window.Trend1()->trigger();
    window.Traffic1()->trigger();
    for (QWidget* view :
         {static_cast<QWidget*>(window.TrendView()), static_cast<QWidget*>(window.TrafficView())}) {
        const std::string name = view->objectName().toStdString();
        const QList<QAction*> actions = view->actions();
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_T),
              QKeySequence(Qt::Key_F6), QKeySequence(Qt::Key_F7), QKeySequence(Qt::Key_F8)}) {
            const bool found =
                std::any_of(actions.begin(), actions.end(),
                            [&keys](const QAction* a) { return a->shortcut() == keys; });
            EXPECT_TRUE(found) << name << " " << keys.toString().toStdString();
        }
    }
    // F7 from Trend brings the traffic view up.
    window.TrafficView()->close();
    window.TrendView()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.TrendView()));
    QTest::keyClick(window.TrendView(), Qt::Key_F7);
    EXPECT_TRUE(window.TrafficView()->isVisible());

    window.TrendView()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.TrendView()));
    QTest::keyClick(window.TrendView(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible()) << "the main window closed";
    EXPECT_FALSE(window.TrendView()->isVisible());
    EXPECT_FALSE(window.TrafficView()->isVisible());
}

TEST_F(WindowCommandsTest, AutoBaudOnACustomRateShowsTheConversionErrorAndLeavesThePort) {
    TFmain& window = StartSteady();
    SettingsFile(f_.paths.IniPath).IniWriteString("COMMS", "RTUBAUD", "Custom");

    window.AutoBaud1()->trigger();

    EXPECT_EQ(f_.dialogs.errors,
              (std::vector<std::string>{"'Custom' is not a valid integer value"}));
    EXPECT_TRUE(f_.TakeRequests().empty());
    EXPECT_EQ(window.RtuPort().GetBaudRate(), BaudRate::br57600);
}

TEST_F(WindowCommandsTest, ANewUnitRateIsWrittenLastAndFoundAgainByDetection) {
    TFmain& window = StartSteady();
    OperatorSelects(window.PageControl1(), window.TSconfig());
    f_.TakeRequests();

    // The operator picks 19200 in the RS422/485 list.
    QComboBox* list = window.Config().CBbaud422;
    const int index = list->findText("19200");
    list->setCurrentIndex(index);
    emit list->activated(index);
    QTest::mouseClick(window.Config().Bapply, Qt::LeftButton);

    const Requests sent = f_.TakeRequests();
    const auto lastWrite = std::find_if(
        sent.rbegin(), sent.rend(), [](const std::string& r) { return r.rfind("write", 0) == 0; });
    ASSERT_NE(lastWrite, sent.rend());
    EXPECT_EQ(*lastWrite, "write 4 to 1017");
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[sent.size() - 3], "read 1098x1") << "detection probes until the unit answers";
    EXPECT_EQ(sent[sent.size() - 2], "read 1000x18") << "then the unit is asked who it is";
    EXPECT_EQ(sent.back(), "read 1017x1") << "and which rate it holds";
    EXPECT_EQ(window.RtuPort().GetBaudRate(), BaudRate::br19200);
    EXPECT_EQ(Setting("RTUBAUD"), "19200");
    EXPECT_EQ(window.Config().CBbaud422->currentText(), "19200");
    EXPECT_EQ(window.PageControl1()->currentWidget(), window.TSinfo());
    EXPECT_TRUE(window.Tmodbus().isActive());
}

// The output test's restore, lost to a unit gone silent, stays owed: the
// status line says so, closing the window asks first and naming the contacts
// the test left driven, and the restore goes out once the unit answers again.
TEST_F(WindowCommandsTest, AnOutputRestoreTheUnitDidNotConfirmStaysOwedUntilItIsSent) {
    f_.paths = DeriveExePaths(folder_.PathOf("tool"));
    StartupSettings settings;
    settings.rtuBaud = 57600;
    settings.outputCycleShown = true;
    TFmain& window = f_.CreateOnSimulatedUnit(settings, {});
    window.show();
    f_.Ticks(4);
    window.Info().CBcycle->click();
    f_.Ticks(4);  // a live read and a pattern write, twice
    const uint16_t pattern = f_.Unit().Register(reg::kOutputCommand);
    ASSERT_NE(pattern, 0) << "the test drives an output";
    QLabel* owed = window.Status()->OutputsLabel();
    EXPECT_TRUE(owed->isHidden());

    f_.Slave().Faults().silence = 1;
    OperatorSelects(window.PageControl1(), window.TSconfig());
    EXPECT_EQ(f_.Unit().Register(reg::kOutputCommand), pattern);
    EXPECT_FALSE(owed->isHidden());
    EXPECT_EQ(owed->text(), "Outputs of 001234-56789A not restored");

    f_.dialogs.answers = {false};
    window.Exit1()->trigger();
    EXPECT_TRUE(window.isVisible()) << "the operator chose to stay";
    ASSERT_EQ(f_.dialogs.questions.size(), 1u);
    const std::string contact = "DigOut" + std::to_string(std::countr_zero(pattern) + 1) + "\n";
    EXPECT_NE(f_.dialogs.questions[0].find(contact), std::string::npos) << f_.dialogs.questions[0];

    f_.Slave().Faults().silence = 0;
    OperatorSelects(window.PageControl1(), window.TSinfo());
    f_.Ticks(1);
    EXPECT_EQ(f_.Unit().Register(reg::kOutputCommand), 0) << "the drive before the test";
    EXPECT_TRUE(owed->isHidden());
    window.Exit1()->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(f_.dialogs.questions.size(), 1u) << "nothing owed, nothing asked";
}

// Leaving the configuration tab with a change not applied asks Apply,
// Discard or Stay; each answer does what it says.
TEST_F(WindowCommandsTest, LeavingTheTabWithChangesNotAppliedAsksFirst) {
    TFmain& window = StartSteady();
    const auto leaveAnswering = [&](const char* answer) {
        OperatorSelects(window.PageControl1(), window.TSconfig());
        window.Config().CBinvdigin(3)->click();
        f_.TakeRequests();
        f_.dialogs.choices = {answer};
        OperatorSelects(window.PageControl1(), window.TSinfo());
        return f_.TakeRequests();
    };

    EXPECT_TRUE(leaveAnswering("Stay").empty());
    EXPECT_EQ(window.PageControl1()->currentWidget(), window.TSconfig());
    EXPECT_TRUE(window.Config().CBinvdigin(3)->isChecked()) << "the change is kept";
    OperatorSelects(window.PageControl1(), window.TSconfig());  // the tab already shown: nothing happens

    f_.dialogs.choices = {"Discard"};
    OperatorSelects(window.PageControl1(), window.TSinfo());
    EXPECT_EQ(window.PageControl1()->currentWidget(), window.TSinfo());
    EXPECT_EQ(f_.Unit().Register(reg::kDigInInvert), 0);

    const Requests applied = leaveAnswering("Apply");
    EXPECT_NE(std::find(applied.begin(), applied.end(), "write 4 to 1004"), applied.end());
    EXPECT_EQ(f_.Unit().Register(reg::kDigInInvert), 4);
    EXPECT_EQ(window.PageControl1()->currentWidget(), window.TSinfo()) << "a clean Apply ends there";
    EXPECT_EQ(f_.dialogs.choiceQuestions.size(), 3u);
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

}  // namespace
