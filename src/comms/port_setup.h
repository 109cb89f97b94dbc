// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "modbus/baud_rate.h"
#include "modbus/link.h"
#include "modbus/serial_port.h"

class SettingsFile;

// Everything the port setup dialog lets the operator choose.
struct PortSetupChoice {
    std::string port;
    BaudRate baudRate = BaudRate::br9600;
    LineSettings line;
    // The link's wait for a reply's first byte.
    int replyTimeoutMs = ModbusLink::DefaultReplyTimeoutMs;

    friend bool operator==(const PortSetupChoice&, const PortSetupChoice&) = default;
};

// COMMS/DTR and COMMS/RTS: exactly "ACTIVE" raises the line, any other text
// leaves it inactive (option values are compared exactly); Setup writes
// "ACTIVE" or "INACTIVE".
LineLevel LineLevelFromSetting(const std::string& text);
std::string LineLevelSetting(LineLevel level);

// COMMS/REPLYTIMEOUT: the wait for a reply's first byte in milliseconds, brought
// into the link's range (10 ms .. 10 s). Setup writes it.
inline constexpr const char* kReplyTimeoutKey = "REPLYTIMEOUT";
int ReplyTimeoutFromSetting(int32_t ms);

// The port's and the link's settings in force, to fill the dialog with.
PortSetupChoice CurrentPortSetup(const SerialPort& port, const ModbusLink& link);
// Gives the port every choice: name, rate, then the other line settings, and
// the link its reply time-out. On an open port each takes effect at once, so
// each may throw PortError; the choices after the one that failed are not
// applied.
void ApplyPortSetup(SerialPort& port, ModbusLink& link, const PortSetupChoice& choice);

// The Comms menu's Setup. showDialog shows the port setup dialog for the port
// and returns when it is closed: OK has applied the choices to the port,
// Cancel has changed nothing. Then, whichever closed it, a port with a name
// has its name, rate and control lines stored under COMMS/RTUPORT,
// COMMS/RTUBAUD, COMMS/DTR and COMMS/RTS, the link's reply time-out under
// COMMS/REPLYTIMEOUT, and the result is true: the poll timer is to be
// started. A port without a name stores nothing and gives false. An error of
// the dialog or of the settings file passes on to the caller. `keptName`,
// when given, is stored in place of the port's name: after Cancel, while the
// link follows its adapter under a name of this run only, the name the
// operator chose stays.
bool RunPortSetup(SerialPort& port, const ModbusLink& link, const SettingsFile& settings,
                  const std::function<void(SerialPort&)>& showDialog,
                  const std::string& keptName = {});
