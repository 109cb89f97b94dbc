// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "modbus/baud_rate.h"
#include "platform/clock.h"

// A failure of the serial port itself (it cannot be opened, the adapter was
// pulled). Carries the port's own message; reaches the standard error box.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Line settings beyond port name and baud rate. The tool relies on the values
// as created: 8 data bits, no parity, 1 stop bit, no flow control.
enum class DataBits { Five = 5, Six = 6, Seven = 7, Eight = 8 };
enum class StopBits { One, OnePointFive, Two };
enum class Parity { None, Odd, Even, Mark, Space };
enum class FlowControl { None, Hardware, Software };

struct LineSettings {
    DataBits dataBits = DataBits::Eight;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    FlowControl flowControl = FlowControl::None;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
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
    // speed may let them gather before it looks. Returns the bytes it knows to
    // be waiting, or 0 when it does not know: the caller then asks InputCount.
    // This one looks again after 1 ms of the clock, so a clock that only moves
    // when slept on times every wait exactly.
    virtual int WaitForInput(Clock& clock, uint32_t /*maxMs*/, int /*bytesToCome*/) {
        clock.Sleep(1);
        return 0;
    }
    virtual uint8_t ReadByte() = 0;      // called only when InputCount() > 0
    virtual void Write(const uint8_t* data, int count) = 0;
};
