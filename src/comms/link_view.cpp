// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/link_view.h"

#include <cstdio>

#include "modbus/line_time.h"
#include "modbus/link.h"
#include "unit/outcome_words.h"

namespace {

// A Modbus RTU read request: address, function, start, count, CRC.
constexpr int kReadRequestLength = 8;

std::string MsWithTenths(std::chrono::microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(time.count()) / 1000.0);
    return text;
}

std::string AdapterText(const PortFacts& port) {
    const AdapterFacts& adapter = port.adapter;
    if (adapter.driver.empty())
        return port.port + ": no adapter the system names (a pseudo-terminal or a built-in port)";
    std::string text = adapter.device;
    if (!adapter.product.empty()) text += ": " + adapter.product;
    if (!adapter.manufacturer.empty()) text += " (" + adapter.manufacturer + ")";
    return text + ", driver " + adapter.driver;
}

std::string LatencyText(const PortFacts& port) {
    const auto timer = port.adapter.latencyTimerMs;
    if (!timer) return "none: the adapter hands bytes on as they come";
    const std::string now = Milliseconds(*timer);
    switch (port.lowLatency) {
        case LowLatency::On:
            return now + ", low latency on" +
                   (port.latencyTimerAtOpenMs && *port.latencyTimerAtOpenMs != *timer
                        ? " (was " + Milliseconds(*port.latencyTimerAtOpenMs) +
                              " before the tool set it)"
                        : "");
        case LowLatency::Refused:
            return now + ", low latency refused: " + port.lowLatencyRefusal;
        case LowLatency::TurnedOff:
            return now + ", low latency off (LOWLATENCY=OFF in the settings file)";
        case LowLatency::NoTimer:
            break;
    }
    return now;
}

std::string Level(LineLevel level) {
    return level == LineLevel::Active ? "active" : "inactive";
}

std::string ControlLinesText(const PortFacts& port) {
    std::string text = "DTR " + Level(port.line.dtr) + ", RTS " + Level(port.line.rts);
    if (port.line.flowControl == FlowControl::Hardware) text += " (RTS with the flow control)";
    if (port.open && !port.modemLinesSet) text += "; the device has no modem lines";
    return text;
}

std::string LineText(const PortFacts& port) {
    static constexpr const char* kParity[] = {"no parity", "odd parity", "even parity",
                                              "mark parity", "space parity"};
    static constexpr const char* kStop[] = {"1 stop bit", "1.5 stop bits", "2 stop bits"};
    static constexpr const char* kFlow[] = {"no flow control", "hardware flow control",
                                            "software flow control"};
    std::string text = std::to_string(BaudRateValue(port.rate)) + " baud, " +
                       std::to_string(static_cast<int>(port.line.dataBits)) + " data bits, " +
                       kParity[static_cast<int>(port.line.parity)] + ", " +
                       kStop[static_cast<int>(port.line.stopBits)] + ", " +
                       kFlow[static_cast<int>(port.line.flowControl)];
    return port.open ? text : text + " (port closed)";
}

std::string SpreadText(const Spread& spread) {
    return "median " + Milliseconds(spread.median) + ", 95% " + Milliseconds(spread.p95);
}

// "margin 94 ms", or how far over the time-out the slowest went.
std::string MarginText(const Spread& spread, uint32_t limitMs) {
    if (spread.p95 >= limitMs) return "no margin left";
    return "margin " + Milliseconds(limitMs - spread.p95);
}

void DescribeTiming(const PortFacts& port, const LinkTallies& tallies, LinkViewTexts& texts) {
    const auto timing = SummariseTiming(tallies.replies);
    if (!timing) {
        texts.firstByte = texts.lastByte = texts.gaps = "no reply in the last minute";
        return;
    }
    const uint32_t replyTimeout = tallies.replyTimeoutMs;
    texts.firstByte = SpreadText(timing->firstByte) + " after the request; time-out " +
                      Milliseconds(replyTimeout) + ", " +
                      MarginText(timing->firstByte, replyTimeout);
    const uint32_t timeout = ModbusLink::ByteTimeoutMs;
    texts.lastByte =
        SpreadText(timing->lastByte) + "; the line alone needs " +
        MsWithTenths(LineTime(kReadRequestLength + timing->typicalLength, port.rate, port.line)) +
        " for request and reply (" + std::to_string(timing->replies) +
        " replies in the last minute)";
    texts.gaps = SpreadText(timing->longestGap) + " at most between two bytes; time-out " +
                 Milliseconds(timeout) + ", " + MarginText(timing->longestGap, timeout);
}

std::string DamagedText(const LinkTallies& tallies) {
    if (tallies.DamagedCount() == 0) return "none";
    std::string text;
    for (size_t reason = 1; reason < tallies.damaged.size(); ++reason) {
        if (tallies.damaged[reason] == 0) continue;
        if (!text.empty()) text += ", ";
        text += DamageWord(static_cast<DamageReason>(reason)) + " " +
                std::to_string(tallies.damaged[reason]);
    }
    return text;
}

std::string ExceptionsText(const LinkTallies& tallies) {
    if (tallies.exceptions.empty()) return "none";
    std::string text;
    for (const auto& [code, count] : tallies.exceptions) {
        if (!text.empty()) text += ", ";
        text += OutcomeWord(LinkOutcome::Exception, code) + ": " + std::to_string(count);
    }
    return text;
}

}  // namespace

LinkViewTexts DescribeLink(const PortFacts& port, const LinkTallies& tallies) {
    LinkViewTexts texts;
    texts.adapter = AdapterText(port);
    texts.latencyTimer = LatencyText(port);
    texts.controlLines = ControlLinesText(port);
    texts.line = LineText(port);
    DescribeTiming(port, tallies, texts);
    texts.echo =
        tallies.echoes == 0 ? "none" : std::to_string(tallies.echoes) + " requests handed back";
    texts.stray = tallies.strayBytes == 0
                      ? "none"
                      : std::to_string(tallies.strayBytes) + " bytes before " +
                            std::to_string(tallies.requestsAfterStray) + " requests";
    texts.damaged = DamagedText(tallies);
    texts.exceptions = ExceptionsText(tallies);
    texts.causes = LikelyCauses(port, tallies);
    return texts;
}
