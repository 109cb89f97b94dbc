// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files that are no settings file at all, or far bigger than one:
// reading gives what it can (the defaults for the rest) and a write of a key
// still reads back while the rest of the file stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "app/startup_settings.h"
#include "support/temp_folder.h"
#include "widgets/settings_file.h"

namespace {

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 engine(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(engine());
    return bytes;
}

void ExpectDefaults(const StartupSettings& read) {
    EXPECT_EQ(read, StartupSettings{});
}

class DamagedSettingsTest : public ::testing::Test {
protected:
    // Writes the file, then the port the setup dialog chose: the port reads
    // back, and the file's own bytes are all still there, in their order,
    // with the new lines put in at one place (after a line break that ends
    // the line before them).
    void ExpectPortWrittenInto(const std::string& contents) {
        TempFolder::WriteFile(path_, contents);
        ini_.IniWriteString("COMMS", "RTUPORT", "/dev/ttyUSB1");
        EXPECT_EQ(ini_.IniReadString("COMMS", "RTUPORT", ""), "/dev/ttyUSB1");
        const std::string after = TempFolder::ReadFile(path_);
        ASSERT_GT(after.size(), contents.size());
        const size_t at =
            std::mismatch(contents.begin(), contents.end(), after.begin()).first - contents.begin();
        const size_t added = after.size() - contents.size();
        const std::string lines = "[COMMS]\nRTUPORT=/dev/ttyUSB1\n";
        const std::string inserted = after.substr(at, added);
        EXPECT_TRUE(inserted == lines || inserted == "\n" + lines) << inserted;
        EXPECT_EQ(after.substr(at + added), contents.substr(at)) << "the file's bytes changed";
    }

    TempFolder folder_;
    std::string path_ = folder_.PathOf("vantrel-tool.ini");
    SettingsFile ini_{path_};
};

TEST_F(DamagedSettingsTest, BinaryJunkReadsAsDefaultsAndTakesAWrite) {
    const std::string junk = RandomBytes(64 * 1024, 7);
    ASSERT_NE(junk.find('\0'), std::string::npos);
    TempFolder::WriteFile(path_, junk);
    ExpectDefaults(ReadStartupSettings(path_));
    ExpectPortWrittenInto(junk);
}

TEST_F(DamagedSettingsTest, AHugeSingleLineReadsAsDefaultsAndTakesAWrite) {
    const std::string line(8 * 1024 * 1024, 'x');
    TempFolder::WriteFile(path_, line);
    ExpectDefaults(ReadStartupSettings(path_));
    ExpectPortWrittenInto(line);
}

// 50 MB of sections before the tool's own: still read right and written in
// place (the time it takes is measured by hand, see the README).
TEST_F(DamagedSettingsTest, AFiftyMegabyteFileIsReadAndWritten) {
    std::string contents;
    contents.reserve(51 * 1024 * 1024);
    for (int section = 0; contents.size() < 50 * 1024 * 1024; ++section) {
        contents += "[LOG" + std::to_string(section) + "]\n";
        for (int key = 0; key < 20; ++key)
            contents += "ENTRY" + std::to_string(key) + "=some logged text of the day\n";
    }
    contents += "[COMMS]\nRTUPORT=COM7\nRTUBAUD=9600\n";
    TempFolder::WriteFile(path_, contents);

    const StartupSettings read = ReadStartupSettings(path_);
    EXPECT_EQ(read.rtuPort, "COM7");
    EXPECT_EQ(read.rtuBaud, 9600);

    ini_.IniWriteString("COMMS", "RTUBAUD", "19200");
    EXPECT_EQ(ini_.IniReadInteger("COMMS", "RTUBAUD", 0), 19200);
    EXPECT_EQ(ini_.IniReadString("LOG0", "ENTRY19", ""), "some logged text of the day");
    const std::string after = TempFolder::ReadFile(path_);
    EXPECT_EQ(after.size(), contents.size() + 1);
    EXPECT_EQ(after.compare(0, contents.size() - 6, contents, 0, contents.size() - 6), 0);
}

}  // namespace
