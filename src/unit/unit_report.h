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

// What a technician takes away from a visit: which unit it was, every setting
// of the configuration tab as the unit held it, and the information tab at
// that moment. A value that could not be read is empty and the report says
// so; it is never silently partial.

// The settings of the configuration tab as the unit holds them, each from a
// good reply or empty. Which exist depends on the unit type.
struct UnitSettings {
    std::optional<uint16_t> digInInvertMask;   // bit i-1: DigIn i inverted
    std::optional<uint16_t> digOutInvertMask;  // bit j-1: DigOut j inverted
    std::optional<uint16_t> fwdRevTimeout;     // hundredths of a second
    std::optional<uint16_t> slaveAddress;
    std::optional<uint16_t> debounceMs;  // units of type 10008 and later
    // Units of type 10007 and later:
    std::optional<uint16_t> baud422Code;  // 1 = 2400 .. 7 = 115200
    std::optional<uint16_t> pcorSource;   // 0 disabled, 1..8 the channel
    std::optional<uint16_t> pcorSlave;
    std::optional<uint16_t> pcorRegister;
    std::optional<float> pressureAt4mA;
    std::optional<float> pressureAt20mA;

    friend bool operator==(const UnitSettings&, const UnitSettings&) = default;
};

struct UnitReport {
    QDateTime takenAt;
    std::string toolVersion;  // "1.0.0.0"
    std::string port;
    uint32_t baud = 0;  // the line speed the tool talked at

    std::optional<uint16_t> unitType;
    std::optional<std::string> serialNumber;  // "001234-56789A"
    std::optional<uint32_t> firmwareVersion;  // 10105, shown as 1v01r05
    std::optional<uint16_t> configCrc;
    UnitSettings settings;
    std::optional<InfoSnapshot> information;  // empty: the live values were not read

    friend bool operator==(const UnitReport&, const UnitReport&) = default;
};

// Whether the unit type has a setting: it is known only once the type is.
bool HasExtendedSettings(std::optional<uint16_t> unitType);  // RS422/485, pressure compensation
bool HasDebounceSetting(std::optional<uint16_t> unitType);
// Which unit types have a setting: every type, those with RS422/485 and
// pressure compensation, those with debounce.
enum class SettingNeeds { Any, Extended, Debounce };
bool UnitTypeHas(SettingNeeds needs, std::optional<uint16_t> unitType);

// The RS422/485 rate of a code of register 1017, 0 for a code that names none.
uint32_t Baud422Rate(uint16_t code);

// Names of everything the report should hold and does not: identity fields,
// settings that the unit type has, the information tab. Empty when complete.
std::vector<std::string> MissingFromReport(const UnitReport& report);

// The default file name without extension, "<serial>-<date>-<time>":
// "001234-56789A-20240517-143205"; "unknown-serial-..." without a serial number.
std::string DefaultReportName(const UnitReport& report);

// The human-readable report, UTF-8.
std::string ReportText(const UnitReport& report);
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
