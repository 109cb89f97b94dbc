// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/link_view.h"

#include <cstdio>

#include "comms/translated_words.h"
#include "modbus/line_time.h"
#include "modbus/link.h"
#include "unit/outcome_words.h"

namespace {

// Puts the port's facts and a copy of the tallies into the sentences the link view shows, one
// string for each row. DescribeLink is the entry point: it calls a helper for most rows, has
// SummariseTiming condense the replies, and takes the causes from LikelyCauses. Nothing is kept
// between calls, and no port is touched, so the result is as current as the facts passed in. Texts
// belong to the translation context "LinkView", except the times that Milliseconds words.
template <typename... Pieces>
std::string ViewWords(const char* words, const Pieces&... pieces) {
    return TranslatedWords("LinkView", words, pieces...);
}

// A Modbus RTU read request: address, function, start, count, CRC.
constexpr int kReadRequestLength = 8;

// Keeps one decimal, because line times at high rates would vanish in whole milliseconds: 26042
// microseconds become "26.0 ms", and 860 become "0.9 ms".
std::string MsWithTenths(std::chrono::microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(time.count()) / 1000.0);
    return ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1 ms"), std::string(text));
}

// An empty driver is the sign that the system knows no adapter, and the row then falls back on the
// port's name. Otherwise product and maker are added only where known, giving "device: product
// (maker), driver name" at the fullest.
std::string AdapterText(const PortFacts& port) {
    const AdapterFacts& adapter = port.adapter;
    if (adapter.driver.empty())
        return ViewWords(
            QT_TRANSLATE_NOOP(
                "LinkView",
                "%1: no adapter the system names (a pseudo-terminal or a built-in port)"),
            port.port);
    std::string text = adapter.device;
    if (!adapter.product.empty()) text += ": " + adapter.product;
    if (!adapter.manufacturer.empty()) text += " (" + adapter.manufacturer + ")";
    return ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1, driver %2"), text, adapter.driver);
}

// Without a timer value there is nothing to qualify, so the low-latency state is looked at only
// once a timer is known.
std::string LatencyText(const PortFacts& port) {
    const auto timer = port.adapter.latencyTimerMs;
    if (!timer)
        return ViewWords(
            QT_TRANSLATE_NOOP("LinkView", "none: the adapter hands bytes on as they come"));
    const std::string now = Milliseconds(*timer);
    switch (port.lowLatency) {
        case LowLatency::On:
            // The earlier value is mentioned only if it was read at opening and differs from the
            // present one. A timer of 16 at opening and 1 now reads "1 ms, low latency on (was 16
            // ms before the tool set it)"; one that was 1 all along gets the shorter text.
            return port.latencyTimerAtOpenMs && *port.latencyTimerAtOpenMs != *timer
                       ? ViewWords(
                             QT_TRANSLATE_NOOP(
                                 "LinkView", "%1, low latency on (was %2 before the tool set it)"),
                             now, Milliseconds(*port.latencyTimerAtOpenMs))
                       : ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1, low latency on"), now);
        case LowLatency::Refused:
            return ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1, low latency refused: %2"), now,
                             port.lowLatencyRefusal);
        case LowLatency::TurnedOff:
            return ViewWords(
                QT_TRANSLATE_NOOP("LinkView",
                                  "%1, low latency off (LOWLATENCY=OFF in the settings file)"),
                now);
        // Leaves the switch for the plain time below, with no remark on low latency.
        case LowLatency::NoTimer:
            break;
    }
    return now;
}

std::string Level(LineLevel level) {
    return level == LineLevel::Active ? ViewWords(QT_TRANSLATE_NOOP("LinkView", "active"))
                                      : ViewWords(QT_TRANSLATE_NOOP("LinkView", "inactive"));
}

std::string ControlLinesText(const PortFacts& port) {
    std::string text = ViewWords(QT_TRANSLATE_NOOP("LinkView", "DTR %1, RTS %2"),
                                 Level(port.line.dtr), Level(port.line.rts));
    // Under hardware flow control RTS follows the traffic, so the level printed before it is not
    // one that holds.
    if (port.line.flowControl == FlowControl::Hardware)
        text += ViewWords(QT_TRANSLATE_NOOP("LinkView", " (RTS with the flow control)"));
    // Asked only of an open port, since on a closed one the lines being unset says nothing about
    // the device.
    if (port.open && !port.modemLinesSet)
        text += ViewWords(QT_TRANSLATE_NOOP("LinkView", "; the device has no modem lines"));
    return text;
}

// The three tables are indexed straight by the enum values of parity, stop bits and flow control.
// Their entries must keep the order of those enums, and a new enumerator needs an entry here,
// because the lookup has no bounds check.
std::string LineText(const PortFacts& port) {
    static constexpr const char* kParity[] = {
        QT_TRANSLATE_NOOP("LinkView", "no parity"), QT_TRANSLATE_NOOP("LinkView", "odd parity"),
        QT_TRANSLATE_NOOP("LinkView", "even parity"), QT_TRANSLATE_NOOP("LinkView", "mark parity"),
        QT_TRANSLATE_NOOP("LinkView", "space parity")};
    static constexpr const char* kStop[] = {QT_TRANSLATE_NOOP("LinkView", "1 stop bit"),
                                            QT_TRANSLATE_NOOP("LinkView", "1.5 stop bits"),
                                            QT_TRANSLATE_NOOP("LinkView", "2 stop bits")};
    static constexpr const char* kFlow[] = {QT_TRANSLATE_NOOP("LinkView", "no flow control"),
                                            QT_TRANSLATE_NOOP("LinkView", "hardware flow control"),
                                            QT_TRANSLATE_NOOP("LinkView", "software flow control")};
    const std::string text =
        ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1 baud, %2 data bits, %3, %4, %5"),
                  std::to_string(BaudRateValue(port.rate)),
                  std::to_string(static_cast<int>(port.line.dataBits)),
                  ViewWords(kParity[static_cast<int>(port.line.parity)]),
                  ViewWords(kStop[static_cast<int>(port.line.stopBits)]),
                  ViewWords(kFlow[static_cast<int>(port.line.flowControl)]));
    return port.open ? text : text + ViewWords(QT_TRANSLATE_NOOP("LinkView", " (port closed)"));
}

