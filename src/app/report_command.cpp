// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/report_command.h"

#include <stdexcept>

#include "app/command_checks.h"
#include "app/command_line.h"
#include "app/exe_paths.h"
#include "app/file_version.h"
#include "app/link_kept_ready.h"
#include "modbus/com_port.h"
#include "modbus/link.h"
#include "modbus/present_ports.h"
#include "session/unit_report_read.h"

namespace {

// A port that would not open tells a script why, so it can say what to do.
int ExitCodeOf(const PortError& error) {
    // Without a default label, PortFailure::Other and a value with no case of its own both fall
    // through to the general failure code after the switch.
    switch (error.Cause()) {
        case PortFailure::NotFound: return exit_code::kPortNotFound;
        case PortFailure::Busy: return exit_code::kPortBusy;
        case PortFailure::NoRight: return exit_code::kPortNoRight;
        case PortFailure::Other: break;
    }
    return exit_code::kFailed;
}

// The separator goes in front of a name only once text holds something, so "a" and "b" give "a,
// b", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

int MakeReport(SerialPort& port, Clock& clock, const ReportSetup& setup, std::ostream& out,
               std::ostream& err) {
    UnitReport report;
    // These fields are filled before the try block because the PortError handler names report.port
    // even when SetPort or Open throws.
    report.takenAt = setup.takenAt;
    report.toolVersion = setup.toolVersion;
    report.port = setup.settings.rtuPort;
    try {
        port.SetPort(setup.settings.rtuPort);
        port.SetBaudRate(BaudRateFromNumber(setup.settings.rtuBaud));
        // Read back from the port instead of copied from the settings, so the report and the
        // message below state the rate the port holds.
        report.baud = BaudRateValue(port.GetBaudRate());
        port.Open();
        report.adapter = AdapterLineOf(report.port);
        ModbusLink link(port, clock);
        // Built on link and declared after it, so it is destroyed first. Both end with the try
        // block, before files are written.
        LinkKeptReady ready(link);
        const UnitRead read = ReadUnitForReport(ready, setup.settings.tempUnit, report);
        // This return and the next leave before WriteReportFiles, so neither a silent port nor a
        // change of unit produces a report.
        if (read == UnitRead::NoUnitAnswered) {
            err << "No unit answered on " << report.port << " at " << report.baud << " baud.\n";
            return exit_code::kFailed;
        }
        if (read == UnitRead::UnitChanged) {
            err << UnitChangedText(report) << ".\n";
            return exit_code::kUnitChanged;
        }
    } catch (const PortError& e) {
        err << "Port " << report.port << ": " << e.what() << "\n";
        return ExitCodeOf(e);
    }

    // The default name is made from the report, so this has to follow the read.
    const ReportFiles files = ReportFilesFor(setup.reportFile, DefaultReportName(report));
    try {
        WriteReportFiles(report, files);
    } catch (const std::runtime_error& e) {
        err << e.what() << "\n";
        return exit_code::kFailed;
    }
    out << "Report of unit " << report.serialNumber.value_or("(serial number not read)")
        << " written to " << files.text << " and " << files.json << "\n";
    // A report with gaps is still written and announced; the separate exit code lets a script tell
    // it from a full one.
    const std::vector<std::string> missing = MissingFromReport(report);
    if (missing.empty()) return exit_code::kOk;
    err << "Not read, and so missing from the report: " << Joined(missing) << ".\n";
    return exit_code::kIncomplete;
}

int RunReportCommand(const std::string& reportFile, const std::string& exePath, std::ostream& out,
                     std::ostream& err) {
    // A refusal ends the command with its own exit code before the settings are read or the port
    // object exists.
    if (const auto refused = RefusedCommand(reportFile, "report", exePath, err)) return *refused;
    const ExePaths paths = DeriveExePaths(exePath);
    ComPort port;
    SystemClock clock;
    // Filled by position, so the values must keep the order of ReportSetup's fields.
    const ReportSetup setup{reportFile, ReadStartupSettings(paths.IniPath), FileVersionText(),
                            QDateTime::currentDateTime()};
    return MakeReport(port, clock, setup, out, err);
}
