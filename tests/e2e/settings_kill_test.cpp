// SPDX-License-Identifier: GPL-3.0-or-later
// A process killed while it writes the settings file leaves the old file or
// the new one, whole, never a mix of both. The new text goes to a temporary
// file beside the old one (QSaveFile), which then takes its place in one
// rename; a kill before the rename can leave that temporary file behind, under
// another name, so it is never read as the settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <chrono>
#include <random>
#include <string>

#include "app/startup_settings.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "widgets/settings_file.h"

namespace {

// A file big enough (1 MB of comments) that a kill often lands in a write.
std::string SettingsWithPort(const std::string& port) {
    std::string text;
    for (int line = 0; text.size() < 1024 * 1024; ++line)
        text += "; field log " + std::to_string(line) + ": prover run, no fault seen\n";
    return text + "[COMMS]\nRTUPORT=" + port + "\nRTUBAUD=57600\n";
}

// Watches the file for up to `longest`, and returns at once when its size is
// not the whole file's: a write in place would be caught half-way there.
void WaitForAChangeOfSize(const std::string& path, size_t wholeSize,
                          std::chrono::milliseconds longest) {
    const auto until = std::chrono::steady_clock::now() + longest;
    struct stat status {};
    while (std::chrono::steady_clock::now() < until) {
        if (stat(path.c_str(), &status) == 0 && static_cast<size_t>(status.st_size) != wholeSize)
            return;
    }
}

TEST(SettingsKillTest, AWriteKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    TempFolder folder;
    const std::string path = folder.PathOf("vantrel-tool.ini");
    const std::string withCom1 = SettingsWithPort("COM1");
    const std::string withCom2 = SettingsWithPort("COM2");
    TempFolder::WriteFile(path, withCom1);

    std::mt19937 dice(5);
    int foundWithCom2 = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t writer = child_process::Start([&path] {
            const SettingsFile ini(path);
            for (int n = 0;; ++n) ini.IniWriteString("COMMS", "RTUPORT", n % 2 ? "COM1" : "COM2");
            return 0;
        });
        WaitForAChangeOfSize(path, withCom1.size(), std::chrono::milliseconds(20 + dice() % 400));
        ASSERT_EQ(kill(writer, SIGKILL), 0);
        ASSERT_EQ(child_process::Wait(writer), -SIGKILL);

        const std::string now = TempFolder::ReadFile(path);
        EXPECT_TRUE(now == withCom1 || now == withCom2)
            << "round " << round << ": a file of " << now.size() << " bytes";
        foundWithCom2 += now == withCom2;
    }
    EXPECT_GT(foundWithCom2, 0) << "the writer never got a write done";

    // What the kills left beside the file is never the file the tool reads.
    const QStringList names = QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files);
    for (const QString& name : names) {
        if (name == "vantrel-tool.ini") continue;
        EXPECT_TRUE(name.startsWith("vantrel-tool.ini.")) << name.toStdString();
    }
    RecordProperty("temporary_files_left", static_cast<int>(names.size()) - 1);
    EXPECT_THAT(ReadStartupSettings(path).rtuPort, ::testing::AnyOf("COM1", "COM2"));
}

}  // namespace
