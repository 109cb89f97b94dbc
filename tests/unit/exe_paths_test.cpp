// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exe_paths.h"

#include <gtest/gtest.h>

#include "app/file_version.h"

// Checks how the path of the executable is split into folder, base name and settings file, and how
// the program's version becomes text. The path and version tables each run through one loop, which
// compares the results with literal strings.
struct ExePathCase {
    const char* exePath;
    const char* folder;
    const char* baseName;
    const char* iniPath;
};

TEST(DeriveExePaths, SettingsFileIsNamedAfterTheExecutableUpToItsLastFullStop) {
    const ExePathCase cases[] = {
        {"/opt/t/tool.exe", "/opt/t/", "tool", "/opt/t/tool.ini"},
        {"/opt/t/tool.old.exe", "/opt/t/", "tool.old", "/opt/t/tool.old.ini"},
        {"/usr/local/bin/vantrel-tool", "/usr/local/bin/", "vantrel-tool",
         "/usr/local/bin/vantrel-tool.ini"},
        {"/opt/t/.hidden", "/opt/t/", "", "/opt/t/.ini"},
        {"/opt/v1.2/tool", "/opt/v1.2/", "tool", "/opt/v1.2/tool.ini"},  // full stop in a folder
        {"/tool.exe", "/", "tool", "/tool.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exePath);
        // The full stop counts only after the last slash, so /opt/v1.2/tool keeps the base name
        // tool. The one that begins .hidden counts too, which leaves an empty base name and a
        // settings file called .ini.
        const ExePaths paths = DeriveExePaths(c.exePath);
        EXPECT_EQ(paths.ExeFolder, c.folder);
        EXPECT_EQ(paths.ExeBaseName, c.baseName);
        EXPECT_EQ(paths.IniPath, c.iniPath);
    }
}

TEST(ExeFileName, KeepsTheExtensionAndDropsTheFolder) {
    EXPECT_EQ(ExeFileName("/opt/t/tool.exe"), "tool.exe");
    EXPECT_EQ(ExeFileName("/opt/v1.2/vantrel-tool"), "vantrel-tool");
    EXPECT_EQ(ExeFileName("tool.exe"), "tool.exe");
}

// The numbers come from project(... VERSION) in CMake, in this order.
TEST(FileVersionText, IsTheProjectVersionInFourParts) {
    // Built from the same macros, so a new project version needs no edit here.
    const std::string expected =
        std::to_string(VANTREL_VERSION_MAJOR) + "." + std::to_string(VANTREL_VERSION_MINOR) + "." +
        std::to_string(VANTREL_VERSION_PATCH) + "." + std::to_string(VANTREL_VERSION_TWEAK);
    EXPECT_EQ(FileVersionText(), expected);
}

// A version resource holds major.minor in one 32-bit half and release.build in
// the other; each number is the full 16 bits, written without leading zeros.
TEST(FileVersionFromHalves, SplitsEachHalfIntoTwoSixteenBitNumbers) {
    const struct {
        uint32_t mostSignificant;
        uint32_t leastSignificant;
        const char* text;
    } cases[] = {
        {0x00010002, 0x00030004, "1.2.3.4"},
        {0x00020000, 0x000A0075, "2.0.10.117"},
        {0x00000000, 0x00000000, "0.0.0.0"},
        {0xFFFFFFFF, 0xFFFF0001, "65535.65535.65535.1"},
    };
    for (const auto& c : cases) {
        // 0x000A0075 splits into 0x000A = 10 and 0x0075 = 117, which with 0x00020000 in front
        // gives 2.0.10.117.
        EXPECT_EQ(FileVersionFromHalves(c.mostSignificant, c.leastSignificant), c.text);
    }
}
