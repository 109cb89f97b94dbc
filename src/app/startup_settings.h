#pragma once

#include <cstdint>
#include <string>

// Everything the tool takes from its settings file at start-up, with the
// defaults that apply when the file, a section or a key is missing.
struct StartupSettings {
    std::string rtuPort = "COM1";
    int32_t rtuBaud = 57600;
    uint16_t pollInterval = 75;     // milliseconds, never below 75
    char16_t tempUnit = u'F';       // "F" selects Fahrenheit
    bool outputCycleShown = false;  // OUTPUT_CYCLE is exactly "ENABLED"
    // The option locks of the pressure-compensation controls.
    bool pcorChanEnabled = true;
    bool pcorSlaveEnabled = true;
    bool pcorRegEnabled = true;
    bool pcorMa4Enabled = true;
    bool pcorMa20Enabled = true;
};

StartupSettings ReadStartupSettings(const std::string& iniPath);
