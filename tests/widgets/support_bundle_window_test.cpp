// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save Support Bundle... and View > Traffic > Save capture... in the
// window, on a noisy simulated unit: what the bundle holds against what the
// session did.
#include <gtest/gtest.h>

#include <QDir>
#include <map>

#include "app/exe_paths.h"
#include "support/fake_file_dialogs.h"
#include "support/poll_rig.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "support/zip_entries.h"
#include "unit/line_capture.h"

namespace {

class SupportBundleWindowTest : public ::testing::Test {
protected:
    TFmain& Start(const std::string& captureTarget) {
        f_.paths = DeriveExePaths(folder_.PathOf("tool"));
        TempFolder::WriteFile(f_.paths.IniPath,
                              "[COMMS]\nRTUBAUD=57600\nUNLOCKCODE=0x5A17\n[TRAFFIC]\nCAPTURE=" +
                                  captureTarget + "\n");
        StartupSettings settings = ReadStartupSettings(f_.paths.IniPath);
        TFmain& window = f_.CreateOnSimulatedUnit(settings);
        window.UseFileDialogs(files_);
        f_.Ticks(4);
        return window;
    }

    // The line turns noisy for a while: silences, and the live block's
    // replies damaged.
    void Noise() {
        f_.Slave().Faults().silence = 0.3;
        f_.Slave().Faults().aimed.registerNumber = reg::kLiveBlock;
        f_.Ticks(6);
        f_.Slave().Faults().aimed.registerNumber = 0;
        f_.Ticks(4);
    }

    // Two clicks: the menu's item, then Save in the file dialog.
    std::map<std::string, std::string> SaveBundle(TFmain& window) {
        files_.saveAs = folder_.PathOf("site.zip");
        window.BundleMenu().SaveSupportBundle1()->trigger();
        std::map<std::string, std::string> entries;
        for (auto& [name, bytes] : ZipEntries(*files_.saveAs)) entries[name] = std::move(bytes);
        return entries;
    }

    // The requests the unit got, in order, the unlock code masked as a
    // capture holds it.
    std::vector<std::vector<uint8_t>> WireRequests() const {
        std::vector<std::vector<uint8_t>> requests;
        for (const SimulatedPort::Request& request : f_.SimPort().Requests())
            requests.push_back(UnlockMasked(request.bytes));
        return requests;
    }

    static std::vector<std::vector<uint8_t>> CapturedRequests(const std::string& capture) {
        const CaptureContents read = ReadCapture(QByteArray::fromStdString(capture));
        EXPECT_TRUE(read.problems.empty()) << CaptureProblemsText(read.problems);
        std::vector<std::vector<uint8_t>> requests;
        for (const CaptureFrame& frame : read.frames)
            if (frame.kind == FrameKind::Request) requests.push_back(frame.bytes);
        return requests;
    }

    TempFolder folder_;
    WindowFixture f_;
    FakeFileDialogs files_;
};

TEST_F(SupportBundleWindowTest, ABundleOfANoisySessionHoldsItWhole) {
    TFmain& window = Start("captures/");  // a folder the tool makes
    ASSERT_TRUE(window.Capture().Recording()) << f_.dialogs.errors.size();
    files_.saveAs = folder_.PathOf("values.csv");
    window.LogMenu().LogValues1()->trigger();
    Noise();
    // A write behind the unit's write-unlock, with the site's code.
    CycleLink(window.Cycle()).ModbusTransact(kFnWriteMultiple, reg::kWriteUnlock, 1, 0x5A17);

    const auto entries = SaveBundle(window);
    EXPECT_EQ(files_.saveTitles.back(), "Save Support Bundle");
    EXPECT_EQ(QString::fromStdString(files_.suggestions.back()).section('/', -1).left(14),
              "001234-56789A-");
    EXPECT_EQ(window.Status()->ReportLabel()->text().toStdString(),
              "Support bundle written to " + folder_.PathOf("site.zip"));

    EXPECT_NE(entries.at("report.txt").find("001234-56789A"), std::string::npos);
    EXPECT_NE(entries.at("README.txt").find("of unit 001234-56789A"), std::string::npos);
    // From start-up to the report's last read, every request that reached
    // the unit is in the capture, in its order.
    EXPECT_EQ(CapturedRequests(entries.at("capture.jsonl")), WireRequests());
    EXPECT_NE(entries.at("capture.jsonl").find("\"reason\":\"bad CRC\""), std::string::npos);
    EXPECT_NE(entries.at("values.csv").find("damaged reply"), std::string::npos);
    EXPECT_NE(entries.at("tool.ini").find("UNLOCKCODE=(masked)"), std::string::npos);
    for (const auto& [name, bytes] : entries)
        EXPECT_EQ(bytes.find("5A17"), std::string::npos) << name;
    EXPECT_EQ(f_.dialogs.errors.size(), 0u);
}

// Without a capture from start-up the bundle holds what View > Traffic held,
// and says so.
TEST_F(SupportBundleWindowTest, WithoutACaptureFromStartUpTheTrafficViewsFramesGo) {
    TFmain& window = Start("");
    Noise();
    EXPECT_FALSE(window.Capture().Recording());
    const auto entries = SaveBundle(window);
    EXPECT_NE(entries.at("README.txt").find("was not recording the line from start-up"),
              std::string::npos);
    EXPECT_EQ(CapturedRequests(entries.at("capture.jsonl")), WireRequests());
    EXPECT_EQ(entries.count("values.csv"), 0u);
}

TEST_F(SupportBundleWindowTest, TheTrafficViewSavesWhatItHoldsAsACapture) {
    TFmain& window = Start("");
    Noise();
    window.Traffic1()->trigger();
    TrafficWindow* view = window.TrafficView();
    ASSERT_NE(view, nullptr);
    view->Refresh();
    ASSERT_TRUE(view->SaveCaptureButton()->isEnabled());
    files_.saveAs = folder_.PathOf("held.jsonl");
    view->SaveCaptureButton()->click();
    EXPECT_EQ(files_.saveTitles.back(), "Save capture");
    const std::string capture = TempFolder::ReadFile(folder_.PathOf("held.jsonl"));
    EXPECT_EQ(CapturedRequests(capture), WireRequests());
    const CaptureContents read = ReadCapture(QByteArray::fromStdString(capture));
    EXPECT_EQ(read.header.port, WindowFixture::kSimDevice);
    EXPECT_EQ(read.header.baud, 57600u);
    EXPECT_EQ(read.frames.size(), static_cast<size_t>(view->Model().rowCount()));
    ASSERT_FALSE(read.frames.empty());
    EXPECT_EQ(read.header.started, read.frames.front().time);  // what it holds began then
}

}  // namespace
