// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSerialPort>
#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "modbus/port_driver.h"
#include "modbus/serial_port.h"
#include "platform/port_exists.h"

// The tool's one serial port, over Qt SerialPort. Every operation works without a running event
// loop: waiting bytes are pulled from the driver when asked for, and writes are handed to the
// driver before Write returns. As created: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control; DTR and RTS are held inactive once the port is open, unless the line settings raise
// them. Every open sets the control lines as the line settings say, and, where the adapter has a
// latency timer above 1 ms, asks its driver for low latency before anything is sent; the driver
// is reached through a PortDriver, the machine's own unless another is given.
//
// A port whose device goes away (adapter pulled, pseudo-terminal hung up) fails: the next
// InputCount, ReadByte or Write throws PortError with the system's reason, and the port is closed
// by then. If the failure shows up while an event loop runs, the port is closed at once, so Qt
// does not spin on the dead device, and the error waits for the next of those calls.
class ComPort final : public SerialPort {
public:
    explicit ComPort(PortDriver& driver = TheSystemPortDriver());
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    std::string Port() const override { return name_; }
    // On an open port, a new name closes it and opens the new one.
    void SetPort(const std::string& name) override;
    BaudRate GetBaudRate() const override { return rate_; }
    void SetBaudRate(BaudRate rate) override;
    LineSettings GetLineSettings() const override { return line_; }
    void SetLineSettings(const LineSettings& settings) override;

    // Opening an open port does nothing. A failure not yet told (the port
    // closed under an event loop) is thrown instead, once; the next Open opens.
    void Open() override;
    void Close() override;
    bool Connected() const override;

    int InputCount() override;
    // Sleeps in the system until the device has input, the time is up or the
    // device fails (then the next call throws, as above); input already in the
    // driver ends it before any sleep. Bytes on their way
    // come no faster than the line carries them, so the port first sleeps until
    // all but the last two of bytesToCome could be in, and a reply is taken in a
    // few reads rather than one wake for each byte; a sleep that ends a little
    // late still finds the last byte to come and waits for it in the driver.
    // That sleep takes at most half of maxMs, so bytes it let gather are seen
    // well before the caller's time is up; a device that fails during it is
    // noticed when it ends.
    int WaitForInput(Clock& clock, uint32_t maxMs, int bytesToCome) override;
    uint8_t ReadByte() override;
    void Write(const uint8_t* data, int count) override;

    // Takes effect at the next open.
    void SetLowLatencyWanted(bool wanted) override { lowLatencyWanted_ = wanted; }
    PortFacts Facts() const override;

    // Hands the port to the thread that is to use it from now on; called on
    // the thread that holds it, with the port closed.
    void MoveToThread(QThread* thread) { serial_.moveToThread(thread); }

private:
    void ApplyLineSettings();
    void ApplyControlLines();
    void SetUpLowLatency();
    // Makes the port's state what Facts() tells from now on.
    void PublishFacts();
    void PullWaitingInput();
    int Waiting() const;
    void TakeBlock();
    void ForgetTimeout();
#ifdef Q_OS_UNIX
    void WriteToDriver(const uint8_t* data, int count);
    // Closes the port and throws its failure with the reason.
    [[noreturn]] void FailNow(const std::string& reason);
#else
    void WriteThroughQt(const uint8_t* data, int count);
#endif
    void OnSerialError(QSerialPort::SerialPortError error);
    void RequireUsable();
    [[noreturn]] void ThrowSettingError(const std::string& what);

    PortDriver& driver_;
    std::string name_;
    BaudRate rate_ = BaudRate::br9600;
    LineSettings line_;
    bool lowLatencyWanted_ = true;
    // The adapter as the last open found it, and what the open did with it.
    AdapterFacts adapter_;
    std::optional<int> latencyTimerAtOpenMs_;
    LowLatency lowLatency_ = LowLatency::NoTimer;
    std::string lowLatencyRefusal_;
    bool modemLinesSet_ = false;
    mutable std::mutex factsMutex_;
    PortFacts facts_;                     // guarded by factsMutex_
    std::optional<std::string> failure_;  // a failure not yet reported to the caller
    // Bytes taken from Qt's buffer a block at a time and handed out one by one, ahead of what
    // Qt's buffer still holds: a read from Qt costs far more than one byte is worth.
    std::array<char, 256> taken_{};
    int takenPos_ = 0;
    int takenEnd_ = 0;
    // Last, so it goes first: none of its signals can reach the members above half destroyed.
    QSerialPort serial_;
};
