// SPDX-License-Identifier: GPL-3.0-or-later
// From the site to the desk with the real programs: the tool's --bundle
// against a noisy simulated unit on a pseudo-terminal, the capture taken out
// of the bundle and replayed by vantrel-sim --replay, and the tool's --bundle
// against the replay: the same frames with the same outcomes in the same
// order. A capture the replay cannot read is refused with its lines named.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "sim_process.h"
#include "support/zip_entries.h"
#include "unit/line_capture.h"

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the tool under a name of its own, with its settings file beside it.
class BundlingTool {
public:
    BundlingTool() {
        path_ = dir_.filePath(QString("vantrel-tool-replay-%1").arg(getpid()));
        QFile::copy(VANTREL_TOOL_PATH, path_);
    }

    // Writes a bundle from the unit at `device` into the tool's folder as
    // `name`; returns the bundle's files by name.
    std::map<std::string, std::string> Bundle(const std::string& device, const QString& name) {
        WriteSettings(device);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(variable);
        process.setProcessEnvironment(env);
        process.start(path_, {"--bundle", dir_.filePath(name)});
        if (!process.waitForFinished(30000)) process.kill();
        err = QString::fromUtf8(process.readAllStandardError()).toStdString();
        std::map<std::string, std::string> files;
        for (auto& [file, bytes] : ZipEntries(dir_.filePath(name).toStdString()))
            files[file] = std::move(bytes);
        return files;
    }

    // Runs the window on the unit at `device`, recording the line from
    // start-up into `name`, for `ms`; then ends it as a logout would (SIGTERM)
    // and returns the capture.
    std::string Capture(const std::string& device, const QString& name, int ms) {
        WriteSettings(device);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(path_, {"--capture", dir_.filePath(name)});
        process.waitForFinished(ms);
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(5000);
        return FileBytes(dir_.filePath(name)).toStdString();
    }

    QString Folder() const { return dir_.path(); }
    std::string err;

private:
    void WriteSettings(const std::string& device) {
        QFile ini(path_ + ".ini");
        if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ini.write(QByteArray("[COMMS]\nRTUPORT=") + device.c_str() + "\nRTUBAUD=57600\n");
    }

    QTemporaryDir dir_;
    QString path_;
};

// What the capture says of each frame: direction, outcome with its reason or
// code, and the bytes.
std::vector<std::string> Outcomes(const std::string& capture) {
    const CaptureContents read = ReadCapture(QByteArray::fromStdString(capture));
    EXPECT_EQ(read.problems.size(), 0u) << CaptureProblemsText(read.problems);
    std::vector<std::string> outcomes;
    for (const CaptureFrame& frame : read.frames) {
        std::string line = CaptureOutcomeWord(frame.kind) + " " + CaptureHex(frame.bytes);
        if (frame.kind == FrameKind::DamagedReply)
            line += " damage " + std::to_string(int(frame.damage));
        if (frame.kind == FrameKind::ExceptionReply)
            line += " code " + std::to_string(frame.exceptionCode);
        outcomes.push_back(line);
    }
    return outcomes;
}

size_t Faults(const std::vector<std::string>& outcomes) {
    return static_cast<size_t>(
        std::count_if(outcomes.begin(), outcomes.end(), [](const std::string& o) {
            return o.rfind("damaged", 0) == 0 || o.rfind("exception", 0) == 0 ||
                   o.rfind("no reply", 0) == 0;
        }));
}

