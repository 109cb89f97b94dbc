// SPDX-License-Identifier: GPL-3.0-or-later
// The support bundle: its zip against what the session did, the unlock code
// masked wherever it stands, and a bundle that is written whole or not at all.
#include "takehome/support_bundle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <sstream>

#include "app/bundle_command.h"
#include "app/command_line.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/frame_bytes.h"
#include "support/temp_folder.h"
#include "support/zip_entries.h"
#include "unit/line_capture.h"
#include "unit/register_map.h"

namespace {

TEST(SupportBundle, EveryUnlockCodeIsMaskedAndNothingElseChanges) {
    const struct {
        const char* ini;
        const char* masked;
    } cases[] = {
        {"[COMMS]\nUNLOCKCODE=0x1234\n", "[COMMS]\nUNLOCKCODE=(masked)\n"},
        {"[COMMS]\n  unlockcode = 4660 ; site code\r\nRTUBAUD=9600\r\n",
         "[COMMS]\n  unlockcode =(masked)\r\nRTUBAUD=9600\r\n"},
        // Duplicates and other sections too: SimpleIni reads only the last,
        // but the file carries them all.
        {"UNLOCKCODE=1\n[COMMS]\nUNLOCKCODE=2\nUNLOCKCODE=3",
         "UNLOCKCODE=(masked)\n[COMMS]\n"
         "UNLOCKCODE=(masked)\nUNLOCKCODE=(masked)"},
        {"; UNLOCKCODE=0x1234 is the site's code\n", "; UNLOCKCODE=0x1234 is the site's code\n"},
        {"[COMMS]\nUNLOCKCODES=7\nRTUPORT=ttyUSB0\n", "[COMMS]\nUNLOCKCODES=7\nRTUPORT=ttyUSB0\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskedSettings(c.ini), c.masked) << c.ini;
}

// A bundle over a file already there replaces it whole; one that cannot be
// written leaves what was there and no half file.
TEST(SupportBundle, WrittenWholeOrNotAtAll) {
    TempFolder folder;
    const std::string path = folder.PathOf("site.zip");
    TempFolder::WriteFile(path, "an older bundle");
    BundleReadme readme;
    readme.takenAt = QDateTime::currentDateTime();
    WriteSupportBundle(path, readme, {{"a.txt", "a file", "alpha"}});
    const auto entries = ZipEntries(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "README.txt");
    EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"a.txt", "alpha"}));

    const std::string intoAFolder = folder.PathOf("taken");
    QDir().mkpath(QString::fromStdString(intoAFolder));
    EXPECT_THROW(WriteSupportBundle(intoAFolder, readme, {{"a.txt", "a file", "alpha"}}),
                 std::runtime_error);
    EXPECT_THROW(WriteSupportBundle(folder.PathOf("no-such/b.zip"), readme, {}),
                 std::runtime_error);
    // Nothing but what was written whole: no temporary file left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files),
              QStringList{QStringLiteral("site.zip")});
}

class BundleCommandTest : public ::testing::Test {
protected:
    BundleCommandTest() {
        unit_.serial = {0x0012, 0x3456, 0x789A};
        TempFolder::WriteFile(iniPath_,
                              "; the site's laptop\n[COMMS]\nRTUPORT=/dev/ttySIM0\n"
                              "RTUBAUD=57600\nUNLOCKCODE=0x5A17\n");
    }

    int Bundle(SerialPort& port, std::ostringstream& err) {
        std::ostringstream out;
        const BundleSetup setup{folder_.Path() + "/", iniPath_, ReadStartupSettings(iniPath_),
                                "1.2.3.4", QDateTime::currentDateTime()};
        return MakeBundle(port, clock_, setup, out, err);
    }

    std::map<std::string, std::string> Entries(std::vector<std::string>& order) {
        const QStringList zips = QDir(QString::fromStdString(folder_.Path()))
                                     .entryList({QStringLiteral("*.zip")}, QDir::Files);
        EXPECT_EQ(zips.size(), 1);
        if (zips.isEmpty()) return {};
        zipName_ = zips.front().toStdString();
        std::map<std::string, std::string> entries;
        for (auto& [name, bytes] : ZipEntries(folder_.PathOf(zipName_))) {
            order.push_back(name);
            entries[name] = std::move(bytes);
        }
        return entries;
    }

    TempFolder folder_;
    std::string iniPath_ = folder_.PathOf("vantrel-tool.ini");
    FakeClock clock_{1000};
    UnitConfig unit_;
    std::string zipName_;
};

