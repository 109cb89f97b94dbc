// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the configuration tab from the simulated unit, and what its change
// handlers track.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "modbus/serial_port.h"
#include "simulated_port.h"
#include "support/config_rig.h"
#include "support/fake_clock.h"
#include "support/held_unit.h"
#include "support/operator_input.h"
#include "support/sim_requests.h"
#include "unit/register_map.h"

namespace {

class ConfigTabTest : public ::testing::Test {
protected:
    ConfigTabTest() : rig_(port_, clock_, reg::kDefaultWriteUnlockCode) {
        port_.SetBaudRate(BaudRate::br57600);
        port_.Open();
        rig_.link.MarkUsable();
        rig_.ConfirmUnit();
        port_.ClearRequests();
    }

    void UnitHolds(uint16_t reg, uint16_t value) {
        unit_.Write(reg::kWriteUnlock, {reg::kDefaultWriteUnlockCode});
        unit_.Write(reg, {value});
    }

    std::string Text(const QLineEdit* edit) const { return edit->text().toStdString(); }

    FakeClock clock_{1000};
    UnitModel unit_;
    RtuSlave slave_{unit_};
    SimulatedPort port_{slave_, clock_};
    ConfigRig rig_;
    ConfigTabControls& c_ = rig_.controls;
};

TEST_F(ConfigTabTest, TimeoutIsShownInWholeSeconds) {
    const struct {
        uint16_t held;
        const char* shown;
    } cases[] = {{1050, "10"}, {1099, "10"}, {99, "0"}, {65535, "655"}};
    for (const auto& c : cases) {
        UnitHolds(reg::kFwdRevTimeout, c.held);
        rig_.tab.TSconfigShow();
        EXPECT_EQ(Text(c_.LEfwdrevtout), c.shown) << c.held;
        EXPECT_EQ(rig_.tab.FwdRevTimeout(), c.held);
    }
}

TEST_F(ConfigTabTest, ShowStopsPollingAndTicksTheBoxesFromTheMasks) {
    rig_.tmodbus.start(1000);
    HoldInversionMasks(rig_.decoder, 0x45, 0x12);  // DigIn 1, 3 and 7; DigOut 2 and 5
    rig_.tab.TSconfigShow();

    EXPECT_FALSE(rig_.tmodbus.isActive());
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(c_.CBinvdigin(i)->isChecked(), i == 1 || i == 3 || i == 7) << "DigIn " << i;
    for (int j = 1; j <= 5; ++j)
        EXPECT_EQ(c_.CBinvdigout(j)->isChecked(), j == 2 || j == 5) << "DigOut " << j;
    EXPECT_TRUE(rig_.ApplyShown()) << "the loading changed boxes";

    rig_.SelectConfigTab();
    EXPECT_FALSE(rig_.ApplyShown()) << "the tab change hides it again";
}

// The loading asks who is there, then reads what only a read of its own gives.
// A unit that now says it is of another type is asked again, as any unit that
// may be another: read alike twice, it is confirmed.
TEST_F(ConfigTabTest, WithoutDebounceExactlyOneReadFollowsTheDrain) {
    unit_.SetUnitType(10006);
    c_.LEdebounce->setText("77");
    const uint32_t start = clock_.Now();
    rig_.tab.TSconfigShow();

    const std::vector<uint8_t> who = sim_frames::ReadRequest(0, reg::kInfoBlock, reg::kInfoCount);
    ASSERT_EQ(port_.Requests().size(), 3u);
    EXPECT_EQ(port_.Requests()[0].bytes, who);
    EXPECT_EQ(port_.Requests()[1].bytes, who);
    EXPECT_EQ(port_.Requests()[2].bytes, sim_frames::ReadRequest(0, reg::kFwdRevTimeout, 2));
    // 50 ms of pause, then at least 50 ms of quiet line before the read.
    EXPECT_GE(port_.Requests()[2].tickMs - start, 100u);
    EXPECT_EQ(Text(c_.LEdebounce), "77");
}

TEST_F(ConfigTabTest, TheDebounceReadAtTheFirstShowIsNotMarkedChanged) {
    UnitHolds(reg::kDebounce, 25);
    rig_.tab.TSconfigShow();  // a unit of type 10008, which has the debounce

    ASSERT_EQ(port_.Requests().size(), 3u);
    EXPECT_EQ(port_.Requests()[2].bytes, sim_frames::ReadRequest(0, reg::kDebounce, 2));
    EXPECT_EQ(Text(c_.LEdebounce), "25");
    EXPECT_EQ(rig_.tab.DebounceMs(), 25);
    EXPECT_FALSE(rig_.tab.Edits().Marked(SettingId::Debounce))
        << "the program filled it, not the operator";
}

// The operator types while the loading is on the line; the loading then
// fills the field with what the unit holds, so nothing of the typing is left
// to apply, even where Apply's comparison with the unit would hide it.
TEST_F(ConfigTabTest, AFreshLoadTakesTheOperatorsMarkFromEachFieldItFills) {
    UnitHolds(reg::kFwdRevTimeout, 1000);
    UnitHolds(reg::kDebounce, 25);
    HoldUnitType(rig_.decoder, 10008);
    bool typed = false;
    rig_.decoder.Listen([&](const UnitChange& change, const UnitState&) {
        if (typed || change.blockStart != reg::kFwdRevTimeout) return;
        typed = true;
        TypeInto(c_.LEfwdrevtout, "42");
        TypeInto(c_.LEdebounce, "70");
    });
    rig_.tab.TSconfigShow();

    ASSERT_TRUE(typed);
    EXPECT_EQ(Text(c_.LEfwdrevtout), "10");
    EXPECT_EQ(Text(c_.LEdebounce), "25");
    EXPECT_FALSE(rig_.tab.Edits().Marked(SettingId::FwdRevTimeout));
    EXPECT_FALSE(rig_.tab.Edits().Marked(SettingId::Debounce));
    EXPECT_FALSE(rig_.tab.HasUnappliedEdits()) << "leaving the tab asks nothing";
}

TEST_F(ConfigTabTest, NoUnitLeavesBothFieldsEmptyAndMarkedNotRead) {
    c_.LEfwdrevtout->setText("7");
    c_.LEdebounce->setText("55");
    HoldUnitType(rig_.decoder, 10008);
    slave_.Faults().silence = 1;
    rig_.tab.TSconfigShow();

    for (const QLineEdit* edit : {c_.LEfwdrevtout, c_.LEdebounce}) {
        EXPECT_EQ(Text(edit), "") << edit->objectName().toStdString();
        EXPECT_EQ(edit->placeholderText().toStdString(), "not read");
    }
    EXPECT_FALSE(rig_.tab.FwdRevTimeout());
    EXPECT_FALSE(rig_.tab.DebounceMs());
    EXPECT_TRUE(rig_.dialogs.errors.empty());

    slave_.Faults().silence = 0;
    rig_.link.MarkUsable();  // the poll tick found the port again
    rig_.tab.TSconfigShow();
    EXPECT_EQ(Text(c_.LEfwdrevtout), "10");
    EXPECT_EQ(c_.LEfwdrevtout->placeholderText().toStdString(), "") << "read this time";
}

TEST_F(ConfigTabTest, APortFailureEndsTheLoadingForTheErrorBox) {
    port_.PullCable();
    EXPECT_THROW(rig_.tab.TSconfigShow(), PortError);
}

TEST_F(ConfigTabTest, SlaveAddressShowsApplyOnlyFrom1To254) {
    const struct {
        const char* typed;
        uint16_t address;
        bool applyShown;
    } cases[] = {{"0", 0, false},     {"1", 1, true},   {"254", 254, true},
                 {"255", 255, false}, {"17", 17, true}, {"999", 999, false}};
    for (const auto& c : cases) {
        c_.LEslave_addr->setText(c.typed);
        EXPECT_EQ(rig_.tab.NewSlaveAddress, c.address) << c.typed;
        EXPECT_EQ(rig_.ApplyShown(), c.applyShown) << c.typed;
    }
    EXPECT_TRUE(rig_.dialogs.errors.empty());
}

TEST_F(ConfigTabTest, AnEmptySlaveAddressShowsTheErrorAndChangesNothing) {
    c_.LEslave_addr->setText("254");
    c_.LEslave_addr->setText("");
    EXPECT_EQ(rig_.dialogs.errors, std::vector<std::string>{"'' is not a valid integer value"});
    EXPECT_EQ(rig_.tab.NewSlaveAddress, 254);
    EXPECT_TRUE(rig_.ApplyShown());
}

TEST_F(ConfigTabTest, ListsAreTrackedOnlyWhenTheOperatorPicks) {
    c_.CBbaud422->setCurrentIndex(2);
    c_.CBpcorchan->setCurrentIndex(4);
    EXPECT_FALSE(rig_.tab.HasUnappliedEdits());
    EXPECT_FALSE(rig_.ApplyShown());

    emit c_.CBbaud422->activated(2);
    emit c_.CBpcorchan->activated(4);
    EXPECT_TRUE(rig_.tab.Edits().Marked(SettingId::Baud422));
    EXPECT_TRUE(rig_.tab.Edits().Marked(SettingId::SourceChannel));
    EXPECT_TRUE(rig_.ApplyShown());
}

TEST_F(ConfigTabTest, EachPressureEditTracksItsOwnChanges) {
    QLineEdit* edits[] = {c_.Epcorslave, c_.Epcorreg, c_.Epcorma4, c_.Epcorma20};
    const SettingId tags[] = {SettingId::PressureSlave, SettingId::PressureRegister,
                              SettingId::PressureAt4mA, SettingId::PressureAt20mA};
    for (int i = 0; i < 4; ++i) {
        c_.Bapply->hide();
        edits[i]->setText("5");  // the poll decode fills it: shows Apply, marks nothing
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rig_.tab.Edits().Marked(tags[k]), k < i) << i;
        EXPECT_TRUE(rig_.ApplyShown());
        TypeInto(edits[i], "12");
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rig_.tab.Edits().Marked(tags[k]), k <= i) << i;
        EXPECT_TRUE(rig_.ApplyShown());
        c_.Bapply->hide();
        edits[i]->setText("12");  // the same text again runs nothing
        EXPECT_FALSE(rig_.ApplyShown());
    }
}

