// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/port_setup.h"

#include <algorithm>

#include "widgets/settings_file.h"

namespace {

// Carries the port's setup between the live port and link, the choice a dialog edits and the COMMS
// section of the settings file. RunPortSetup stores what the port and link hold once the dialog
// has closed, not a choice handed back, so the changes must have been applied by then.
constexpr const char* kActive = "ACTIVE";
constexpr const char* kInactive = "INACTIVE";

}  // namespace

LineLevel LineLevelFromSetting(const std::string& text) {
    return text == kActive ? LineLevel::Active : LineLevel::Inactive;
}

std::string LineLevelSetting(LineLevel level) {
    return level == LineLevel::Active ? kActive : kInactive;
}

// Out-of-range values move to the nearer end instead of being refused: 5 becomes 10, 60000 becomes
// 10000, and 0 or a negative number becomes 10.
int ReplyTimeoutFromSetting(int32_t ms) {
    return std::clamp<int32_t>(ms, ModbusLink::MinReplyTimeoutMs, ModbusLink::MaxReplyTimeoutMs);
}

PortSetupChoice CurrentPortSetup(const SerialPort& port, const ModbusLink& link) {
    return {port.Port(), port.GetBaudRate(), port.GetLineSettings(), link.ReplyTimeoutMs()};
}

void ApplyPortSetup(SerialPort& port, ModbusLink& link, const PortSetupChoice& choice) {
    port.SetPort(choice.port);
    port.SetBaudRate(choice.baudRate);
    port.SetLineSettings(choice.line);
    link.SetReplyTimeoutMs(choice.replyTimeoutMs);
}

bool RunPortSetup(SerialPort& port, const ModbusLink& link, const SettingsFile& settings,
                  const std::function<void(SerialPort&)>& showDialog, const std::string& keptName) {
    showDialog(port);
    if (port.Port().empty()) return false;
    // Name, rate and control lines are kept; the other line settings last until the tool ends.
    settings.IniWriteString("COMMS", "RTUPORT", keptName.empty() ? port.Port() : keptName);
    settings.IniWriteString("COMMS", "RTUBAUD", BaudRateToStr(port.GetBaudRate()));
    settings.IniWriteString("COMMS", "DTR", LineLevelSetting(port.GetLineSettings().dtr));
    settings.IniWriteString("COMMS", "RTS", LineLevelSetting(port.GetLineSettings().rts));
    // showDialog is handed only the port, so a new reply time-out has to reach the link through
    // the callback's own access to it. Reading it here, after the dialog, picks that up.
    settings.IniWriteString("COMMS", kReplyTimeoutKey, std::to_string(link.ReplyTimeoutMs()));
    return true;
}
