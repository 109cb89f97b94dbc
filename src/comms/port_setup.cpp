// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/port_setup.h"

#include "widgets/settings_file.h"

namespace {

constexpr const char* kActive = "ACTIVE";
constexpr const char* kInactive = "INACTIVE";

}  // namespace

LineLevel LineLevelFromSetting(const std::string& text) {
    return text == kActive ? LineLevel::Active : LineLevel::Inactive;
}

std::string LineLevelSetting(LineLevel level) {
    return level == LineLevel::Active ? kActive : kInactive;
}

PortSetupChoice CurrentPortSetup(const SerialPort& port) {
    return {port.Port(), port.GetBaudRate(), port.GetLineSettings()};
}

void ApplyPortSetup(SerialPort& port, const PortSetupChoice& choice) {
    port.SetPort(choice.port);
    port.SetBaudRate(choice.baudRate);
    port.SetLineSettings(choice.line);
}

bool RunPortSetup(SerialPort& port, const SettingsFile& settings,
                  const std::function<void(SerialPort&)>& showDialog, const std::string& keptName) {
    showDialog(port);
    if (port.Port().empty()) return false;
    // Name, rate and control lines are kept; the other line settings last until the tool ends.
    settings.IniWriteString("COMMS", "RTUPORT", keptName.empty() ? port.Port() : keptName);
    settings.IniWriteString("COMMS", "RTUBAUD", BaudRateToStr(port.GetBaudRate()));
    settings.IniWriteString("COMMS", "DTR", LineLevelSetting(port.GetLineSettings().dtr));
    settings.IniWriteString("COMMS", "RTS", LineLevelSetting(port.GetLineSettings().rts));
    return true;
}
