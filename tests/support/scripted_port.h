// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "frame_bytes.h"
#include "modbus/serial_port.h"

// The port operations a ScriptedPort counts and can make fail.
enum class PortOp { Open, InputCount, ReadByte, Write };

// A serial port for tests, timed by a FakeClock. Input follows a script:
// each entry is a time and the bytes that have arrived by then. Every write is
// recorded with the time it was made. It can be told to throw PortError on
// the n-th call of an operation and to close itself at a given time.
// Using a closed port throws PortError, as a real one would, and reading
// with no byte waiting is a fault of the caller (std::logic_error). A caller
// that keeps asking a closed port whether it is connected is stuck in a loop:
// after kClosedPollLimit such questions it gets std::runtime_error, so the
// test fails instead of hanging.
class ScriptedPort final : public SerialPort {
public:
    struct WriteRecord {
        uint32_t tick;
        Bytes bytes;
    };

    static constexpr int kClosedPollLimit = 1'000'000;

    explicit ScriptedPort(const FakeClock& clock, std::string name = "ttyFAKE0");

    // The bytes arrive at that tick of the fake clock.
    void Schedule(uint32_t tick, const Bytes& bytes);
    // The bytes arrive delayMs after the write with that index (0 = first),
    // whether that write is still to come or has been made.
    void ReplyToWrite(int writeIndex, uint32_t delayMs, const Bytes& bytes);
    // The nth (from 1) call of op throws PortError with the message.
    void ThrowOnCall(PortOp op, int nth, std::string message = "port failure");
    // The nth call of op succeeds, and the port is closed right after it, as
    // a driver may close a port on a line error.
    void CloseAfterCall(PortOp op, int nth);
    // The port closes by itself when the fake clock reaches the tick, as if
    // the adapter were pulled out.
    void CloseAt(uint32_t tick);

    const std::vector<WriteRecord>& Writes() const { return writes_; }
    int Calls(PortOp op) const { return calls_[static_cast<size_t>(op)]; }
    // Bytes scheduled and not yet read, arrived or not.
    size_t Unread() const { return input_.size(); }

    std::string Port() const override { return name_; }
    void SetPort(const std::string& name) override { name_ = name; }
    BaudRate GetBaudRate() const override { return baud_; }
    void SetBaudRate(BaudRate rate) override { baud_ = rate; }
    LineSettings GetLineSettings() const override { return line_; }
    void SetLineSettings(const LineSettings& settings) override { line_ = settings; }

    void Open() override;
    void Close() override;
    bool Connected() const override;
    int InputCount() override;
    uint8_t ReadByte() override;
    void Write(const uint8_t* data, int count) override;

private:
    struct Pending {
        uint32_t tick;
        uint8_t byte;
    };
    struct DelayedReply {
        uint32_t delayMs;
        Bytes bytes;
    };

    bool Arrived(uint32_t tick) const;
    // Counts the call and throws when it was scripted to fail or the port is
    // closed. Returns the call's number.
    int Enter(PortOp op);
    void CloseIfScripted(PortOp op, int call);

    const FakeClock& clock_;
    std::string name_;
    BaudRate baud_ = BaudRate::br9600;
    LineSettings line_;
    bool open_ = false;
    mutable int closedPolls_ = 0;
    std::optional<uint32_t> closeAt_;
    std::deque<Pending> input_;  // in order of arrival
    std::vector<WriteRecord> writes_;
    std::multimap<int, DelayedReply> replies_;
    std::array<int, 4> calls_{};
    std::map<std::pair<PortOp, int>, std::string> failures_;
    std::set<std::pair<PortOp, int>> closings_;
};
