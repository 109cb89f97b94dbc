// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <ostream>
#include <string>

#include "app/startup_settings.h"
#include "modbus/serial_port.h"
#include "platform/clock.h"

// The support bundle written without a window, for the scripts of a service
// desk: `vantrel-tool --bundle FILE`. The unit is read once as for a report;
// the bundle holds that report, the capture of that read, the settings file
// with UNLOCKCODE masked, the adapter's facts, the link's summary of the read
// and the versions.

struct BundleSetup {
    std::string bundleFile;  // a file, or a folder for <serial>-<date>-<time>-support.zip
    std::string iniPath;
    StartupSettings settings;
    std::string toolVersion;
    QDateTime takenAt;
};

// Reads the unit on the port of the settings and writes the bundle; a port
// that cannot be opened or a unit that does not answer still gives a bundle,
// whose README.txt says so. Says what it did on `out` and what went wrong on
// `err`; returns the exit code: 0 written with a complete report, 3 written
// without one or with one that misses values, 4 written without a report as
// the unit changed during the read, 1 not written.
int MakeBundle(SerialPort& port, Clock& clock, const BundleSetup& setup, std::ostream& out,
               std::ostream& err);

// The whole command, as main runs it: the settings file beside the
// executable, the real port and clock, one running copy only.
int RunBundleCommand(const std::string& bundleFile, const std::string& exePath, std::ostream& out,
                     std::ostream& err);
