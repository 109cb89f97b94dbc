// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable started twice under one file name, and once renamed,
// on a private X display.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include "support/xvfb_display.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Started()) << "Xvfb did not start";
        ASSERT_TRUE(dir_.isValid());
    }

    void TearDown() override {
        for (auto& process : processes_) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // A copy of the tool under fileName in a folder of its own, with a
    // settings file naming a port that does not exist, so it polls nothing.
    QString CopyTool(const QString& folder, const QString& fileName) {
        const QString path = dir_.filePath(folder + "/" + fileName);
        QDir().mkpath(dir_.filePath(folder));
        EXPECT_TRUE(QFile::copy(VANTREL_TOOL_PATH, path));
        QFile ini(dir_.filePath(folder + "/" + fileName + ".ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[COMMS]\nRTUPORT=/dev/no-such-port\n");
        return path;
    }

    QProcess& Start(const QString& path) {
        processes_.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes_.back();
        process.setProcessEnvironment(display_.Environment());
        process.start(path, {});
        EXPECT_TRUE(process.waitForStarted(5000));
        return process;
    }

    XvfbDisplay display_;
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    // Unique per test run, so no other copy of the tool on this machine counts.
    const QString name_ = QString("vantrel-tool-%1").arg(getpid());
};

TEST_F(SingleInstanceTest, SecondCopyUnderTheSameNameShowsItsMessageAndEnds) {
    QProcess& first = Start(CopyTool("a", name_));
    ASSERT_FALSE(display_.WaitForWindows("^" + name_ + " - v", 15000).isEmpty());

    // Another folder, the same file name: it counts.
    QProcess& second = Start(CopyTool("b", name_));
    const QStringList box = display_.WaitForWindows("^Error$", 15000);
    ASSERT_EQ(box.size(), 1);
    EXPECT_EQ(second.state(), QProcess::Running) << "waits for the operator";

    ASSERT_TRUE(display_.PressKey(box.front(), "Return"));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(display_.WaitForWindows("^Error$", 500).isEmpty());

    QThread::msleep(300);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy runs on";
}

TEST_F(SingleInstanceTest, ARenamedCopyRunsBesideTheFirst) {
    QProcess& first = Start(CopyTool("a", name_));
    ASSERT_FALSE(display_.WaitForWindows("^" + name_ + " - v", 15000).isEmpty());

    const QString renamed = name_ + "-copy";
    QProcess& second = Start(CopyTool("a", renamed));
    EXPECT_FALSE(display_.WaitForWindows("^" + renamed + " - v", 15000).isEmpty());
    EXPECT_TRUE(display_.WaitForWindows("^Error$", 500).isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(second.state(), QProcess::Running);
}

}  // namespace
