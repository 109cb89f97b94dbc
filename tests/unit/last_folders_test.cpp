// SPDX-License-Identifier: GPL-3.0-or-later
// The folder each kind of file was last put in, kept in the settings file.

#include "widgets/last_folders.h"

#include <gtest/gtest.h>

#include <QDir>

#include "support/temp_folder.h"
#include "widgets/settings_file.h"

namespace {

std::string Home() {
    return QDir::homePath().toStdString();
}

TEST(LastFolders, EachKindKeepsItsFolderAcrossARestart) {
    TempFolder folder;
    const std::string ini = folder.PathOf("tool.ini");
    TempFolder::WriteFile(ini, "; notes\n[COMMS]\nRTUPORT=ttyUSB0\n");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.PathOf("reports"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.PathOf("logs"))));
    const SettingsFile settings(ini);
    {
        LastFolders folders(settings);
        EXPECT_EQ(folders.FolderFor(FileKind::Report), Home()) << "before the first";
        folders.Remember(FileKind::Report, folder.PathOf("reports/visit.txt"));
        folders.Remember(FileKind::Log, folder.PathOf("logs/values.csv"));
    }
    const LastFolders restarted(settings);
    EXPECT_EQ(restarted.FolderFor(FileKind::Report), folder.PathOf("reports"));
    EXPECT_EQ(restarted.FolderFor(FileKind::Log), folder.PathOf("logs"));
    EXPECT_EQ(restarted.FolderFor(FileKind::Export), Home());
    const std::string text = TempFolder::ReadFile(ini);
    EXPECT_EQ(text.rfind("; notes\n[COMMS]\nRTUPORT=ttyUSB0\n", 0), 0u) << text;
    EXPECT_NE(text.find("[FOLDERS]"), std::string::npos) << text;
}

TEST(LastFolders, AFolderGoneGivesTheHomeFolder) {
    TempFolder folder;
    const SettingsFile settings(folder.PathOf("tool.ini"));
    LastFolders folders(settings);
    folders.Remember(FileKind::Export, folder.PathOf("gone/trend.png"));
    EXPECT_EQ(folders.FolderFor(FileKind::Export), Home());
}

// A settings file that cannot be written (the tool installed for all users)
// keeps the folder for this run, and nothing is said about it.
TEST(LastFolders, AnUnwritableSettingsFileKeepsTheFolderForThisRun) {
    TempFolder folder;
    const SettingsFile settings(folder.PathOf("no-such-folder/tool.ini"));
    LastFolders folders(settings);
    folders.Remember(FileKind::Log, folder.PathOf("values.csv"));
    EXPECT_EQ(folders.FolderFor(FileKind::Log), folder.Path());
    EXPECT_EQ(LastFolders(settings).FolderFor(FileKind::Log), Home());
}

}  // namespace