// The tab fills itself from the unit state when shown, not mid-poll: the
// groups of the unit's type, the lists by their own rules, and the fields the
// poll's reads fill. A list's pick by the program runs no operator handler.
TEST_F(ConfigTabTest, ShowingTheTabFillsItsFieldsFromTheUnitState) {
    const struct {
        uint32_t source;
        int channelIndex;
        uint32_t baudCode;
        int baudIndex;
    } lists[] = {
        {3, 3, 1, 0}, {8, 8, 7, 6}, {9, 0, 0, -1}, {0, 0, 8, 5}, {65535, 0, 65535, 5},
    };
    QSignalSpy picked(c_.CBpcorchan, &QComboBox::activated);
    for (const auto& c : lists) {
        HoldUnitType(rig_.decoder, 10008);
        HoldSetting(rig_.decoder, SettingId::SourceChannel, c.source);
        HoldSetting(rig_.decoder, SettingId::Baud422, c.baudCode);
        rig_.SelectConfigTab();
        EXPECT_EQ(c_.CBpcorchan->currentIndex(), c.channelIndex) << "source " << c.source;
        EXPECT_EQ(c_.CBbaud422->currentIndex(), c.baudIndex) << "rate code " << c.baudCode;
    }
    EXPECT_EQ(picked.count(), 0);

    HoldSetting(rig_.decoder, SettingId::PressureSlave, 247);
    HoldSetting(rig_.decoder, SettingId::PressureAt20mA, SingleBits(-2.0f));
    HoldSetting(rig_.decoder, SettingId::SlaveAddress, 17);
    TypeInto(c_.Epcorslave, "5");  // left from an earlier visit
    rig_.SelectConfigTab();
    EXPECT_EQ(Text(c_.Epcorslave), "247");
    EXPECT_EQ(Text(c_.Epcorma20), "-2.000");
    EXPECT_EQ(Text(c_.LEslave_addr), "17");
    EXPECT_FALSE(rig_.tab.HasUnappliedEdits()) << "what the program fills in is no edit";
    EXPECT_FALSE(c_.GBprescomp->isHidden());
    EXPECT_FALSE(c_.LEdebounce->isHidden());

    HoldUnitType(rig_.decoder, 10006);
    rig_.SelectConfigTab();
    EXPECT_TRUE(c_.GBprescomp->isHidden());
    EXPECT_TRUE(c_.GBcom1->isHidden());
    EXPECT_TRUE(c_.LEdebounce->isHidden());
}