TEST(ReplayAtTheDesk, TheToolMeetsTheSameFaultsInTheSameOrder) {
    BundlingTool tool;
    std::map<std::string, std::string> site;
    {
        SimProcess unit(VANTREL_SIM_PATH,
                        {"--pace", "--seed", "5", "--bad-crc", "0.15", "--silence", "0.15",
                         "--short", "0.1", "--exception", "0.1"});
        site = tool.Bundle(unit.DevicePath(), "site.zip");
    }
    ASSERT_EQ(site.count("capture.jsonl"), 1u) << tool.err;
    const std::vector<std::string> siteOutcomes = Outcomes(site.at("capture.jsonl"));
    const auto faults =
        std::count_if(siteOutcomes.begin(), siteOutcomes.end(), [](const std::string& o) {
            return o.rfind("damaged", 0) == 0 || o.rfind("exception", 0) == 0 ||
                   o.rfind("no reply", 0) == 0;
        });
    ASSERT_GT(faults, 0) << "the site's line had no fault to replay";

    const QString capturePath = tool.Folder() + "/capture.jsonl";
    QFile capture(capturePath);
    ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
    capture.write(QByteArray::fromStdString(site.at("capture.jsonl")));
    capture.close();
    const QByteArray before = FileBytes(capturePath);

    std::map<std::string, std::string> desk;
    QString endText;
    {
        SimProcess replay(VANTREL_SIM_PATH, {"--replay", capturePath});
        desk = tool.Bundle(replay.DevicePath(), "desk.zip");
        replay.Process().terminate();
        replay.Process().waitForFinished(5000);
        endText = QString::fromUtf8(replay.Process().readAllStandardOutput());
    }
    ASSERT_EQ(desk.count("capture.jsonl"), 1u) << tool.err;
    EXPECT_EQ(Outcomes(desk.at("capture.jsonl")), siteOutcomes);
    EXPECT_TRUE(endText.contains("Every request was answered from the capture."))
        << endText.toStdString();
    EXPECT_EQ(FileBytes(capturePath), before);  // the replay only reads its capture
}

// The window polling as on site: the desk's window, on the replay, meets the
// site's frames with their outcomes in their order (and, once the capture has
// no more, requests it cannot answer, which the replay lists).
TEST(ReplayAtTheDesk, TheWindowPollingTheReplayShowsTheSitesFaultsInOrder) {
    BundlingTool tool;
    std::string site;
    {
        SimProcess unit(VANTREL_SIM_PATH,
                        {"--pace", "--seed", "4", "--bad-crc", "0.1", "--silence", "0.1", "--short",
                         "0.05", "--exception", "0.05", "--stray", "0.05"});
        site = tool.Capture(unit.DevicePath(), "site.jsonl", 5000);
    }
    const std::vector<std::string> siteOutcomes = Outcomes(site);
    ASSERT_GT(Faults(siteOutcomes), 0u) << "the site's line had no fault to replay";

    std::string desk;
    QString endText;
    {
        SimProcess replay(VANTREL_SIM_PATH, {"--replay", tool.Folder() + "/site.jsonl"});
        desk = tool.Capture(replay.DevicePath(), "desk.jsonl", 6500);
        replay.Process().terminate();
        replay.Process().waitForFinished(5000);
        endText = QString::fromUtf8(replay.Process().readAllStandardOutput());
    }
    std::vector<std::string> deskOutcomes = Outcomes(desk);
    ASSERT_GE(deskOutcomes.size(), siteOutcomes.size()) << endText.toStdString();
    deskOutcomes.resize(siteOutcomes.size());
    EXPECT_EQ(deskOutcomes, siteOutcomes);
    EXPECT_TRUE(endText.contains("requests the capture could not answer")) << endText.toStdString();
}

TEST(ReplayAtTheDesk, ABadCaptureIsRefusedWithItsLinesNamed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.jsonl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "{\"format\":\"vantrel-line-capture\",\"version\":1}\n"
        "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"tx\",\"bytes\":\"00\",\"x\":1}\n"
        "{\"time\":\"2026-12-18T09:30");
    file.close();
    const QByteArray before = FileBytes(path);
    QProcess sim;
    sim.start(VANTREL_SIM_PATH, {"--replay", path});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());  // no device was offered
    const QString said = QString::fromUtf8(sim.readAllStandardError());
    EXPECT_TRUE(said.contains("cannot replay " + path)) << said.toStdString();
    EXPECT_TRUE(said.contains("line 1: \"tool\" is missing")) << said.toStdString();
    EXPECT_TRUE(said.contains("line 2: unknown field \"x\"")) << said.toStdString();
    EXPECT_TRUE(said.contains("line 3: the file ends in the middle of this record (truncated)"))
        << said.toStdString();
    EXPECT_EQ(FileBytes(path), before);

    QProcess mixed;
    mixed.start(VANTREL_SIM_PATH, {"--replay", path, "--bad-crc", "0.1"});
    ASSERT_TRUE(mixed.waitForFinished(10000));
    EXPECT_EQ(mixed.exitCode(), 2);
    EXPECT_TRUE(mixed.readAllStandardError().contains("--replay plays the capture's own unit"));
}

}  // namespace
