// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>

#include "comms/port_setup.h"
#include "widgets/settings_file.h"

namespace {

constexpr uint16_t kMinPollInterval = 75;

uint16_t Low16(int32_t value) {
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

// The low 16 bits of the setting, never below the shortest interval.
uint16_t PollIntervalFrom(int32_t interval) {
    return std::max(Low16(interval), kMinPollInterval);
}

// The first character of the setting, a to z made upper case; an accented or
// any other character stays as it is.
char16_t TempUnitFrom(const std::string& temp, char16_t defaultUnit) {
    const QString text = QString::fromUtf8(temp);
    // An empty value leaves no letter to take; the default Fahrenheit applies.
    if (text.isEmpty()) return defaultUnit;
    const char16_t first = text.front().unicode();
    return first >= u'a' && first <= u'z' ? static_cast<char16_t>(first - u'a' + u'A') : first;
}

// A relative path is taken from the settings file's folder, not from
// wherever the tool was started; a folder keeps its closing separator.
std::string CaptureTargetFrom(const std::string& target, const std::string& iniPath) {
    if (target.empty()) return target;
    const QString path = QString::fromLocal8Bit(target);
    if (QDir::isAbsolutePath(path)) return target;
    const QString folder = QFileInfo(QString::fromLocal8Bit(iniPath)).absolutePath();
    return (folder + QLatin1Char('/') + path).toLocal8Bit().toStdString();
}

}  // namespace

StartupSettings ReadStartupSettings(const std::string& iniPath) {
    const SettingsSnapshot ini(iniPath);  // a big file is read once, not once a key
    StartupSettings settings;
    settings.rtuPort = ini.IniReadString("COMMS", "RTUPORT", settings.rtuPort);
    settings.rtuBaud = ini.IniReadInteger("COMMS", "RTUBAUD", settings.rtuBaud);
    settings.pollInterval =
        PollIntervalFrom(ini.IniReadInteger("COMMS", "INTERVAL", settings.pollInterval));
    settings.line.dtr = LineLevelFromSetting(ini.IniReadString("COMMS", "DTR", ""));
    settings.line.rts = LineLevelFromSetting(ini.IniReadString("COMMS", "RTS", ""));
    settings.lowLatency = ini.IniReadString("COMMS", "LOWLATENCY", "ON") != "OFF";
    settings.replyTimeoutMs = ReplyTimeoutFromSetting(
        ini.IniReadInteger("COMMS", kReplyTimeoutKey, settings.replyTimeoutMs));
    settings.writeUnlockCode =
        Low16(ini.IniReadInteger("COMMS", "UNLOCKCODE", settings.writeUnlockCode));
    settings.tempUnit = TempUnitFrom(ini.IniReadString("SETTINGS", "TEMP", "F"), settings.tempUnit);

    // Option values are compared exactly: "enabled" or "Locked" count as
    // any other text.
    settings.outputCycleShown =
        ini.IniReadString("OPTIONS", "OUTPUT_CYCLE", "DISABLED") == "ENABLED";
    const auto locked = [&ini](const char* key) {
        return ini.IniReadString("OPTIONS", key, "") == "LOCKED";
    };
    settings.locks.Set(FileLock::PressureSource, locked("PRESSURE_SOURCE"));
    settings.locks.Set(FileLock::PressureSlave, locked("PRESSURE_SLAVE"));
    settings.locks.Set(
        FileLock::PressureCorrection,
        ini.IniReadString("OPTIONS", "PRESSURE_CORRECTION", "REDIRECT") != "REDIRECT");
    settings.locks.Set(FileLock::PressureRange, locked("PRESSURE_RANGE"));
    settings.captureTarget =
        CaptureTargetFrom(ini.IniReadString("TRAFFIC", "CAPTURE", ""), iniPath);
    return settings;
}
