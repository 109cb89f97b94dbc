// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup_settings.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

// Checks how the text of a settings file turns into the values the tool starts with, including the
// default or limit that applies when a value is missing, unreadable or out of range. Each test
// gets its own temporary folder and a path in it, where no file exists until one is written. Most
// tests run a table of small file texts through one helper that writes the text and reads it back,
// then compare a single setting. The file stays there for the rest of the test, so a check on a
// missing file has to come before the first write.
class StartupSettingsTest : public ::testing::Test {
protected:
    // The settings read from a file holding `text`.
    StartupSettings ReadFrom(const std::string& text) {
        // The cases of a loop all go to the same path, so their expectations rely on each write
        // replacing the text before it.
        TempFolder::WriteFile(iniPath_, text);
        return ReadStartupSettings(iniPath_);
    }

    // Must stay declared before iniPath_: members are initialised in the order of declaration, and
    // the initialiser of iniPath_ calls folder_.
    TempFolder folder_;
    std::string iniPath_ = folder_.PathOf("tool.ini");
};

TEST_F(StartupSettingsTest, MissingFileGivesEveryDefault) {
    // Nothing has been written in this test, so the path names a file that does not exist.
    const StartupSettings s = ReadStartupSettings(iniPath_);
    EXPECT_EQ(s.rtuPort, "COM1");
    EXPECT_EQ(s.rtuBaud, 57600);
    EXPECT_EQ(s.pollInterval, 75);
    EXPECT_EQ(s.writeUnlockCode, 0xA55A);
    EXPECT_EQ(s.tempUnit, u'F');
    EXPECT_FALSE(s.outputCycleShown);
    EXPECT_EQ(s.locks, SettingLocks{});
    EXPECT_EQ(s.line, LineSettings{});  // DTR and RTS inactive
    EXPECT_TRUE(s.lowLatency);
}

TEST_F(StartupSettingsTest, ControlLinesAndLowLatencyFromTheCommsSection) {
    // The values are matched exactly, capitals included. "Active" and "on" leave a line inactive,
    // and only "OFF" turns low latency off, so "off" keeps the default of true.
    const struct {
        const char* file;
        LineLevel dtr, rts;
        bool lowLatency;
    } cases[] = {
        {"[COMMS]\nDTR=ACTIVE\n", LineLevel::Active, LineLevel::Inactive, true},
        {"[COMMS]\nRTS=ACTIVE\nDTR=INACTIVE\n", LineLevel::Inactive, LineLevel::Active, true},
        {"[COMMS]\nDTR=Active\nRTS=on\n", LineLevel::Inactive, LineLevel::Inactive, true},
        {"[COMMS]\nLOWLATENCY=OFF\n", LineLevel::Inactive, LineLevel::Inactive, false},
        {"[COMMS]\nLOWLATENCY=off\n", LineLevel::Inactive, LineLevel::Inactive, true},
        {"[COMMS]\nLOWLATENCY=ON\n", LineLevel::Inactive, LineLevel::Inactive, true},
    };
    for (const auto& c : cases) {
        const StartupSettings s = ReadFrom(c.file);
        EXPECT_EQ(s.line.dtr, c.dtr) << c.file;
        EXPECT_EQ(s.line.rts, c.rts) << c.file;
        EXPECT_EQ(s.lowLatency, c.lowLatency) << c.file;
    }
}

TEST_F(StartupSettingsTest, CommsSectionGivesPortBaudAndInterval) {
    const StartupSettings s =
        ReadFrom("[COMMS]\nRTUPORT=/dev/ttyUSB1\nRTUBAUD=19200\nINTERVAL=250\n");
    EXPECT_EQ(s.rtuPort, "/dev/ttyUSB1");
    EXPECT_EQ(s.rtuBaud, 19200);
    EXPECT_EQ(s.pollInterval, 250);
}

