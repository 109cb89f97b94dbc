// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "modbus/baud_rate.h"
#include "platform/clock.h"
#include "platform/serial_adapter.h"

// Why a port would not open, where the system tells: scripts act on it (the
// report's exit status), the technician reads it in the message.
enum class PortFailure {
    Other,
    NotFound,  // no device by that name
    Busy,      // another program holds it
    NoRight,   // the user may not open it
};

// A failure of the serial port itself (it cannot be opened, the adapter was
// pulled). Carries the port's own message; reaches the standard error box.
class PortError : public std::runtime_error {
public:
    explicit PortError(const std::string& message, PortFailure cause = PortFailure::Other)
        : std::runtime_error(message), cause_(cause) {}
    PortFailure Cause() const { return cause_; }

private:
    PortFailure cause_;
};

// Line settings beyond port name and baud rate. The tool relies on the values
// as created: 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS
// inactive.
enum class DataBits { Five = 5, Six = 6, Seven = 7, Eight = 8 };
enum class StopBits { One, OnePointFive, Two };
enum class Parity { None, Odd, Even, Mark, Space };
enum class FlowControl { None, Hardware, Software };
// A modem control line's level. Some converters draw their power from DTR or
// RTS, and some USB-CDC devices send nothing until DTR is raised.
enum class LineLevel { Inactive, Active };

struct LineSettings {
    DataBits dataBits = DataBits::Eight;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    FlowControl flowControl = FlowControl::None;
    LineLevel dtr = LineLevel::Inactive;
    LineLevel rts = LineLevel::Inactive;  // under hardware flow control the driver owns RTS

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// How the port stands with its adapter's latency timer.
enum class LowLatency {
    NoTimer,    // the adapter has none, or the port is not open
    TurnedOff,  // the settings leave the timer as the adapter has it
    On,         // the timer runs at 1 ms: it did already, or the flag made it
    Refused,    // the driver refused the flag: the timer stays as it was
};

// What the port knows of itself and its adapter, for the view of the link.
struct PortFacts {
    bool open = false;
    std::string port;
    BaudRate rate = BaudRate::br9600;
    LineSettings line;
    AdapterFacts adapter;                     // its latency timer as read back after the open
    std::optional<int> latencyTimerAtOpenMs;  // as the adapter had it
    LowLatency lowLatency = LowLatency::NoTimer;
    std::string lowLatencyRefusal;  // the system's reason, with LowLatency::Refused
    bool modemLinesSet = false;     // the device took DTR and RTS at the last open
};

// The one serial port of the tool, as the link and the poll cycle use it.
// ComPort implements it over the real device; tests use an in-process one.
// Every operation may throw PortError.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual std::string Port() const = 0;
    virtual void SetPort(const std::string& name) = 0;
    virtual BaudRate GetBaudRate() const = 0;
    // Takes effect at once on an open port.
    virtual void SetBaudRate(BaudRate rate) = 0;
    virtual LineSettings GetLineSettings() const = 0;
    virtual void SetLineSettings(const LineSettings& settings) = 0;

    virtual void Open() = 0;             // throws PortError when it cannot
    virtual void Close() = 0;            // closing a closed port does nothing
    virtual bool Connected() const = 0;

    virtual int InputCount() = 0;        // bytes waiting, without an event loop
    // Returns once input may be waiting or maxMs have passed, whichever comes
    // first; it may also return early, so callers look again. A port that has
    // closed ends the wait. bytesToCome is how many bytes the caller knows are
    // on their way (1 when it knows of no more): a port that knows its line's
    // speed may let them gather before it looks, but never sleeps while bytes
    // wait. Returns the bytes it knows to be waiting, or 0 when it does not
    // know: the caller then asks InputCount. Bytes it counts came during the
    // wait, however late the caller's thread woke to see them.
    // This one looks again after 1 ms of the clock, so a clock that only moves
    // when slept on times every wait exactly.
    virtual int WaitForInput(Clock& clock, uint32_t /*maxMs*/, int /*bytesToCome*/) {
        clock.Sleep(1);
        return 0;
    }
    virtual uint8_t ReadByte() = 0;      // called only when InputCount() > 0
    virtual void Write(const uint8_t* data, int count) = 0;

    // Whether an open asks the adapter for low latency where it has a latency
    // timer; it does unless told otherwise. A port without one ignores it.
    virtual void SetLowLatencyWanted(bool /*wanted*/) {}
    // What the port knows of itself; unlike the calls above, any thread may
    // ask, also while the link works on the port. A port that knows no
    // adapter tells nothing.
    virtual PortFacts Facts() const { return {}; }
};
