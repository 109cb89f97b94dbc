// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_list.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include "app/exe_paths.h"
#include "support/temp_folder.h"

TEST(ProcessNameMatches, FileNamePartOrWholeNameWithAtoZCaseFree) {
    const struct {
        const char* exeName;
        const char* name;
        bool matches;
    } cases[] = {
        {"/opt/t/tool.exe", "tool.exe", true},
        {"C:\\Tools\\TOOL.EXE", "tool.exe", true},
        {"tool.exe", "Tool.Exe", true},
        {"/opt/t/tool.exe", "/opt/t/tool.exe", true},  // the whole name
        {"/opt/t/tool.exe", "t/tool.exe", false},
        {"/opt/t/tool.exe", "tool", false},
        {"/opt/t/tool.exe", "tool.exe ", false},
        {"/opt/t/tool.exe", "", false},
        {"/opt/Été.exe", "Été.exe", true},
        {"/opt/Été.exe", "été.exe", false},  // É and é differ
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessNameMatches(c.exeName, c.name), c.matches)
            << "'" << c.exeName << "' vs '" << c.name << "'";
    }
}

TEST(CountProcessesNamed, CountsThisTestProgramAndNoUnknownName) {
    const std::string self =
        ExeFileName(QCoreApplication::applicationFilePath().toLocal8Bit().toStdString());
    EXPECT_GE(CountProcessesNamed(self), 1);
    const std::string unknown =
        "no-such-program-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    EXPECT_EQ(CountProcessesNamed(unknown), 0);
}

// A running copy of `sleep` under a file name of the test's choosing.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& path) : path_(QString::fromStdString(path)) {
        if (!QFile::copy("/bin/sleep", path_)) throw std::runtime_error("cannot copy sleep");
        process_.start(path_, {"30"});
        if (!process_.waitForStarted()) throw std::runtime_error("cannot start " + path);
    }
    ~ProgramCopy() {
        process_.kill();
        process_.waitForFinished();
    }
    void DeleteFile() { QFile::remove(path_); }

private:
    QString path_;
    QProcess process_;
};

TEST(CountProcessesNamed, CountsAnotherProgramEvenAfterItsFileIsDeleted) {
    TempFolder folder;
    const std::string name =
        "vantrel-count-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    ProgramCopy copy(folder.PathOf(name));
    EXPECT_EQ(CountProcessesNamed(name), 1);
    EXPECT_EQ(CountProcessesNamed(folder.PathOf(name)), 1);  // the whole name
    copy.DeleteFile();  // the kernel then shows "<path> (deleted)"
    EXPECT_EQ(CountProcessesNamed(name), 1);
}

// A program that has ended but that its parent has not collected yet still
// has an entry in the process list; it no longer runs and does not count.
TEST(CountProcessesNamed, AnEndedProgramNotYetCollectedDoesNotCount) {
    TempFolder folder;
    // Short enough that the kernel's 15-character name holds all of it.
    const std::string name = "vz-" + std::to_string(getpid());
    const std::string path = folder.PathOf(name);
    ASSERT_TRUE(QFile::copy("/bin/true", QString::fromStdString(path)));
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);

    const std::string stat = "/proc/" + std::to_string(child) + "/stat";
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = TempFolder::ReadFile(stat).find(") Z ") != std::string::npos;
        if (!ended) usleep(10000);
    }
    ASSERT_TRUE(ended) << "the child did not end";
    EXPECT_EQ(CountProcessesNamed(name), 0);
    waitpid(child, nullptr, 0);
}