// While the unit on the line may be another (the port came back, nothing
// has answered since), the tab shows nothing as the unit's; its loading asks
// who is there first, and fills the fields once the unit has said.
TEST_F(ConfigTabTest, WhileTheUnitIsInDoubtNothingIsShownAsItsUntilItHasSaidWhoItIs) {
    HoldSetting(rig_.decoder, SettingId::SlaveAddress, 17);
    HoldSetting(rig_.decoder, SettingId::PressureSlave, 247);
    HoldInversionMasks(rig_.decoder, 0x01, 0x02);
    rig_.decoder.UnitInDoubt(clock_.Now());
    slave_.Faults().silence = 1;
    rig_.SelectConfigTab();
    for (QLineEdit* edit : {static_cast<QLineEdit*>(c_.LEslave_addr), c_.Epcorslave,
                            static_cast<QLineEdit*>(c_.LEfwdrevtout)}) {
        EXPECT_EQ(Text(edit), "") << edit->objectName().toStdString();
        EXPECT_EQ(edit->placeholderText(), "not read") << edit->objectName().toStdString();
    }
    EXPECT_EQ(c_.CBpcorchan->currentIndex(), -1);
    EXPECT_FALSE(c_.CBinvdigin(1)->isChecked());
    EXPECT_FALSE(c_.CBinvdigout(2)->isChecked());
    ASSERT_FALSE(port_.Requests().empty());
    EXPECT_EQ(port_.Requests().front().bytes,
              sim_frames::ReadRequest(0, reg::kInfoBlock, reg::kInfoCount))
        << "who is there, first";

    slave_.Faults().silence = 0;
    UnitHolds(reg::kSlaveAddress, 5);
    rig_.SelectConfigTab();
    EXPECT_TRUE(rig_.decoder.SerialConfirmed());
    EXPECT_EQ(Text(c_.LEslave_addr), "5");
    EXPECT_NE(Text(c_.LEfwdrevtout), "");
}

}  // namespace
