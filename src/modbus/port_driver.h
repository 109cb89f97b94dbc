// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "platform/serial_adapter.h"

class QSerialPort;

enum class ModemLine { Dtr, Rts };

// What ComPort asks of the system beyond bytes and line settings: the adapter's
// facts, low latency on its open descriptor, the modem lines. Tests stand in
// for an adapter through it, since a pseudo-terminal has neither a latency
// timer nor modem lines.
class PortDriver {
public:
    virtual ~PortDriver() = default;
    virtual AdapterFacts Adapter(const std::string& devicePath) = 0;
    virtual std::optional<int> LatencyTimer(const std::string& device) = 0;
    // Empty when the flag is set, else the system's reason.
    virtual std::string SetLowLatency(QSerialPort& serial) = 0;
    // False when the device has no such line.
    virtual bool SetModemLine(QSerialPort& serial, ModemLine line, bool active) = 0;
};

// The machine's own: its device tree and its serial driver.
class SystemPortDriver final : public PortDriver {
public:
    AdapterFacts Adapter(const std::string& devicePath) override;
    std::optional<int> LatencyTimer(const std::string& device) override;
    std::string SetLowLatency(QSerialPort& serial) override;
    bool SetModemLine(QSerialPort& serial, ModemLine line, bool active) override;
};

// The one every ComPort uses unless given another.
PortDriver& TheSystemPortDriver();
