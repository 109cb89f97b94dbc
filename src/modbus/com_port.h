#pragma once

#include <QSerialPort>
#include <optional>
#include <string>

#include "modbus/serial_port.h"

// Where the system finds the serial port of that name. Linux: a name that starts with "/", "./"
// or "../" is a path used as given; any other name is a device under /dev/ ("ttyUSB0",
// "pts/3"), the rule Qt's own port list follows. Windows: the name itself ("COM1").
std::string PortDevicePath(const std::string& name);

// The tool's one serial port, over Qt SerialPort. Every operation works without a running event
// loop: waiting bytes are pulled from the driver when asked for, and writes are handed to the
// driver before Write returns. As created: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control; DTR and RTS are held inactive once the port is open.
//
// A port whose device goes away (adapter pulled, pseudo-terminal hung up) fails: the next
// InputCount, ReadByte or Write throws PortError with the system's reason, and the port is closed
// by then. If the failure shows up while an event loop runs, the port is closed at once, so Qt
// does not spin on the dead device, and the error waits for the next of those calls.
class ComPort final : public SerialPort {
public:
    ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    std::string Port() const override { return name_; }
    // On an open port, a new name closes it and opens the new one.
    void SetPort(const std::string& name) override;
    BaudRate GetBaudRate() const override { return rate_; }
    void SetBaudRate(BaudRate rate) override;
    LineSettings GetLineSettings() const override { return line_; }
    void SetLineSettings(const LineSettings& settings) override;

    // Opening an open port does nothing.
    void Open() override;
    void Close() override;
    bool Connected() const override;

    int InputCount() override;
    uint8_t ReadByte() override;
    void Write(const uint8_t* data, int count) override;

private:
    void ApplyLineSettings();
    void HoldControlLinesInactive();
    void PullWaitingInput();
    void OnSerialError(QSerialPort::SerialPortError error);
    void RequireUsable();
    [[noreturn]] void ThrowSettingError(const std::string& what);

    std::string name_;
    BaudRate rate_ = BaudRate::br9600;
    LineSettings line_;
    std::optional<std::string> failure_;  // a failure not yet reported to the caller
    // Last, so it goes first: none of its signals can reach the members above half destroyed.
    QSerialPort serial_;
};