TEST_F(StartupSettingsTest, PollIntervalIsTheLow16BitsAndAtLeast75) {
    // The cut to 16 bits comes before the minimum. 65536 becomes 0 and is then raised to 75, and
    // -1 becomes 65535 and stays; with the minimum first, -1 would end as 75. 65611 is 65536 + 75
    // and lands just on the limit. "0x" and "$" both mark hexadecimal, and text that is no number
    // gives the default of 75.
    const struct {
        const char* interval;
        uint16_t expected;
    } cases[] = {
        {"10", 75},     {"500", 500},  {"65611", 75}, {"-1", 65535}, {"65536", 75},
        {"0x200", 512}, {"$1F4", 500}, {"fast", 75},  {"", 75},      {"75", 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFrom(std::string("[COMMS]\nINTERVAL=") + c.interval + "\n").pollInterval,
                  c.expected)
            << "INTERVAL=" << c.interval;
    }
}

TEST_F(StartupSettingsTest, ReplyTimeoutIsTakenWithin10msAnd10s) {
    // Unlike the poll interval, this value is held to its limits as a signed number: -20 gives 10,
    // where a cut to 16 bits would make it 65516 and so 10000. Unreadable or empty text gives the
    // default of 100, not the lower limit.
    const struct {
        const char* timeout;
        int expected;
    } cases[] = {
        {"100", 100}, {"250", 250}, {"0x3E8", 1000}, {"10", 10},  {"9", 10},
        {"-20", 10},  {"10000", 10000}, {"600000", 10000}, {"slow", 100}, {"", 100},
    };
    // Has to run before the loop, whose first case creates the file.
    EXPECT_EQ(ReadStartupSettings(iniPath_).replyTimeoutMs, 100) << "no file";
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFrom(std::string("[COMMS]\nREPLYTIMEOUT=") + c.timeout + "\n").replyTimeoutMs,
                  c.expected)
            << "REPLYTIMEOUT=" << c.timeout;
    }
}

// The same code must reach the unit as the simulated unit expects by default.
TEST_F(StartupSettingsTest, UnlockCodeIsTheLow16BitsOfTheIntegerOrTheDefault) {
    EXPECT_EQ(reg::kDefaultWriteUnlockCode, 0xA55A);
    // No minimum applies here, so 0 is a code like any other and 65536 is cut to 0 rather than
    // replaced by the default. 0x1A55B keeps its low word 0xA55B, one more than the default, so
    // the two cannot be mistaken for each other. "0x" without digits is no number and gives the
    // default.
    const struct {
        const char* code;
        uint16_t expected;
    } cases[] = {
        {"1234", 1234}, {"0x1234", 0x1234}, {"$BEEF", 0xBEEF}, {"65536", 0}, {"0x1A55B", 0xA55B},
        {"-1", 0xFFFF}, {"0", 0},           {"code", 0xA55A},  {"", 0xA55A}, {"0x", 0xA55A},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFrom(std::string("[COMMS]\nUNLOCKCODE=") + c.code + "\n").writeUnlockCode,
                  c.expected)
            << "UNLOCKCODE=" << c.code;
    }
    EXPECT_EQ(ReadFrom("[SETTINGS]\nUNLOCKCODE=1234\n").writeUnlockCode, 0xA55A)
        << "only COMMS holds the code";
}

// Only the integer is kept here; the baud rate names map it to a rate.
TEST_F(StartupSettingsTest, BaudIsTheIntegerOrTheDefault) {
    // A number is passed on even when it is an unusual rate such as 1000; only text that is no
    // number, such as "Custom", falls back to 57600.
    const struct {
        const char* baud;
        int32_t expected;
    } cases[] = {{"19200", 19200}, {"56000", 56000}, {"1000", 1000}, {"Custom", 57600}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFrom(std::string("[COMMS]\nRTUBAUD=") + c.baud + "\n").rtuBaud, c.expected)
            << "RTUBAUD=" << c.baud;
    }
}

TEST_F(StartupSettingsTest, TempUnitIsTheFirstCharacterWithATozUpperCased) {
    // The first character is taken, not the first byte: "é" is two bytes in UTF-8 and must arrive
    // as one char16_t. It also stays lower case, since only a to z are changed.
    const struct {
        const char* temp;
        char16_t expected;
    } cases[] = {
        {"celsius", u'C'}, {"fahrenheit", u'F'}, {"C", u'C'},
        {"9x", u'9'},      {"éé", u'é'},         {"", u'F'},  // nothing to take: Fahrenheit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFrom(std::string("[SETTINGS]\nTEMP=") + c.temp + "\n").tempUnit, c.expected)
            << "TEMP=" << c.temp;
    }
}

