#pragma once

#include <functional>
#include <memory>
#include <string>

#include "modbus/serial_port.h"

// Passes every operation to the serial port it owns, and lets a unit that lives
// in the test's own thread answer whenever the link waits for input: `serve`
// runs at the start of each wait, after the request has gone out.
class ServedPort final : public SerialPort {
public:
    ServedPort(std::unique_ptr<SerialPort> inner, std::function<void()> serve)
        : owned_(std::move(inner)), inner_(*owned_), serve_(std::move(serve)) {}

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
    bool Connected() const override { return inner_.Connected(); }

    int InputCount() override { return inner_.InputCount(); }
    // The unit gets its turn, then the port waits at most 1 ms, so the unit
    // is served again soon if its answer has not come yet.
    void WaitForInput(Clock& clock, uint32_t maxMs) override {
        if (serve_) serve_();
        inner_.WaitForInput(clock, maxMs < 1 ? maxMs : 1);
    }
    uint8_t ReadByte() override { return inner_.ReadByte(); }
    void Write(const uint8_t* data, int count) override { inner_.Write(data, count); }

private:
    std::unique_ptr<SerialPort> owned_;
    SerialPort& inner_;
    std::function<void()> serve_;
};
