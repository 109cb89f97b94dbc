// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/link_status.h"

#include <cstdio>

#include "unit/outcome_words.h"
#include "unit/register_map.h"

namespace {

// Turns transaction outcomes, port events and AutoBaud progress into one state, one activity and
// the texts shown for them. The outcome of each transaction goes to the statistics first and then
// through SetState, which also retires an outdated detection message. State and activity are held
// separately, and StateText decides which of the two is shown when both have something to say.
constexpr const char* kDevFolder = "/dev/";

// For example, 50602000 ms is 50602 s and gives 14:03:22. The hour is taken modulo 24, so a full
// day's 86400000 ms reads 00:00:00.
std::string TimeOfDayText(uint32_t msOfDay) {
    const uint32_t seconds = msOfDay / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

}  // namespace

std::string UnitTypeName(uint16_t unitType) {
    // The thresholds are tested from the highest down, since a code that reaches the upper one
    // reaches the lower one too. A code below both counts as basic.
    if (unitType >= reg::kTypeDebounce) return "with debounce";
    if (unitType >= reg::kTypeExtendedConfig) return "RS422/485 and pressure compensation";
    return "basic";
}

void LinkStatus::TransactionEnded(LinkOutcome outcome, uint8_t exceptionCode, uint32_t msOfDay,
                                  std::span<const AttemptResult> attempts, uint32_t endTickMs) {
    stats_.TransactionEnded(outcome, attempts, endTickMs);
    switch (outcome) {
        case LinkOutcome::Good:
            SetState(State::Polling);
            // Only a good reply moves this time, so through a run of failures the text keeps
            // showing when the unit last answered well.
            lastGoodMsOfDay_ = msOfDay;
            break;
        case LinkOutcome::NoReply:
            SetState(State::NoReply);
            break;
        case LinkOutcome::Damaged:
            SetState(State::Damaged);
            break;
        case LinkOutcome::Exception:
            SetState(State::Exception);
            lastExceptionCode_ = exceptionCode;
            break;
    }
}

void LinkStatus::SetState(State state) {
    // The comparison needs the state noted by SetDetectionResult: a result noted in NoReply
    // survives further NoReply outcomes and is cleared by the first good reply.
    if (!detection_.empty() && state != stateAtDetection_) detection_.clear();
    if (state != State::PortClosed) {
        failure_ = PortFailure::Other;
        failureMessage_.clear();
    }
    state_ = state;
}

void LinkStatus::PortNotFound(const std::string& port, const std::string& present,
                              const std::string& notSerial) {
    SetState(State::PortNotFound);
    missingPort_ = port;
    presentPorts_ = present;
    notSerial_ = notSerial;
}

void LinkStatus::SetPort(const std::string& port, int baudRate) {
    // Compare before the members are overwritten below; setting the same port and rate again keeps
    // the counts.
    if (port != port_ || baudRate != baudRate_) stats_.Reset();
    lineAdvice_.clear();
    port_ = port;
    baudRate_ = baudRate;
}

void LinkStatus::SetActivity(Activity activity) {
    activity_ = activity;
}

// Sets the activity itself, so no SetActivity call has to come first.
void LinkStatus::AutoBaudTrying(int baudRate) {
    activity_ = Activity::AutoBaud;
    tryingBaudRate_ = baudRate;
}

void LinkStatus::SetDetectionResult(std::optional<int> baudRate) {
    detection_ = baudRate ? "Unit found at " + std::to_string(*baudRate) + " baud"
                          : "No unit answered at any rate";
    // SetState compares later states with this one to decide how long the message stays.
    stateAtDetection_ = state_;
    // An activity other than AutoBaud that was set in the meantime is left alone.
    if (activity_ == Activity::AutoBaud) activity_ = Activity::Polling;
    // Needed even when the rate ends up unchanged, because SetPort would then keep the counts.
    stats_.Reset();
}

// A port that would not open for a cause the system told says which.
std::string LinkStatus::PortClosedText() const {
    switch (failure_) {
        case PortFailure::Busy: return "Port busy: another program holds it";
        case PortFailure::NoRight: return "Port not permitted: this user may not open it";
        case PortFailure::NotFound:
        case PortFailure::Other: break;
    }
    return "Port closed";
}

// The order of the tests is the order of precedence: a missing port hides AutoBaud, AutoBaud hides
// a closed port, and a closed port hides paused polling. The last outcome is worded only after
// these.
std::string LinkStatus::StateText() const {
    if (state_ == State::PortNotFound && !notSerial_.empty())
        return "Not a serial device: " + missingPort_ + " is " + notSerial_;
    if (state_ == State::PortNotFound) return "Port not found: " + missingPort_;
    if (activity_ == Activity::AutoBaud) {
        if (tryingBaudRate_ == 0) return "AutoBaud: trying rates";
        return "AutoBaud: trying " + std::to_string(tryingBaudRate_) + " baud";
    }
    if (state_ == State::PortClosed) return PortClosedText();
    if (activity_ == Activity::PollingPaused) return "Polling paused";
    // Both port states have returned by now, so the final branch can only mean Exception.
    const LinkOutcome outcome = state_ == State::Polling  ? LinkOutcome::Good
                                : state_ == State::NoReply ? LinkOutcome::NoReply
                                : state_ == State::Damaged ? LinkOutcome::Damaged
                                                           : LinkOutcome::Exception;
    const std::string word = OutcomeWord(outcome, lastExceptionCode_);
    if (activity_ == Activity::OutputTest) {
        return outcome == LinkOutcome::Good ? "Output test running" : "Output test: " + word;
    }
    return outcome == LinkOutcome::Good ? "Polling" : Capitalised(word);
}

std::string LinkStatus::PortText() const {
    // Only a leading /dev/ is cut: /dev/ttyUSB0 becomes ttyUSB0, while COM3 stays whole.
    const std::string name = port_.starts_with(kDevFolder)
                                 ? port_.substr(std::char_traits<char>::length(kDevFolder))
                                 : port_;
    return name + "  " + std::to_string(baudRate_);
}

std::string LinkStatus::UnitText() const {
    if (!unitType_) return {};
    return std::to_string(*unitType_) + " " + UnitTypeName(*unitType_);
}

std::string LinkStatus::LastGoodText() const {
    if (!lastGoodMsOfDay_) return "no good reply yet";
    return "last good " + TimeOfDayText(*lastGoodMsOfDay_);
}
