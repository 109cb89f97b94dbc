// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "modbus/transaction.h"
#include "session/line_stats.h"

// What the status line says about the link, kept as values so the window only
// has to show the texts: what the tool is doing and how the last transaction
// ended, the port and its line speed, the unit's type, the time of the last
// good reply and the line's statistics. Fed with each transaction's outcome;
// nothing is parsed from text.
//
// The statistics start afresh when the port or its line speed changes and
// when AutoBaud ends: counts taken at another, wrong rate say nothing about
// the line at this one.
class LinkStatus {
public:
    // What the tool is doing with the link.
    enum class Activity {
        Polling,        // the information tab polls the unit
        PollingPaused,  // the configuration tab is shown: no polls
        OutputTest,     // the output test drives the outputs
        AutoBaud,       // AutoBaud tries one rate after another
    };

    enum class State {
        PortClosed,    // nothing tried yet, or the port failed
        PortNotFound,  // the configured port does not exist
        Polling,       // the last transaction got a good reply
        NoReply,       // the last transaction got nothing on any attempt
        Damaged,       // the last reply failed a check
        Exception,     // the unit answered the last request with an exception
    };

    using Counters = OutcomeCounts;

    // One transaction ended; msOfDay is the local time it ended, in
    // milliseconds since midnight, endTickMs the link clock's tick then;
    // `attempts` says how each of its attempts ended.
    void TransactionEnded(LinkOutcome outcome, uint8_t exceptionCode, uint32_t msOfDay,
                          std::span<const AttemptResult> attempts = {}, uint32_t endTickMs = 0);
    // The configured port is gone; `present`: the ports there are instead,
    // in words.
    void PortNotFound(const std::string& port, const std::string& present = {});
    const std::string& PortsThereInstead() const { return presentPorts_; }
    // The port could not be opened, or failed while in use; `why` in the
    // port's own words, kept until the state changes.
    void PortFailed(const std::string& why = {}) {
        SetState(State::PortClosed);
        portFailure_ = why;
    }
    // Why the port closed, while it is closed after a failure; else empty.
    const std::string& PortFailure() const { return portFailure_; }
    // The statistics start afresh when either differs from what it was.
    void SetPort(const std::string& port, int baudRate);
    void SetActivity(Activity activity);
    // AutoBaud is about to try this rate.
    void AutoBaudTrying(int baudRate);
    // View > Reset Counters.
    void ResetCounters() { stats_.Reset(); }
    // The type code of register 1010, as the last info-block read gave it.
    void SetUnitType(uint16_t unitType) { unitType_ = unitType; }
    // What the last AutoBaud found, in words; kept until the state it
    // describes changes. Ends the AutoBaud activity.
    void SetDetectionResult(std::optional<int> baudRate);

    State CurrentState() const { return state_; }
    Activity CurrentActivity() const { return activity_; }
    // How the requests ended.
    const Counters& Count() const { return stats_.PerRequest(); }
    const LineStats& Stats() const { return stats_; }

    // "Polling", "No reply", "Polling paused", "Output test running",
    // "AutoBaud: trying 19200 baud", "Port not found: /dev/ttyUSB0",
    // "Exception 4" ...; an outcome in the words every view uses.
    std::string StateText() const;
    // "ttyUSB0  57600": the port as a technician names it and the line speed.
    std::string PortText() const;
    // "10007 RS422/485 and pressure compensation"; empty before the first
    // info-block read.
    std::string UnitText() const;
    // "last good 14:03:22"; "no good reply yet" before the first.
    std::string LastGoodText() const;
    // "requests 120  attempts 126  errors 4.8 % last min", the minute
    // up to nowTickMs.
    std::string CountersText(uint32_t nowTickMs) const { return stats_.Text(nowTickMs); }
    std::string CountersDetailText(uint32_t nowTickMs) const { return stats_.DetailText(nowTickMs); }
    // "Unit found at 9600 baud", "No unit answered at any rate" or empty.
    const std::string& DetectionText() const { return detection_; }

private:
    // A new state clears what AutoBaud said about the state it left.
    void SetState(State state);

    State state_ = State::PortClosed;
    Activity activity_ = Activity::Polling;
    int tryingBaudRate_ = 0;
    LineStats stats_;
    uint8_t lastExceptionCode_ = 0;
    std::optional<uint32_t> lastGoodMsOfDay_;
    std::optional<uint16_t> unitType_;
    std::string port_;
    int baudRate_ = 0;
    std::string missingPort_;
    std::string presentPorts_;
    std::string detection_;
    std::string portFailure_;
    State stateAtDetection_ = State::PortClosed;
};

// The name the operator knows a unit type by: 10006 "basic", 10007
// "RS422/485 and pressure compensation", 10008 and above "with debounce".
std::string UnitTypeName(uint16_t unitType);
