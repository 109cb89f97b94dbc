// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "unit/info_snapshot.h"
#include "unit/settings_catalogue.h"
#include "unit/unit_state.h"

// What a technician takes away from a visit: which unit it was, every setting
// of the configuration tab as the unit held it, and the information tab at
// that moment. A value that could not be read is empty and the report says
// so; it is never silently partial.

struct UnitReport {
    QDateTime takenAt;
    std::string toolVersion;  // "1.0.0.0"
    std::string port;
    uint32_t baud = 0;  // the line speed the tool talked at
    // "FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A10K3XYZ": the
    // adapter behind the port; empty when the system names none.
    std::string adapter;

    std::optional<uint16_t> unitType;
    std::optional<std::string> serialNumber;  // "001234-56789A"
    std::optional<uint32_t> firmwareVersion;  // 10105, shown as 1v01r05
    std::optional<uint16_t> configCrc;
    UnitSettings settings;
    std::optional<InfoSnapshot> information;  // empty: the live values were not read

    friend bool operator==(const UnitReport&, const UnitReport&) = default;
};

// Names of everything the report should hold and does not: identity fields,
// settings that the unit type has, the information tab. Empty when complete.
std::vector<std::string> MissingFromReport(const UnitReport& report);

// The default file name without extension, "<serial>-<date>-<time>":
// "001234-56789A-20240517-143205"; "unknown-serial-..." without a serial number.
std::string DefaultReportName(const UnitReport& report);

// The human-readable report, UTF-8.
std::string ReportText(const UnitReport& report);
// The settings a report holds of a unit in this state: those its type has,
// each as the state holds it.
UnitSettings ReportedSettings(const UnitState& state);

// Its machine-readable twin.
QByteArray ReportJson(const UnitReport& report);

// A JSON report that cannot be taken back: not JSON, not a unit report, or a
// value of the wrong kind. The message names what is wrong.
class ReportFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a report written by ReportJson back; throws ReportFormatError.
UnitReport ReadReportJson(const QByteArray& json);
