/*
 * Keeps the latest state of the link and builds the status texts from it on request. Each event
 * overwrites the state, while the counters, the last good time and the detection result stay until
 * their own next update. A failure therefore changes the state text but still leaves the time of
 * the last good reply readable.
 */
#include "monitor/link_status.h"

#include <cstdio>

#include "monitor/register_map.h"

namespace {

constexpr const char* kDevFolder = "/dev/";

std::string TimeOfDayText(uint32_t msOfDay) {
    // 50602481 ms gives 50602 s, shown as 14:03:22; the % 24 wraps a value of a full day or more
    // back to 00.
    const uint32_t seconds = msOfDay / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

}  // namespace

std::string UnitTypeName(uint16_t unitType) {
    // The highest threshold is tested first, since a type that passes it passes the lower one too.
    // Any code below both, 0 included, is "basic".
    if (unitType >= reg::kTypeDebounce) return "with debounce";
    if (unitType >= reg::kTypeExtendedConfig) return "RS422/485 and pressure compensation";
    return "basic";
}

void LinkStatus::TransactionEnded(LinkOutcome outcome, uint8_t exceptionCode, uint32_t msOfDay) {
    switch (outcome) {
        case LinkOutcome::Good:
            state_ = State::Polling;
            ++counters_.good;
            lastGoodMsOfDay_ = msOfDay;
            break;
        case LinkOutcome::NoReply:
            state_ = State::NoReply;
            ++counters_.noReply;
            break;
        case LinkOutcome::Damaged:
            state_ = State::Damaged;
            ++counters_.damaged;
            break;
        case LinkOutcome::Exception:
            state_ = State::Exception;
            ++counters_.exception;
            // Stored only here, so the code passed with the other outcomes is ignored.
            lastExceptionCode_ = exceptionCode;
            break;
    }
}

void LinkStatus::PortNotFound(const std::string& port) {
    state_ = State::PortNotFound;
    // Kept apart from port_, so the message names the port that was missing even if SetPort is
    // called later.
    missingPort_ = port;
}

void LinkStatus::SetPort(const std::string& port, int baudRate) {
    port_ = port;
    baudRate_ = baudRate;
}

void LinkStatus::SetDetectionResult(std::optional<int> baudRate) {
    detection_ = baudRate ? "Unit found at " + std::to_string(*baudRate) + " baud"
                          : "No unit answered at any rate";
}

std::string LinkStatus::StateText() const {
    switch (state_) {
        case State::PortClosed:
            return "Port closed";
        case State::PortNotFound:
            return "Port not found: " + missingPort_;
        case State::Polling:
            return "Polling";
        case State::NoReply:
            return "No reply";
        case State::Damaged:
            return "Damaged reply";
        case State::Exception:
            // to_string takes the uint8_t as an int, so code 4 reads "4" and not a control
            // character.
            return "Exception " + std::to_string(lastExceptionCode_);
    }
    return {};
}

std::string LinkStatus::PortText() const {
    // Only a leading "/dev/" is cut: "/dev/ttyUSB0" becomes "ttyUSB0", and a name without it is
    // shown whole.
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

std::string LinkStatus::CountersText() const {
    return "good " + std::to_string(counters_.good) + "  no reply " +
           std::to_string(counters_.noReply) + "  damaged " + std::to_string(counters_.damaged) +
           "  exception " + std::to_string(counters_.exception);
}
