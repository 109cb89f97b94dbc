// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's command line as a service desk's script runs it: the real
// executable, no display, and vantrel-sim on a pseudo-terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "unit/unit_report.h"

namespace {

// A copy of the tool under a name of its own (no other copy on this machine
// counts as running) with its settings file beside it.
class ToolCopy {
public:
    // The settings go to the executable's own path plus ".ini", written before the first Run, so
    // the tool finds its port there. The process id in the name keeps test processes running side
    // by side apart.
    explicit ToolCopy(const QString& settings) {
        path_ = dir_.filePath(QString("vantrel-tool-%1").arg(getpid()));
        QFile::copy(VANTREL_TOOL_PATH, path_);
        QFile ini(path_ + ".ini");
        if (ini.open(QIODevice::WriteOnly)) ini.write(settings.toUtf8());
    }

    // Runs it with no display at all; returns its exit code.
    int Run(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a value such as "offscreen" inherited from the test run would
        // let Qt start without a display and hide a dependence on one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        process.setProcessEnvironment(env);
        process.start(path_, args);
        // Negative results stand for runs with no exit code of their own: -1 for one killed after
        // 20 s, -2 for a crash. After -1, out and err still hold the previous run's text.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        out = QString::fromUtf8(process.readAllStandardOutput());
        err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    QString Folder() const { return dir_.path(); }

    QString out;
    QString err;

private:
    QTemporaryDir dir_;
    QString path_;
};

class SimUnitForTool {
public:
    explicit SimUnitForTool(const QStringList& args) {
        process_.start(VANTREL_SIM_PATH, args);
        // The simulator's first output line is the device path. If it doesn't start or print
        // within 5 s each, the path stays empty and Started() is false, so check that before using
        // Settings().
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000))
            devicePath_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~SimUnitForTool() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString Settings() const { return "[COMMS]\nRTUPORT=" + devicePath_ + "\nRTUBAUD=57600\n"; }
    bool Started() const { return devicePath_.startsWith("/dev/pts/"); }

private:
    QProcess process_;
    QString devicePath_;
};

TEST(ToolCommandLine, HelpAndVersionWithoutADisplay) {
    ToolCopy tool("[COMMS]\nRTUPORT=/dev/no-such-port\n");
    EXPECT_EQ(tool.Run({"--help"}), 0) << tool.err.toStdString();
    EXPECT_TRUE(tool.out.startsWith("Usage: vantrel-tool-")) << tool.out.toStdString();
    EXPECT_EQ(tool.Run({"--version"}), 0);
    EXPECT_TRUE(tool.out.endsWith(" 1.0.0.0\n")) << tool.out.toStdString();
    // A usage error exits with 2, which a script can tell from the 1 given when no unit answers.
    EXPECT_EQ(tool.Run({"--no-such-option"}), 2);
    EXPECT_TRUE(tool.err.contains("unknown option '--no-such-option'"));
    EXPECT_TRUE(tool.err.contains("Usage: "));
    // Run replaces both texts, so this is the failed run's output alone: the usage went to
    // standard error only.
    EXPECT_EQ(tool.out, "");
}

TEST(ToolCommandLine, ReportOfTheSimulatedUnit) {
    SimUnitForTool unit({"--serial", "ABCDEF012345", "--type", "10007"});
    ASSERT_TRUE(unit.Started());
    ToolCopy tool(unit.Settings());
    const QString base = tool.Folder() + "/visit";
    // One name ending in .txt yields two files, visit.txt and visit.json.
    ASSERT_EQ(tool.Run({"--report", base + ".txt"}), 0) << tool.err.toStdString();

    QFile json(base + ".json");
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const UnitReport report = ReadReportJson(json.readAll());
    EXPECT_EQ(report.serialNumber, "ABCDEF-012345");
    EXPECT_EQ(report.unitType, 10007);
    EXPECT_EQ(report.toolVersion, "1.0.0.0");
    EXPECT_TRUE(MissingFromReport(report).empty());
    QFile text(base + ".txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Rendering the parsed JSON again must give the text file exactly, so the two files cannot
    // disagree.
    EXPECT_EQ(text.readAll().toStdString(), ReportText(report));
}

TEST(ToolCommandLine, ReportWhenNoUnitAnswers) {
    // The other tests pass fractions such as 0.15 here; 1 leaves every request unanswered.
    SimUnitForTool unit({"--silence", "1"});
    ASSERT_TRUE(unit.Started());
    ToolCopy tool(unit.Settings());
    EXPECT_EQ(tool.Run({"--report", tool.Folder()}), 1);
    EXPECT_TRUE(tool.err.startsWith("No unit answered on /dev/pts/")) << tool.err.toStdString();
    // The ini file and the tool's copy share this folder but match neither pattern, so a failed
    // run must leave no report behind.
    EXPECT_EQ(QDir(tool.Folder()).entryList({"*.json", "*.txt"}, QDir::Files), QStringList{});
}

}  // namespace