// A noisy line (silences, retried; every read of the pressure range damaged):
// the bundle holds the unit's own report, every frame of the read and the
// settings without the code.
TEST_F(BundleCommandTest, TheBundleHoldsWhatTheSessionDid) {
    UnitModel model(unit_);
    RtuSlave slave(model, 3);
    slave.Faults().silence = 0.3;
    slave.Faults().aimed.registerNumber = reg::kPressureRangeBlock;
    SimulatedPort port(slave, clock_);
    std::ostringstream err;
    const int code = Bundle(port, err);
    EXPECT_EQ(code, exit_code::kIncomplete) << err.str();  // the pressure range not read

    std::vector<std::string> order;
    const auto entries = Entries(order);
    EXPECT_EQ(zipName_.rfind("001234-56789A-", 0), 0u) << zipName_ << "\n" << err.str();
    EXPECT_EQ(order, (std::vector<std::string>{"README.txt", "report.txt", "report.json",
                                               "capture.jsonl", "vantrel-tool.ini", "adapter.txt",
                                               "link.txt", "versions.txt"}));
    EXPECT_NE(entries.at("report.txt").find("001234-56789A"), std::string::npos);
    EXPECT_NE(entries.at("report.json").find("\"001234-56789A\""), std::string::npos);
    EXPECT_NE(entries.at("README.txt").find("of unit 001234-56789A"), std::string::npos);
    EXPECT_NE(entries.at("README.txt").find("vantrel-sim --replay capture.jsonl"),
              std::string::npos);
    EXPECT_NE(entries.at("README.txt").find("RTUBAUD=57600"), std::string::npos);

    // The settings as the file has them, the code masked, and the code
    // nowhere else in the bundle.
    EXPECT_EQ(entries.at("vantrel-tool.ini"),
              "; the site's laptop\n[COMMS]\nRTUPORT=/dev/ttySIM0\nRTUBAUD=57600\n"
              "UNLOCKCODE=(masked)\n");
    for (const auto& [name, bytes] : entries) {
        EXPECT_EQ(bytes.find("5A17"), std::string::npos) << name;
        EXPECT_EQ(bytes.find("23063"), std::string::npos) << name;  // 0x5A17
    }

    // Every frame that went over the wire, and every reply, is in the capture.
    const CaptureContents capture =
        ReadCapture(QByteArray::fromStdString(entries.at("capture.jsonl")));
    EXPECT_EQ(capture.problems, std::vector<CaptureProblem>{})
        << CaptureProblemsText(capture.problems);
    EXPECT_EQ(capture.header.port, "/dev/ttySIM0");
    EXPECT_EQ(capture.header.baud, 57600u);
    EXPECT_EQ(capture.header.tool, "1.2.3.4");
    std::vector<Bytes> requests;
    size_t repliesWithBytes = 0;
    for (const CaptureFrame& frame : capture.frames) {
        if (frame.kind == FrameKind::Request)
            requests.push_back(frame.bytes);
        else if (!frame.bytes.empty())
            ++repliesWithBytes;
    }
    std::vector<Bytes> wire;
    for (const SimulatedPort::Request& request : port.Requests()) wire.push_back(request.bytes);
    EXPECT_EQ(requests, wire);
    EXPECT_EQ(repliesWithBytes, port.RepliesSent().size());

    EXPECT_NE(entries.at("versions.txt").find(std::string("Qt ") + qVersion()), std::string::npos);
    EXPECT_NE(entries.at("adapter.txt").find("Port: /dev/ttySIM0"), std::string::npos);
    EXPECT_NE(entries.at("link.txt").find("Likely causes:"), std::string::npos);
}

// A port that will not open still gives a bundle: its README.txt says why
// there is no report.
TEST_F(BundleCommandTest, APortThatFailsStillGivesABundleThatSaysWhy) {
    UnitModel model(unit_);
    RtuSlave slave(model);
    SimulatedPort port(slave, clock_, "/dev/ttyOTHER");
    std::ostringstream err;
    EXPECT_EQ(Bundle(port, err), exit_code::kIncomplete);
    std::vector<std::string> order;
    const auto entries = Entries(order);
    EXPECT_EQ(zipName_.rfind("unknown-serial-", 0), 0u) << zipName_;
    EXPECT_EQ(entries.count("report.txt"), 0u);
    EXPECT_NE(entries.at("README.txt").find("The port /dev/ttySIM0 failed"), std::string::npos)
        << entries.at("README.txt");
    EXPECT_NE(err.str().find("The port /dev/ttySIM0 failed"), std::string::npos);
    EXPECT_EQ(entries.at("vantrel-tool.ini").find("0x5A17"), std::string::npos);
}

}  // namespace