std::string SpreadText(const Spread& spread) {
    return ViewWords(QT_TRANSLATE_NOOP("LinkView", "median %1, 95% %2"),
                     Milliseconds(spread.median), Milliseconds(spread.p95));
}

// "margin 94 ms", or how far over the time-out the slowest went.
std::string MarginText(const Spread& spread, uint32_t limitMs) {
    // A 95% value equal to the limit already counts as no margin. Returning here also keeps the
    // unsigned subtraction below from wrapping; with a limit of 200 ms and a value of 106 ms it
    // gives "margin 94 ms".
    if (spread.p95 >= limitMs) return ViewWords(QT_TRANSLATE_NOOP("LinkView", "no margin left"));
    return ViewWords(QT_TRANSLATE_NOOP("LinkView", "margin %1"),
                     Milliseconds(limitMs - spread.p95));
}

// Fills the first-byte, last-byte and gap rows. With no reply to measure all three get the same
// sentence, so none is left blank.
void DescribeTiming(const PortFacts& port, const LinkTallies& tallies, LinkViewTexts& texts) {
    const auto timing = SummariseTiming(tallies.replies);
    if (!timing) {
        texts.firstByte = texts.lastByte = texts.gaps =
            ViewWords(QT_TRANSLATE_NOOP("LinkView", "no reply in the last minute"));
        return;
    }
    const uint32_t replyTimeout = tallies.replyTimeoutMs;
    texts.firstByte =
        ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1 after the request; time-out %2, %3"),
                  SpreadText(timing->firstByte), Milliseconds(replyTimeout),
                  MarginText(timing->firstByte, replyTimeout));
    const uint32_t timeout = ModbusLink::ByteTimeoutMs;
    // The last byte is timed from the request, so the line time set beside it covers both
    // directions. A typical reply of 25 bytes is compared with the time for 8 + 25 = 33 bytes. The
    // request is taken to be a read whatever was really sent, which makes the figure a yardstick,
    // not an exact minimum.
    texts.lastByte = ViewWords(
        QT_TRANSLATE_NOOP(
            "LinkView",
            "%1; the line alone needs %2 for request and reply (%3 replies in the last minute)"),
        SpreadText(timing->lastByte),
        MsWithTenths(LineTime(kReadRequestLength + timing->typicalLength, port.rate, port.line)),
        std::to_string(timing->replies));
    texts.gaps =
        ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1 at most between two bytes; time-out %2, %3"),
                  SpreadText(timing->longestGap), Milliseconds(timeout),
                  MarginText(timing->longestGap, timeout));
}

std::string DamagedText(const LinkTallies& tallies) {
    if (tallies.DamagedCount() == 0) return ViewWords(QT_TRANSLATE_NOOP("LinkView", "none"));
    std::string text;
    // The index is the DamageReason value itself, which is why the cast below finds the right
    // word. Counting starts at 1, so index 0 is not listed.
    for (size_t reason = 1; reason < tallies.damaged.size(); ++reason) {
        if (tallies.damaged[reason] == 0) continue;
        if (!text.empty()) text += ", ";
        text += DamageWord(static_cast<DamageReason>(reason)) + " " +
                std::to_string(tallies.damaged[reason]);
    }
    return text;
}

// Lists the codes in ascending order, as the map holds them, each word followed by its count and
// parted by commas.
std::string ExceptionsText(const LinkTallies& tallies) {
    if (tallies.exceptions.empty()) return ViewWords(QT_TRANSLATE_NOOP("LinkView", "none"));
    std::string text;
    for (const auto& [code, count] : tallies.exceptions) {
        if (!text.empty()) text += ", ";
        text += OutcomeWord(LinkOutcome::Exception, code) + ": " + std::to_string(count);
    }
    return text;
}

}  // namespace

// Needs neither an open port nor any traffic: with empty tallies the port's rows are still
// complete, which AdapterFactsText depends on.
LinkViewTexts DescribeLink(const PortFacts& port, const LinkTallies& tallies) {
    LinkViewTexts texts;
    texts.adapter = AdapterText(port);
    texts.latencyTimer = LatencyText(port);
    texts.controlLines = ControlLinesText(port);
    texts.line = LineText(port);
    DescribeTiming(port, tallies, texts);
    texts.echo = tallies.echoes == 0
                     ? ViewWords(QT_TRANSLATE_NOOP("LinkView", "none"))
                     : ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1 requests handed back"),
                                 std::to_string(tallies.echoes));
    texts.stray = tallies.strayBytes == 0
                      ? ViewWords(QT_TRANSLATE_NOOP("LinkView", "none"))
                      : ViewWords(QT_TRANSLATE_NOOP("LinkView", "%1 bytes before %2 requests"),
                                  std::to_string(tallies.strayBytes),
                                  std::to_string(tallies.requestsAfterStray));
    texts.damaged = DamagedText(tallies);
    texts.exceptions = ExceptionsText(tallies);
    // Drawn from the same tallies as the rows above, so the counts named in the causes agree with
    // those the rows show.
    texts.causes = LikelyCauses(port, tallies);
    return texts;
}
