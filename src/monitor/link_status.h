#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "modbus/transaction.h"

// What the status line says about the link, kept as values so the window only
// has to show the texts: the state in words, the port and its line speed, the
// unit's type, the time of the last good reply and the outcome counters since
// start-up. Fed with each transaction's outcome; nothing is parsed from text.
class LinkStatus {
public:
    enum class State {
        PortClosed,    // nothing tried yet, or the port failed
        PortNotFound,  // the configured port does not exist
        Polling,       // the last transaction got a good reply
        NoReply,       // the last transaction got nothing on any attempt
        Damaged,       // the last reply failed a check
        Exception,     // the unit answered the last request with an exception
    };

    struct Counters {
        uint64_t good = 0;
        uint64_t noReply = 0;
        uint64_t damaged = 0;
        uint64_t exception = 0;

        friend bool operator==(const Counters&, const Counters&) = default;
    };

    // One transaction ended; msOfDay is the local time it ended, in
    // milliseconds since midnight.
    void TransactionEnded(LinkOutcome outcome, uint8_t exceptionCode, uint32_t msOfDay);
    void PortNotFound(const std::string& port);
    // The port could not be opened, or failed while in use.
    void PortFailed() { state_ = State::PortClosed; }
    void SetPort(const std::string& port, int baudRate);
    // The type code of register 1010, as the last info-block read gave it.
    void SetUnitType(uint16_t unitType) { unitType_ = unitType; }
    // What the last AutoBaud found, in words; kept until the next one.
    void SetDetectionResult(std::optional<int> baudRate);

    State CurrentState() const { return state_; }
    const Counters& Count() const { return counters_; }

    // "Polling", "No reply", "Port not found: /dev/ttyUSB0", "Exception 4" ...
    std::string StateText() const;
    // "ttyUSB0  57600": the port as a technician names it and the line speed.
    std::string PortText() const;
    // "10007 RS422/485 and pressure compensation"; empty before the first
    // info-block read.
    std::string UnitText() const;
    // "last good 14:03:22"; "no good reply yet" before the first.
    std::string LastGoodText() const;
    // "good 120  no reply 3  damaged 1  exception 0"
    std::string CountersText() const;
    // "Unit found at 9600 baud", "No unit answered at any rate" or empty.
    const std::string& DetectionText() const { return detection_; }

private:
    State state_ = State::PortClosed;
    Counters counters_;
    uint8_t lastExceptionCode_ = 0;
    std::optional<uint32_t> lastGoodMsOfDay_;
    std::optional<uint16_t> unitType_;
    std::string port_;
    int baudRate_ = 0;
    std::string missingPort_;
    std::string detection_;
};

// The name the operator knows a unit type by: 10006 "basic", 10007
// "RS422/485 and pressure compensation", 10008 and above "with debounce".
std::string UnitTypeName(uint16_t unitType);
