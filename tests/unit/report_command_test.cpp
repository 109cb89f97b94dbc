// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/report_command.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <optional>
#include <sstream>

#include "app/command_line.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/forwarding_port.h"
#include "support/temp_folder.h"

namespace {

// --report against the simulated unit on a fake clock, into a test folder.
struct ReportRig {
    ReportRig() {
        // Port name and rate match what the simulated unit listens on, so a test needs to change
        // just one of them to make the command fail.
        setup.settings.rtuPort = "/dev/ttySIM0";
        setup.settings.rtuBaud = 57600;
        setup.toolVersion = "1.0.0.0";
        // A fixed time at offset zero from UTC, so the file name has the same 20240517-143205 in
        // it on every machine.
        setup.takenAt = QDateTime(QDate(2024, 5, 17), QTime(14, 32, 5), QTimeZone(0));
        // This is a folder, not a file, so the command has to make up the file name itself.
        setup.reportFile = folder.Path();
    }
    int Run() { return MakeReport(port, clock, setup, out, err); }
    // Finds only the first report of that second; later ones carry a number after the time. For a
    // file that is not there, the tests expect the text "<unreadable>".
    std::string FileOf(const char* ending) const {
        return TempFolder::ReadFile(
            folder.PathOf(std::string("001234-56789A-20240517-143205") + ending));
    }