TEST_F(StartupSettingsTest, OnlyExactlyEnabledShowsTheOutputTest) {
    const struct {
        const char* value;
        bool shown;
    } cases[] = {
        {"ENABLED", true},  {"ENABLED ", true},  // blanks around a value are not part of it
        {"enabled", false}, {"Enabled", false}, {"ENABLED.", false}, {"DISABLED", false},
    };
    for (const auto& c : cases) {
        // The message puts the value in quotes so that the trailing blank of one case can be seen
        // when it fails.
        EXPECT_EQ(
            ReadFrom(std::string("[OPTIONS]\nOUTPUT_CYCLE=") + c.value + "\n").outputCycleShown,
            c.shown)
            << "OUTPUT_CYCLE='" << c.value << "'";
    }
}

TEST_F(StartupSettingsTest, PressureLocksDisableOnlyTheirControls) {
    // The correction key works the other way round from the rest. Those lock only on exactly
    // "LOCKED", whereas this one, once present, locks the register for every value tried except
    // exactly "REDIRECT", even an empty one. Without the key the register stays free.
    const struct {
        const char* options;
        // True means that the control can be used. PRESSURE_RANGE covers both ma4 and ma20, so
        // these two change together.
        bool chan, slave, reg, ma4, ma20;
    } cases[] = {
        {"", true, true, true, true, true},
        {"PRESSURE_SOURCE=LOCKED\n", false, true, true, true, true},
        {"PRESSURE_SOURCE=Locked\n", true, true, true, true, true},
        {"PRESSURE_SLAVE=LOCKED\n", true, false, true, true, true},
        {"PRESSURE_CORRECTION=REDIRECT\n", true, true, true, true, true},
        {"PRESSURE_CORRECTION=DISABLED\n", true, true, false, true, true},
        {"PRESSURE_CORRECTION=redirect\n", true, true, false, true, true},
        {"PRESSURE_CORRECTION=\n", true, true, false, true, true},
        {"PRESSURE_RANGE=LOCKED\n", true, true, true, false, false},
        {"PRESSURE_RANGE=LOCKED!\n", true, true, true, true, true},
        {"PRESSURE_SOURCE=LOCKED\nPRESSURE_SLAVE=LOCKED\nPRESSURE_CORRECTION=X\n"
         "PRESSURE_RANGE=LOCKED\n",
         false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const StartupSettings s = ReadFrom(std::string("[OPTIONS]\n") + c.options);
        // The table says usable and Locked() says the opposite, so the two must differ: for
        // PRESSURE_SOURCE=LOCKED, chan is false and Locked() is true.
        EXPECT_NE(s.locks.Locked(SettingId::SourceChannel), c.chan);
        EXPECT_NE(s.locks.Locked(SettingId::PressureSlave), c.slave);
        EXPECT_NE(s.locks.Locked(SettingId::PressureRegister), c.reg);
        EXPECT_NE(s.locks.Locked(SettingId::PressureAt4mA), c.ma4);
        EXPECT_NE(s.locks.Locked(SettingId::PressureAt20mA), c.ma20);
    }
}

// A relative capture target starts at the settings file's folder, wherever
// the tool was started from; an absolute one and a folder's "/" stay.
TEST_F(StartupSettingsTest, CaptureTargetFromTheTrafficSection) {
    // Section and key names are found in lower case as well, but the key counts only in its own
    // section: a CAPTURE under COMMS gives an empty target.
    const struct {
        const char* file;
        // A string rather than a literal, because the expected paths are built from the temporary
        // folder while the test runs.
        std::string target;
    } cases[] = {
        {"", ""},
        {"[TRAFFIC]\nCAPTURE=\n", ""},
        {"[TRAFFIC]\nCAPTURE=/var/tmp/line.jsonl\n", "/var/tmp/line.jsonl"},
        {"[TRAFFIC]\nCAPTURE=captures/\n", folder_.PathOf("captures/")},
        {"[traffic]\ncapture=site.jsonl\n", folder_.PathOf("site.jsonl")},
        {"[COMMS]\nCAPTURE=/elsewhere\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ReadFrom(c.file).captureTarget, c.target);
    }
}
