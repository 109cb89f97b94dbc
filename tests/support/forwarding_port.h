// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "modbus/serial_port.h"

// Passes every operation to another serial port. A test port that watches or
// disturbs a port derives from it and overrides only what it looks at.
class ForwardingPort : public SerialPort {
public:
    // Keeps a reference and owns nothing, so the inner port must outlive this object. Neither
    // construction nor destruction opens or closes it.
    explicit ForwardingPort(SerialPort& inner) : inner_(inner) {}

    std::string Port() const override { return inner_.Port(); }
    void SetPort(const std::string& name) override { inner_.SetPort(name); }
    BaudRate GetBaudRate() const override { return inner_.GetBaudRate(); }
    void SetBaudRate(BaudRate rate) override { inner_.SetBaudRate(rate); }
    LineSettings GetLineSettings() const override { return inner_.GetLineSettings(); }
    void SetLineSettings(const LineSettings& settings) override {
        inner_.SetLineSettings(settings);
    }

    void Open() override { inner_.Open(); }
    void Close() override { inner_.Close(); }
    // No state is kept here, so this is also right when the inner port was opened or closed
    // directly.
    bool Connected() const override { return inner_.Connected(); }

    int InputCount() override { return inner_.InputCount(); }
    int WaitForInput(Clock& clock, uint32_t maxMs, int bytesToCome) override {
        // The wait runs wholly inside the inner port: if it calls its own InputCount or ReadByte,
        // overrides in a class derived from this one are bypassed.
        return inner_.WaitForInput(clock, maxMs, bytesToCome);
    }
    // An override has to call this version to take the byte from the inner port, as CountingPort
    // does.
    uint8_t ReadByte() override { return inner_.ReadByte(); }
    void Write(const uint8_t* data, int count) override { inner_.Write(data, count); }
    void SetLowLatencyWanted(bool wanted) override { inner_.SetLowLatencyWanted(wanted); }
    PortFacts Facts() const override { return inner_.Facts(); }

private:
    SerialPort& inner_;
};