    // Keep this order: the slave is built on the model, and the port on the slave and the clock.
    TempFolder folder;
    FakeClock clock;
    UnitModel model;
    RtuSlave slave{model};
    SimulatedPort port{slave, clock};
    ReportSetup setup;
    std::ostringstream out;
    std::ostringstream err;
};

TEST(ReportCommand, WritesBothFilesUnderTheDefaultName) {
    ReportRig rig;
    EXPECT_EQ(rig.Run(), exit_code::kOk) << rig.err.str();
    EXPECT_EQ(rig.err.str(), "");
    EXPECT_NE(rig.out.str().find("001234-56789A-20240517-143205.json"), std::string::npos);
    const UnitReport report = ReadReportJson(QByteArray::fromStdString(rig.FileOf(".json")));
    EXPECT_EQ(report.serialNumber, "001234-56789A");
    EXPECT_EQ(report.port, "/dev/ttySIM0");
    EXPECT_EQ(report.baud, 57600u);
    EXPECT_EQ(report.settings[SettingId::Debounce], 300);
    // The text is made again from the report read out of the JSON file. If the two are equal, the
    // JSON kept everything the text shows.
    EXPECT_EQ(rig.FileOf(".txt"), ReportText(report));
}

// Nothing can be waiting on a port the command has just opened: the first
// request goes out at once, without a wait for a quiet line.
TEST(ReportCommand, AsksAtOnceOnThePortItHasJustOpened) {
    class FirstWriteTimed final : public ForwardingPort {
    public:
        FirstWriteTimed(SerialPort& port, FakeClock& clock) : ForwardingPort(port), clock_(clock) {}
        void Write(const uint8_t* data, int count) override {
            // Only the first write is noted. An optional is used because any clock value, zero
            // included, can be a real time.
            if (!firstWriteAt) firstWriteAt = clock_.Now();
            ForwardingPort::Write(data, count);
        }
        std::optional<uint32_t> firstWriteAt;

    private:
        FakeClock& clock_;
    };
    ReportRig rig;
    // MakeReport is called directly in this test because Run would use the rig's own port and
    // bypass this one.
    FirstWriteTimed port(rig.port, rig.clock);
    const uint32_t start = rig.clock.Now();
    EXPECT_EQ(MakeReport(port, rig.clock, rig.setup, rig.out, rig.err), exit_code::kOk);
    ASSERT_TRUE(port.firstWriteAt.has_value());
    // The times can be compared exactly because the clock is a fake one; any wait on it before the
    // first request would make them differ.
    EXPECT_EQ(*port.firstWriteAt, start);
}

TEST(ReportCommand, TwoReportsInTheSameSecondEachKeepTheirFiles) {
    ReportRig rig;
    ASSERT_EQ(rig.Run(), exit_code::kOk) << rig.err.str();
    // Kept to compare after the later runs. Clock time and serial number stay the same, so all
    // three reports want the same name, and the second and third get -2 and -3.
    const std::string first = rig.FileOf(".txt");
    ASSERT_EQ(rig.Run(), exit_code::kOk) << rig.err.str();
    ASSERT_EQ(rig.Run(), exit_code::kOk) << rig.err.str();

    EXPECT_EQ(rig.FileOf(".txt"), first) << "the first is not overwritten";
    for (const char* name : {"001234-56789A-20240517-143205-2", "001234-56789A-20240517-143205-3"}) {
        for (const char* ending : {".txt", ".json"})
            EXPECT_NE(TempFolder::ReadFile(rig.folder.PathOf(std::string(name) + ending)),
                      "<unreadable>")
                << name << ending;
    }
    EXPECT_NE(rig.out.str().find("143205-3.json"), std::string::npos) << rig.out.str();
}

TEST(ReportCommand, NoUnitAnsweringWritesNothingAndSaysSo) {
    ReportRig rig;
    rig.setup.settings.rtuBaud = 9600;  // the unit runs at 57600 and hears nothing
    EXPECT_EQ(rig.Run(), exit_code::kFailed);
    EXPECT_EQ(rig.err.str(), "No unit answered on /dev/ttySIM0 at 9600 baud.\n");
    EXPECT_EQ(rig.FileOf(".txt"), "<unreadable>");
}

TEST(ReportCommand, APortThatCannotOpenIsNamed) {
    ReportRig rig;
    rig.setup.settings.rtuPort = "/dev/ttyNONE";
    EXPECT_EQ(rig.Run(), exit_code::kPortNotFound);
    // With 0 as the start position, rfind can match only at the very beginning, so this checks how
    // the message starts and leaves the system's wording after it open.
    EXPECT_EQ(rig.err.str().rfind("Port /dev/ttyNONE: ", 0), 0u) << rig.err.str();
}

// A script that ran --report is told why the port would not open, by the
// exit status, and the technician by the port's own words.
TEST(ReportCommand, APortThatWouldNotOpenGivesItsCauseAsTheExitStatus) {
    class RefusingPort final : public ForwardingPort {
    public:
        RefusingPort(SerialPort& port, PortFailure cause) : ForwardingPort(port), cause_(cause) {}
        // Fails before any request is sent. The text is the same for each cause, so the exit
        // status can only come from the cause carried in the exception.
        void Open() override { throw PortError("Cannot open serial port: the cause", cause_); }

    private:
        PortFailure cause_;
    };
    const struct {
        PortFailure cause;
        int exitCode;
    } cases[] = {
        {PortFailure::NotFound, exit_code::kPortNotFound},
        {PortFailure::Busy, exit_code::kPortBusy},
        {PortFailure::NoRight, exit_code::kPortNoRight},
        {PortFailure::Other, exit_code::kFailed},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so that the error text starts empty and no file of an earlier
        // case is in the folder.
        ReportRig rig;
        RefusingPort port(rig.port, c.cause);
        EXPECT_EQ(MakeReport(port, rig.clock, rig.setup, rig.out, rig.err), c.exitCode);
        EXPECT_EQ(rig.err.str(), "Port /dev/ttySIM0: Cannot open serial port: the cause\n");
        EXPECT_EQ(rig.FileOf(".txt"), "<unreadable>");
    }
}

// The unit does reply here, at the right rate, yet the outcome is the same as for silence: the
// same message and exit status.
TEST(ReportCommand, ExceptionRepliesAreNoAnswer) {
    ReportRig rig;
    rig.slave.Faults().exception = 1;
    EXPECT_EQ(rig.Run(), exit_code::kFailed);
    EXPECT_EQ(rig.err.str(), "No unit answered on /dev/ttySIM0 at 57600 baud.\n");
}

// Replies cut short now and then (seeded, so the same requests each run):
// the report is written with what came whole, and the exit code says it is not all.
TEST(ReportCommand, AnIncompleteReportIsWrittenAndTheExitCodeSaysSo) {
    ReportRig rig;
    rig.slave.Faults().shortReply = 0.5;
    EXPECT_EQ(rig.Run(), exit_code::kIncomplete);
    EXPECT_EQ(rig.err.str().rfind("Not read, and so missing from the report: ", 0), 0u)
        << rig.err.str();
    // The file is found under its usual name, so the serial number was read although other values
    // were not.
    const std::string text = rig.FileOf(".txt");
    // The word has to stand at offset 21, near the top of the text, where a reader meets it before
    // any of the values.
    EXPECT_EQ(text.find("INCOMPLETE"), 21u) << text;
}

}  // namespace
