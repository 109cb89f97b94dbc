// SPDX-License-Identifier: GPL-3.0-or-later
// Apply on the configuration tab against vantrel-sim on a pseudo-terminal, in
// real time: what Apply writes is what the unit then holds.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "modbus/com_port.h"
#include "platform/clock.h"
#include "support/config_rig.h"
#include "support/operator_input.h"
#include "unit/register_map.h"

namespace {

class ConfigApplyE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        sim_.start(VANTREL_SIM_PATH, {"--link", dir_.filePath("unit"), "--address", "9", "--pace"});
        ASSERT_TRUE(sim_.waitForStarted(5000));
        ASSERT_TRUE(sim_.waitForReadyRead(5000)) << "no device path printed";
        const QString device = QString::fromUtf8(sim_.readLine()).trimmed();

        port_.SetPort(device.toStdString());
        port_.SetBaudRate(BaudRate::br57600);
        port_.Open();
        rig_.link.MarkUsable();  // as the poll tick leaves it once the port is open
    }

    void TearDown() override {
        port_.Close();
        sim_.kill();
        sim_.waitForFinished(5000);
    }

    // A poll of the live block, decoded as the information tab would show it.
    void ReadLiveBlock() {
        rig_.link.ModbusTransact(kFnReadHolding, reg::kLiveBlock, reg::kLiveCount, 0);
        ASSERT_TRUE(rig_.link.CommsOk());
    }

    QTemporaryDir dir_;
    QProcess sim_;
    ComPort port_;
    SystemClock clock_;
    ConfigRig rig_{port_, clock_, reg::kDefaultWriteUnlockCode};
};

TEST_F(ConfigApplyE2eTest, AppliedInversionAndTimeoutAreWhatTheUnitThenHolds) {
    // The info block brings the unit's settings, its slave address among them.
    rig_.link.ModbusTransact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount, 0);
    ReadLiveBlock();
    EXPECT_EQ(rig_.decoder.State().settings[SettingId::InputInversion].value, 0);

    rig_.SelectConfigTab();
    EXPECT_EQ(rig_.controls.LEfwdrevtout->text(), "10");
    EXPECT_EQ(rig_.controls.LEslave_addr->text(), "9");
    ClickBox(rig_.controls.CBinvdigin(3));
    ClickBox(rig_.controls.CBinvdigin(6));
    TypeInto(rig_.controls.LEfwdrevtout, "42");

    RunHandler(rig_.dialogs, [&] { rig_.tab.BapplyClick(); });
    ASSERT_TRUE(rig_.dialogs.errors.empty()) << rig_.dialogs.errors.front();
    EXPECT_EQ(rig_.infoTabShown.size(), 1u);

    HoldInversionMasks(rig_.decoder, 0, 0);  // only the unit's answer may bring it back
    ReadLiveBlock();
    EXPECT_EQ(rig_.decoder.State().settings[SettingId::InputInversion].value, 0x24);

    rig_.SelectConfigTab();
    EXPECT_EQ(rig_.controls.LEfwdrevtout->text(), "42");
    EXPECT_EQ(rig_.tab.FwdRevTimeout(), 4200);
}

}  // namespace
