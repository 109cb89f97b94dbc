// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "modbus/link.h"
#include "modbus/serial_port.h"
#include "unit/register_map.h"
#include "unit/settings_catalogue.h"

// Everything the tool takes from its settings file at start-up, with the
// defaults that apply when the file, a section or a key is missing.
struct StartupSettings {
    std::string rtuPort = "COM1";
    int32_t rtuBaud = 57600;
    uint16_t pollInterval = 75;  // milliseconds, never below 75
    // The port's line as it starts: the control lines from the file (inactive
    // unless it says ACTIVE), the rest as created.
    LineSettings line;
    // Low latency where the adapter has a latency timer, unless LOWLATENCY is exactly OFF.
    bool lowLatency = true;
    // How long a request waits for the first byte of its reply, in milliseconds
    // (REPLYTIMEOUT), brought into 10 ms .. 10 s.
    int replyTimeoutMs = ModbusLink::DefaultReplyTimeoutMs;
    // Written to register 1000 before every configuration write; the low 16
    // bits of UNLOCKCODE. The tool never writes that key.
    uint16_t writeUnlockCode = reg::kDefaultWriteUnlockCode;
    char16_t tempUnit = u'F';       // "F" selects Fahrenheit
    bool outputCycleShown = false;  // OUTPUT_CYCLE is exactly "ENABLED"
    // The option locks of the pressure-compensation settings.
    SettingLocks locks;
    // CAPTURE under [TRAFFIC]: where the capture of the line from start-up
    // goes, a file or a folder, a relative path taken from the settings
    // file's folder; empty: no capture from start-up.
    std::string captureTarget;

    friend bool operator==(const StartupSettings&, const StartupSettings&) = default;
};

StartupSettings ReadStartupSettings(const std::string& iniPath);
