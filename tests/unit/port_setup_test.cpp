// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/port_setup.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "support/fake_clock.h"
#include "support/recording_port.h"
#include "support/scripted_port.h"
#include "support/temp_folder.h"
#include "widgets/settings_file.h"

namespace {

// The link talks to the recording port, which passes on to the scripted one. Tests hand the outer
// port to RunPortSetup and can read the inner one to see what arrived.
class PortSetupTest : public ::testing::Test {
protected:
    // These are the name and rate in force before Setup runs, which the cancel test expects to
    // find in the file.
    PortSetupTest() {
        scripted.SetPort("/dev/ttyUSB0");
        scripted.SetBaudRate(BaudRate::br19200);
    }

    bool SettingsFileExists() const {
        return QFileInfo::exists(QString::fromStdString(settings.Path()));
    }

    // The order of the members matters: each one is built from those above it, and the folder,
    // being first, is destroyed last.
    TempFolder folder;
    FakeClock clock;
    ScriptedPort scripted{clock};
    RecordingPort port{scripted};
    ModbusLink link{port, clock};
    // Naming the file does not create it. The tests that expect nothing stored rely on that when
    // they check that it is absent.
    SettingsFile settings{folder.PathOf("vantrel-tool.ini")};
};

// Cancel leaves the port as it was; its settings in force are stored all the same.
TEST_F(PortSetupTest, CancelStoresThePortAndRateInForceAndStartsPolling) {
    // Leaves the port untouched, as a cancelled dialog does. RunPortSetup still returns true,
    // because a port name is in force.
    const auto cancel = [](SerialPort&) {};
    EXPECT_TRUE(RunPortSetup(port, link, settings, cancel));
    EXPECT_EQ(settings.IniReadString("COMMS", "RTUPORT", "?"), "/dev/ttyUSB0");
    EXPECT_EQ(settings.IniReadString("COMMS", "RTUBAUD", "?"), "19200");
    // No test code sets a reply time-out here, so 100 is the value the link starts with.
    EXPECT_EQ(settings.IniReadString("COMMS", "REPLYTIMEOUT", "?"), "100");
}

// Cancel while the link follows the adapter under a name of this run: the
// name the operator chose is stored, not that one.
TEST_F(PortSetupTest, CancelKeepsTheChosenNameOfAPortTheLinkFollows) {
    const auto cancel = [](SerialPort&) {};
    // The last argument overrides only the name that is stored; the port itself is not renamed.
    EXPECT_TRUE(RunPortSetup(port, link, settings, cancel, "/dev/ttyUSB3"));
    EXPECT_EQ(settings.IniReadString("COMMS", "RTUPORT", "?"), "/dev/ttyUSB3");
    EXPECT_EQ(port.Port(), "/dev/ttyUSB0") << "the link keeps the name it follows";
}

TEST_F(PortSetupTest, OkStoresTheChosenPortRateControlLinesAndReplyTimeoutOnly) {
    // Rate and time-out differ from those in force, 14400 against 19200 and 250 against 100, so a
    // value left unchanged would show. DTR and RTS get opposite levels so that swapping them would
    // show too.
    const PortSetupChoice choice{"/dev/serial/by-id/usb-adapter-if00-port0",
                                 BaudRate::br14400,
                                 {DataBits::Seven, StopBits::Two, Parity::Even,
                                  FlowControl::Hardware, LineLevel::Active, LineLevel::Inactive},
                                 250};
    const auto ok = [&](SerialPort& p) { ApplyPortSetup(p, link, choice); };

    EXPECT_TRUE(RunPortSetup(port, link, settings, ok));

    // Reads the inner port, which proves that the choice went through the recording port and was
    // not just kept there.
    EXPECT_EQ(CurrentPortSetup(scripted, link), choice);
    EXPECT_EQ(link.ReplyTimeoutMs(), 250);
    // Comparing the whole file also proves what is absent: data bits, stop bits, parity and flow
    // control are applied but not stored.
    EXPECT_EQ(TempFolder::ReadFile(settings.Path()),
              "[COMMS]\nRTUPORT=/dev/serial/by-id/usb-adapter-if00-port0\nRTUBAUD=14400\n"
              "DTR=ACTIVE\nRTS=INACTIVE\nREPLYTIMEOUT=250\n");
}

// The reply time-out read from the file or chosen stays within 10 ms .. 10 s.
TEST(ReplyTimeoutSetting, IsBroughtIntoItsRange) {
    // Both ends are tried with their neighbours: 10 stays and 9 becomes 10, 10'000 stays and
    // 10'001 becomes 10'000. Zero and negative values also become 10.
    const std::pair<int32_t, int> cases[] = {
        {100, 100}, {10, 10}, {9, 10}, {0, 10}, {-5, 10}, {10'000, 10'000}, {10'001, 10'000},
    };
    for (const auto& [given, taken] : cases) {
        EXPECT_EQ(ReplyTimeoutFromSetting(given), taken) << given;
        FakeClock clock;
        ScriptedPort port{clock};
        ModbusLink link{port, clock};
        // The link limits the value itself, so a caller that skips ReplyTimeoutFromSetting ends up
        // in the same range.
        link.SetReplyTimeoutMs(given);
        EXPECT_EQ(link.ReplyTimeoutMs(), taken) << given;
    }
}

// What Setup stores, the next start reads: each line's level survives the round trip, and only
// exactly ACTIVE raises a line.
TEST(ControlLineSetting, LevelsRoundTripAndOnlyExactlyActiveRaises) {
    for (const LineLevel level : {LineLevel::Inactive, LineLevel::Active})
        EXPECT_EQ(LineLevelFromSetting(LineLevelSetting(level)), level);
    // Other spellings, an empty text and "1" are not errors; they read as Inactive, so a mistyped
    // setting leaves the line unraised.
    const std::pair<const char*, LineLevel> texts[] = {
        {"ACTIVE", LineLevel::Active},     {"active", LineLevel::Inactive},
        {"INACTIVE", LineLevel::Inactive}, {"", LineLevel::Inactive},
        {"1", LineLevel::Inactive},
    };
    for (const auto& [text, level] : texts) EXPECT_EQ(LineLevelFromSetting(text), level) << text;
}

TEST_F(PortSetupTest, NoPortNameStoresNothingAndDoesNotStartPolling) {
    const auto clearName = [](SerialPort& p) { p.SetPort(""); };
    EXPECT_FALSE(RunPortSetup(port, link, settings, clearName));
    EXPECT_FALSE(SettingsFileExists());
}

TEST_F(PortSetupTest, AnErrorWhileApplyingTheChoicesStoresNothing) {
    // The exception passes through RunPortSetup unchanged. As no file exists afterwards, storing
    // must come after the choices have been applied.
    const auto failing = [](SerialPort&) { throw PortError("Unable to open port /dev/ttyUSB9"); };
    EXPECT_THROW(RunPortSetup(port, link, settings, failing), PortError);
    EXPECT_FALSE(SettingsFileExists());
}

TEST_F(PortSetupTest, ASettingsFileThatCannotBeWrittenReachesTheCaller) {
    // The missing folder is not noticed on construction; the error comes only when RunPortSetup
    // stores the settings.
    const SettingsFile unwritable(folder.PathOf("missing-folder/vantrel-tool.ini"));
    const auto cancel = [](SerialPort&) {};
    EXPECT_THROW(RunPortSetup(port, link, unwritable, cancel), SettingsWriteError);
}

}  // namespace
