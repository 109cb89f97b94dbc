#pragma once

#include <string>
#include <vector>

#include "modbus/serial_port.h"

// Passes every operation to another serial port and records the ones that
// configure it: the rate in force at each successful Open, and every call
// that changes a setting.
class RecordingPort final : public SerialPort {
public:
    explicit RecordingPort(SerialPort& inner) : inner_(inner) {}

    std::vector<BaudRate> openedAt;  // the rate at each Open that succeeded
    int opens = 0;                   // calls of Open, failed ones included
    int closes = 0;
    int settingChanges = 0;  // SetPort, SetBaudRate, SetLineSettings

    std::string Port() const override { return inner_.Port(); }
    void SetPort(const std::string& name) override {
        ++settingChanges;
        inner_.SetPort(name);
    }
    BaudRate GetBaudRate() const override { return inner_.GetBaudRate(); }
    void SetBaudRate(BaudRate rate) override {
        ++settingChanges;
        inner_.SetBaudRate(rate);
    }
    LineSettings GetLineSettings() const override { return inner_.GetLineSettings(); }
    void SetLineSettings(const LineSettings& settings) override {
        ++settingChanges;
        inner_.SetLineSettings(settings);
    }

    void Open() override {
        ++opens;
        inner_.Open();
        openedAt.push_back(inner_.GetBaudRate());
    }
    void Close() override {
        ++closes;
        inner_.Close();
    }
    bool Connected() const override { return inner_.Connected(); }

    int InputCount() override { return inner_.InputCount(); }
    void WaitForInput(Clock& clock, uint32_t maxMs) override { inner_.WaitForInput(clock, maxMs); }
    uint8_t ReadByte() override { return inner_.ReadByte(); }
    void Write(const uint8_t* data, int count) override { inner_.Write(data, count); }

private:
    SerialPort& inner_;
};
