// SPDX-License-Identifier: GPL-3.0-or-later
// The window drawn from the unit state: the panels, the value log's row and
// the names of the files a technician takes home come from the state, never
// from a panel's text; the identity looks unconfirmed while the unit on the
// line may be another, and another unit is said on the status line.

#include <gtest/gtest.h>

#include <QStringList>
#include <bit>
#include <string>

#include "support/fake_file_dialogs.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "unit/register_map.h"
#include "widgets/panel_look.h"

namespace {

// A unit as a poll would have left it: confirmed, read at 5000 ms.
UnitState FilledState() {
    UnitState s;
    s.identity.serialNumber = "00ABCD-123456";
    s.identity.confirmedSerial = "00ABCD-123456";
    s.identity.confirmed = true;
    s.identity.unitType = 10007;
    s.identity.firmwareVersion = 10203;
    s.identity.configCrc = 0x1A2B;
    s.settings[SettingId::SourceChannel] = Held<uint32_t>::Read(2, 5000);
    s.settings[SettingId::PressureSlave] = Held<uint32_t>::Read(3, 5000);
    s.settings[SettingId::PressureRegister] = Held<uint32_t>::Read(40001, 5000);
    s.settings[SettingId::Baud422] = Held<uint32_t>::Read(5, 5000);
    s.settings[SettingId::InputInversion] = Held<uint32_t>::Read(0x01, 5000);
    s.settings[SettingId::OutputInversion] = Held<uint32_t>::Read(0x00, 5000);
    LiveValues& v = s.live;
    v.readAtMs = 5000;
    v.tick = 123456;
    v.packetCount = 77;
    v.updateCount = 9;
    v.ioProfile = 2;
    v.frequencyHz = {1.5, 250.25, 0};
    v.pulseCount = {10, 20, 30};
    v.analogMa = {4, 20, 12.3456, 0, 0, 0, 0, 8};
    v.temperatureCelsius = 21.5;
    v.digInState = 0x03;   // DigIn 1 high but inverted, DigIn 2 high
    v.digOutState = 0x10;  // DigOut 5 closed
    v.pressureCorrection = 0.987654;
    return s;
}

class UnitStateViewTest : public ::testing::Test {
protected:
    TFmain& Start() {
        TFmain& window = f_.CreateOnSimulatedUnit();
        window.Tmodbus().stop();  // nothing but the state set here is shown
        window.UseFileDialogs(files_);
        return window;
    }
    QString Text(const QLabel* label) const { return label->text().trimmed(); }

    WindowFixture f_;
    FakeFileDialogs files_;
    TempFolder folder_;
};

TEST_F(UnitStateViewTest, PanelsLogRowAndFileNamesComeFromTheStateAlone) {
    TFmain& window = Start();
    window.Decoder().SetState(FilledState());
    const InfoTabControls& info = window.Info();

    EXPECT_EQ(Text(info.Psno), "00ABCD-123456");
    EXPECT_EQ(Text(info.Pversion), "1v02r03 [1A2B]");
    EXPECT_EQ(Text(info.Ptick), "123456");
    EXPECT_EQ(Text(info.Ptemp), QString("70.7 \u00B0F"));
    EXPECT_EQ(Text(info.Pfreq(1)), "1.50000");
    EXPECT_EQ(Text(info.Panal(3)), "12.3456");
    EXPECT_EQ(Text(info.Pdigin(1)), "OFF-HI");
    EXPECT_EQ(Text(info.Pdigin(2)), "ON-HI");
    EXPECT_EQ(Text(info.Pdigout(5)), "CLOSED");
    EXPECT_EQ(Text(info.Ldin(1)), "Fwd Reset");
    EXPECT_EQ(Text(info.Pcor), "0.988");

    // Panels that say something else are not read back.
    for (QLabel* panel : {info.Psno, info.Ptick, info.Pdigin(2), info.Pcor})
        panel->setText("tampered");
    files_.saveAs = folder_.PathOf("values.csv");
    window.LogMenu().LogValues1Click();
    ASSERT_EQ(files_.suggestions.size(), 1u);
    EXPECT_NE(files_.suggestions[0].find("/00ABCD-123456-"), std::string::npos)
        << files_.suggestions[0];
    window.LogMenu().Take({LineRecord::Kind::Sample, 0});
    window.LogMenu().Stop();

    const QStringList lines =
        QString::fromStdString(TempFolder::ReadFile(*files_.saveAs)).split('\n');
    ASSERT_GE(lines.size(), 2);
    const QStringList header = lines[0].split(',');
    const QStringList row = lines[1].split(',');
    const auto cell = [&](const char* column) { return row[header.indexOf(column)]; };
    EXPECT_EQ(cell("S/No"), "00ABCD-123456");
    EXPECT_EQ(cell("Tick (ms)"), "123456");
    EXPECT_EQ(cell("DigIn 2"), "ON-HI");
    EXPECT_EQ(cell("Pressure Correction"), "0.988");
    EXPECT_EQ(cell("Frequency B (Hz)"), "250.250");
}

TEST_F(UnitStateViewTest, AnIdentityInDoubtLooksStaleAndAnotherUnitIsSaid) {
    TFmain& window = Start();
    window.Decoder().SetState(FilledState());
    window.RefreshStaleLook();
    EXPECT_FALSE(window.IdentityStaleness().Stale());
    EXPECT_TRUE(window.Status()->UnitLabel()->isEnabled());

    // The unit falls silent: its identity is in doubt until read again.
    window.Decoder().ReadFailed(LinkOutcome::NoReply, 6000);
    EXPECT_TRUE(window.IdentityStaleness().Stale());
    EXPECT_EQ(window.Info().Psno->palette().color(QPalette::WindowText), StaleLook::kStaleText);
    EXPECT_FALSE(window.Status()->UnitLabel()->isEnabled()) << "the type is greyed too";

    // Another unit answers, and is read alike twice.
    f_.Unit() = UnitModel(UnitConfig{.unitType = 10008, .serial = {0x0042, 0x0000, 0x0001}});
    window.Cycle().StartFromIdentity();
    f_.Tick();
    EXPECT_EQ(Text(window.Info().Psno), "00ABCD-123456") << "not yet confirmed";
    EXPECT_TRUE(window.IdentityStaleness().Stale());
    f_.Tick();
    EXPECT_EQ(Text(window.Info().Psno), "004200-000001");
    EXPECT_FALSE(window.IdentityStaleness().Stale());
    EXPECT_TRUE(window.Status()->UnitLabel()->isEnabled());
    EXPECT_EQ(window.Status()->NoticeLabel()->text(), "Another unit: S/No 004200-000001");
    EXPECT_NE(window.Status()->UnitLabel()->text().indexOf("10008"), -1)
        << window.Status()->UnitLabel()->text().toStdString();
}

}  // namespace
