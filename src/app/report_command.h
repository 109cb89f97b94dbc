// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <ostream>
#include <string>

#include "app/startup_settings.h"
#include "modbus/serial_port.h"
#include "platform/clock.h"
#include "takehome/report_files.h"
#include "unit/unit_report.h"

// The unit report written without a window, for the scripts of a service
// desk: `vantrel-tool --report FILE`.

struct ReportSetup {
    std::string reportFile;
    StartupSettings settings;  // port, rate and temperature unit as the tool reads them
    std::string toolVersion;
    QDateTime takenAt;
};

// Opens the port of the settings, reads the unit once and writes its report.
// Says what it did on `out` and what went wrong on `err`; returns the exit
// code (command_line.h).
int MakeReport(SerialPort& port, Clock& clock, const ReportSetup& setup, std::ostream& out,
               std::ostream& err);

// The whole command, as main runs it: the settings file beside the
// executable, the real port and clock, one running copy only.
int RunReportCommand(const std::string& reportFile, const std::string& exePath, std::ostream& out,
                     std::ostream& err);
