// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/bundle_command.h"

#include <QFileInfo>
#include <stdexcept>
#include <vector>

#include "app/command_checks.h"
#include "app/command_line.h"
#include "app/exe_paths.h"
#include "app/file_version.h"
#include "app/link_kept_ready.h"
#include "comms/link_summary.h"
#include "comms/link_tally.h"
#include "modbus/com_port.h"
#include "session/unit_report_read.h"
#include "takehome/support_bundle_menu.h"
#include "traffic/capture_recorder.h"
#include "widgets/unused_name.h"

namespace {

// Every frame of the command's read, kept for its capture.
class FrameList final : public LinkObserver {
public:
    // Keeps frames in the order they arrive; MakeBundle hands the whole list to CaptureText once
    // the read is over.
    void FrameSeen(const LinkFrame& frame) override { frames.push_back(frame); }
    std::vector<LinkFrame> frames;
};

// Settles the file name after the read, since a name made for a folder can carry the serial number
// just read. A `target` that is no folder is returned unchanged.
std::string BundlePath(const std::string& target, const UnitReport& report, bool named) {
    // A trailing slash counts as a folder even when nothing exists there yet; without one, the
    // folder has to exist.
    const bool folder = (!target.empty() && target.back() == '/') ||
                        QFileInfo(QString::fromLocal8Bit(target)).isDir();
    if (!folder) return target;
    // The serial is dropped from a copy, so the caller's report still has it when the exit code is
    // worked out.
    UnitReport naming = report;
    if (!named) naming.serialNumber.reset();
    const std::string base =
        target + (target.back() == '/' ? "" : "/") + DefaultReportName(naming) + "-support";
    return UnusedBase(base, {".zip"}) + ".zip";
}

// The order decides: a failed port or a silent unit gives 3 before the report is looked at, and a
// changed unit gives 4 whether or not values are missing.
int ExitCodeOf(UnitRead read, const UnitReport& report, bool portFailed) {
    if (portFailed || read == UnitRead::NoUnitAnswered) return exit_code::kIncomplete;
    if (read == UnitRead::UnitChanged) return exit_code::kUnitChanged;
    return MissingFromReport(report).empty() ? exit_code::kOk : exit_code::kIncomplete;
}

}  // namespace

int MakeBundle(SerialPort& port, Clock& clock, const BundleSetup& setup, std::ostream& out,
               std::ostream& err) {
    UnitReport report;
    report.takenAt = setup.takenAt;
    report.toolVersion = setup.toolVersion;
    report.port = setup.settings.rtuPort;
    BundleReadme readme;
    readme.takenAt = setup.takenAt;
    std::vector<BundleFile> files;

    // Declared outside the try block, so the frames and the tally outlive the link that feeds them
    // and are still there after a port failure.
    FrameList frames;
    LinkTally tally;
    LinkObserverList observers{&frames, &tally};
    // Ties the present tick count to takenAt, so it has to be made before the read for the
    // capture's times to count from there.
    const TickWallClock wallClock(clock.TickCount(), setup.takenAt);
    UnitRead read = UnitRead::NoUnitAnswered;
    std::string portFailure;
    port.SetPort(setup.settings.rtuPort);
    port.SetBaudRate(BaudRateFromNumber(setup.settings.rtuBaud));
    port.SetLineSettings(setup.settings.line);
    port.SetLowLatencyWanted(setup.settings.lowLatency);
    // Read back from the port, so the report, the README and the capture header name the rate the
    // port holds, not the number in the settings.
    report.baud = readme.baud = BaudRateValue(port.GetBaudRate());
    try {
        port.Open();
        ModbusLink link(port, clock);
        link.SetObserver(&observers);
        LinkKeptReady ready(link);
        read = ReadUnitForReport(ready, setup.settings.tempUnit, report);
    } catch (const PortError& e) {
        // An error in Open or in the middle of the read ends up here. `read` then keeps
        // NoUnitAnswered, and the text in portFailure marks the failure for the steps below.
        portFailure = e.what();
        readme.notes.push_back("The port " + report.port +
                               " failed, so the bundle holds no unit report: " + portFailure);
    }
    // After a port failure a half-filled report stays out of the bundle, while the capture and the
    // other files still go in.
    if (portFailure.empty()) AddReportToBundle(report, read, files, readme);

    // Taken once, before Close, and shared by the capture header, adapter.txt and link.txt.
    const PortFacts facts = port.Facts();
    files.push_back(
        {"capture.jsonl", "the capture of the line while the unit was read (JSON Lines)",
         QByteArray::fromStdString(CaptureText(
             CaptureHeaderFor(facts, report.port, report.baud, setup.toolVersion, setup.takenAt),
             frames.frames, wallClock))});
    readme.hasCapture = true;
    BundleSessionFiles session;
    AddSettingsToBundle(setup.iniPath, session);
    for (BundleFile& file : session.files) files.push_back(std::move(file));
    for (std::string& note : session.notes) readme.notes.push_back(std::move(note));
    files.push_back({"adapter.txt", "the port and the adapter behind it, as the system lists them",
                     QByteArray::fromStdString(AdapterFactsText(facts, PresentPorts()))});
    files.push_back({"link.txt", "View > Link's summary of the read: timing, damage, likely causes",
                     QByteArray::fromStdString(
                         LinkSummaryText(DescribeLink(facts, tally.Take(clock.TickCount()))))});
    files.push_back(VersionsBundleFile(setup.toolVersion));
    port.Close();

    // readme.serial is still empty when AddReportToBundle was skipped, and the file name then goes
    // without a serial.
    const std::string path = BundlePath(setup.bundleFile, report, !readme.serial.empty());
    try {
        WriteSupportBundle(path, readme, files);
    } catch (const std::runtime_error& e) {
        err << e.what() << "\n";
        return exit_code::kFailed;
    }
    // The path goes to `out` and the notes to `err`, so a script can read the result apart from
    // the remarks.
    out << "Support bundle written to " << path << "\n";
    for (const std::string& note : readme.notes) err << note << "\n";
    return ExitCodeOf(read, report, !portFailure.empty());
}

int RunBundleCommand(const std::string& bundleFile, const std::string& exePath, std::ostream& out,
                     std::ostream& err) {
    // Comes before the settings are read and the port is set up, so a refused command leaves the
    // line alone.
    if (const auto refused = RefusedCommand(bundleFile, "support bundle", exePath, err))
        return *refused;
    const ExePaths paths = DeriveExePaths(exePath);
    ComPort port;
    SystemClock clock;
    // The values follow the member order of BundleSetup; a member added there in between shifts
    // them.
    const BundleSetup setup{bundleFile, paths.IniPath, ReadStartupSettings(paths.IniPath),
                            FileVersionText(), QDateTime::currentDateTime()};
    return MakeBundle(port, clock, setup, out, err);
}
