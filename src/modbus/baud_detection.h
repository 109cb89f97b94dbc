#pragma once

#include <functional>
#include <optional>
#include <string>

#include "modbus/baud_rate.h"

class ModbusLink;
class SerialPort;
class SettingsFile;

// Attempts the detection makes before it gives up: every rate of the chain
// once, and the first one again.
inline constexpr int kDetectionAttempts = 8;
// The register the detection reads; its value is not used, the read only
// probes whether the unit answers.
inline constexpr uint16_t kDetectionProbeRegister = 1098;

// The rate tried after a rate that got no reply:
// 2400 -> 4800 -> 9600 -> 19200 -> 38400 -> 57600 -> 115200 -> 2400, and any
// other number -> 57600.
int NextDetectionRate(int failedRate);

// Finds the rate at which the unit answers (the Comms menu's AutoBaud, also
// run by Apply). Starts at COMMS/RTUBAUD (default "57600") and makes at most
// kDetectionAttempts attempts, each: close the port, set the rate, open it,
// mark the link good, read register 1098 once. A reply of any kind, a damaged
// one included, means the unit is there.
//
// Found: RTUBAUD holds the name of the port's rate and showRate gets the rate
// as decimal text (for CBbaud422). Found or not, pollPhase ends at 0 and the
// port stays open at the last rate tried. Returns the rate found.
//
// Errors pass on to the caller with the settings and pollPhase as they were:
// an RTUBAUD that is not a decimal number throws ConversionError before the
// port is touched; a port that cannot be opened throws PortError.
//
// Asked while a transaction of the link is waiting for bytes (a handler run
// from inside that wait), it does nothing and returns no rate: closing the
// port under a waiting transaction would ruin it, and a probe the link refused
// would leave CommsOk as this set it and look like an answer.
std::optional<BaudRate> AutoBaud(SerialPort& port, ModbusLink& link, const SettingsFile& settings,
                                 int& pollPhase,
                                 const std::function<void(const std::string& rateText)>& showRate);
