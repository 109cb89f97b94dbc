// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/port_driver.h"

#include <QSerialPort>

// Passes questions about an adapter to the platform helpers and switches modem lines through
// QSerialPort itself. The driver holds no state of its own, so one shared instance can serve every
// caller.
AdapterFacts SystemPortDriver::Adapter(const std::string& devicePath) {
    return ReadAdapterFacts(devicePath);
}

std::optional<int> SystemPortDriver::LatencyTimer(const std::string& device) {
    return ReadLatencyTimer(device);
}

std::string SystemPortDriver::SetLowLatency(QSerialPort& serial) {
#ifdef Q_OS_UNIX
    return SetLowLatencyFlag(static_cast<int>(serial.handle()));
#else
    (void)serial;
    // No Unix descriptor exists here, so -1 goes in its place.
    return SetLowLatencyFlag(-1);
#endif
}

bool SystemPortDriver::SetModemLine(QSerialPort& serial, ModemLine line, bool active) {
    const bool set = line == ModemLine::Dtr ? serial.setDataTerminalReady(active)
                                            : serial.setRequestToSend(active);
    serial.clearError();  // a refused line leaves an error behind that is no failure
    return set;
}

PortDriver& TheSystemPortDriver() {
    // Built on the first call; C++ makes that initialization thread-safe.
    static SystemPortDriver driver;
    return driver;
}
