// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/link_diagnosis.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "modbus/line_time.h"
#include "modbus/link.h"
#include "unit/outcome_words.h"

namespace {

// A wait this close to its time-out fails now and then once the line or the
// machine is a little slower.
constexpr uint32_t kThinMarginMs = 25;
// Replies the timing needs before it speaks of steps and margins.
constexpr size_t kRepliesForTiming = 5;
// Waits between bytes this much longer than the line needs mean that something
// holds the bytes back.
constexpr uint32_t kHeldBackMs = 8;

Spread SpreadOf(std::vector<uint32_t> times) {
    std::sort(times.begin(), times.end());
    // The nearest rank: the smallest time that at least that share of the times do not exceed.
    const auto rank = [&times](double share) {
        const auto index = static_cast<size_t>(std::ceil(share * times.size()));
        return times[std::max<size_t>(index, 1) - 1];
    };
    return {rank(0.5), rank(0.95)};
}

template <typename Field>
Spread SpreadOf(const std::deque<ReplyTiming>& replies, Field field) {
    std::vector<uint32_t> times;
    times.reserve(replies.size());
    for (const ReplyTiming& reply : replies) times.push_back(field(reply));
    return SpreadOf(std::move(times));
}

// How much longer than the line needs a reply's bytes waited between two of
// them, as the median over the replies. The tool itself lets the bytes on
// their way gather before it looks, for up to their line time, so a wait
// within the reply's line time says nothing of the adapter.
uint32_t MedianHoldMs(const PortFacts& port, const std::deque<ReplyTiming>& replies) {
    std::vector<uint32_t> holds;
    holds.reserve(replies.size());
    for (const ReplyTiming& reply : replies) {
        const auto lineMs = static_cast<uint32_t>(
            std::chrono::ceil<std::chrono::milliseconds>(LineTime(reply.length, port.rate, port.line))
                .count());
        holds.push_back(reply.longestGapMs > lineMs ? reply.longestGapMs - lineMs : 0);
    }
    return SpreadOf(std::move(holds)).median;
}

bool HeldBack(const PortFacts& port) {
    return port.adapter.latencyTimerMs && *port.adapter.latencyTimerMs > 1 &&
           port.lowLatency != LowLatency::On;
}

std::string LatencyTimerFix(const PortFacts& port) {
    if (port.lowLatency == LowLatency::TurnedOff)
        return "remove LOWLATENCY=OFF from [COMMS] in the settings file, or set the timer to 1 ms "
               "with the udev rule " +
               LatencyUdevRule(port.adapter);
    return "set the timer to 1 ms for good with the udev rule " + LatencyUdevRule(port.adapter);
}

void AddTimingCauses(const PortFacts& port, const LinkTallies& tallies,
                     std::vector<LikelyCause>& causes) {
    const auto timing = SummariseTiming(tallies.replies);
    if (HeldBack(port)) {
        const int timer = *port.adapter.latencyTimerMs;
        causes.push_back({"replies arrive in " + Milliseconds(timer) +
                              " steps: the adapter's latency timer is " + Milliseconds(timer),
                          LatencyTimerFix(port)});
    } else if (timing && timing->replies >= kRepliesForTiming &&
               MedianHoldMs(port, tallies.replies) >= kHeldBackMs) {
        causes.push_back({"replies arrive in steps of about " +
                              Milliseconds(timing->longestGap.median) +
                              ": the adapter holds received bytes back",
                          "use an adapter that hands bytes on at once, or one whose latency "
                          "timer can be set to 1 ms"});
    }
    if (!timing || timing->replies < kRepliesForTiming) return;
    const uint32_t replyTimeout = tallies.replyTimeoutMs;
    if (timing->firstByte.p95 + kThinMarginMs > replyTimeout)
        causes.push_back({"the unit answers close to the " + Milliseconds(replyTimeout) +
                              " time-out (95% of "
                              "first bytes within " +
                              Milliseconds(timing->firstByte.p95) + ")",
                          "look for a converter with a slow turnaround or a busy unit; a longer "
                          "poll interval (INTERVAL) gives the unit more time, a longer reply "
                          "time-out (REPLYTIMEOUT) waits for it"});
    const uint32_t timeout = ModbusLink::ByteTimeoutMs;
    if (timing->longestGap.p95 + kThinMarginMs > timeout)
        causes.push_back({"bytes of a reply come up to " + Milliseconds(timing->longestGap.p95) +
                              " apart, close to the " + Milliseconds(timeout) +
                              " limit between bytes",
                          "an adapter or converter buffers the reply; try another adapter"});
}

void AddSilenceCauses(const PortFacts& port, const LinkTallies& tallies,
                      std::vector<LikelyCause>& causes) {
    const bool nothingCame = tallies.noReplies > 0 && tallies.goodReplies == 0 &&
                             tallies.DamagedCount() == 0 && tallies.exceptions.empty();
    if (!nothingCame) return;
    const bool linesLow =
        port.line.dtr == LineLevel::Inactive || port.line.rts == LineLevel::Inactive;
    if (linesLow && port.adapter.driver == "cdc_acm")
        causes.push_back(
            {"no reply at all, and DTR is inactive: a USB-CDC device sends nothing "
             "until DTR is raised",
             "set DTR active in Comms > Setup"});
    else if (linesLow)
        causes.push_back(
            {"no reply at all, with DTR or RTS inactive: a converter that draws its "
             "power from them stays dark",
             "set DTR and RTS active in Comms > Setup, if the converter's manual "
             "says it is powered from them"});
    causes.push_back(
        {"no reply at all: the unit does not hear the tool, or answers at another "
         "speed",
         "check the cable and the port chosen, then run Comms > AutoBaud"});
}

void AddLineCauses(const LinkTallies& tallies, std::vector<LikelyCause>& causes) {
    const auto damaged = [&tallies](DamageReason reason) {
        return tallies.damaged.at(static_cast<size_t>(reason));
    };
    if (damaged(DamageReason::Crc) > 0)
        causes.push_back({std::to_string(damaged(DamageReason::Crc)) +
                              " replies with a bad CRC: noise on the line, or line settings the "
                              "unit does not use",
                          "check the cable's screen, earth and RS-485 termination, and data "
                          "bits, parity and stop bits in Comms > Setup"});
    if (damaged(DamageReason::CutShort) > 0)
        causes.push_back({std::to_string(damaged(DamageReason::CutShort)) +
                              " replies cut short: bytes lost, or held back longer than " +
                              Milliseconds(ModbusLink::ByteTimeoutMs),
                          "check the cable and the converter; an adapter that buffers replies "
                          "needs its latency timer low"});
    const uint32_t foreign = damaged(DamageReason::WrongFunction) +
                             damaged(DamageReason::WrongByteCount) +
                             damaged(DamageReason::WrongEcho) + damaged(DamageReason::TooLong);
    if (foreign > 0)
        causes.push_back({std::to_string(foreign) + " replies that answer no request of the tool: "
                                                    "another device or master on the line",
                          "make the tool the only master, and the unit the only slave, on this "
                          "line"});
    if (tallies.lateReplies > 0)
        causes.push_back({std::to_string(tallies.lateReplies) +
                              " late replies: answers that came after their request had timed "
                              "out and the next request had gone",
                          "set a longer reply time-out (REPLYTIMEOUT under [COMMS] in the "
                          "settings file, now " +
                              Milliseconds(tallies.replyTimeoutMs) + ")"});
    if (tallies.strayBytes > 0)
        causes.push_back({std::to_string(tallies.strayBytes) + " stray bytes before " +
                              std::to_string(tallies.requestsAfterStray) +
                              " requests: late replies, noise, or another master",
                          "make the tool the only master on the line; check the cable's screen "
                          "and termination"});
    if (tallies.echoes > 0)
        causes.push_back(
            {"the adapter hands every request back (its echo): a two-wire RS-485 "
             "converter hears itself",
             "nothing needed, the tool skips the echo; turning the converter's echo "
             "off saves its line time"});
    for (const auto& [code, count] : tallies.exceptions)
        causes.push_back({std::to_string(count) + " replies were " +
                              OutcomeWord(LinkOutcome::Exception, code) +
                              ": the unit refused the request",
                          "the unit's manual names the code; View > Traffic shows the requests"});
}

}  // namespace

std::optional<ReplyTimingSummary> SummariseTiming(const std::deque<ReplyTiming>& replies) {
    if (replies.empty()) return std::nullopt;
    ReplyTimingSummary summary;
    summary.replies = replies.size();
    summary.firstByte =
        SpreadOf(replies, [](const ReplyTiming& r) { return r.firstByteMs - r.sentMs; });
    summary.lastByte =
        SpreadOf(replies, [](const ReplyTiming& r) { return r.lastByteMs - r.sentMs; });
    summary.longestGap =
        SpreadOf(replies, [](const ReplyTiming& r) { return uint32_t{r.longestGapMs}; });
    summary.typicalLength = static_cast<uint16_t>(
        SpreadOf(replies, [](const ReplyTiming& r) { return uint32_t{r.length}; }).median);
    return summary;
}

std::vector<LikelyCause> LikelyCauses(const PortFacts& port, const LinkTallies& tallies) {
    std::vector<LikelyCause> causes;
    AddSilenceCauses(port, tallies, causes);
    AddTimingCauses(port, tallies, causes);
    AddLineCauses(tallies, causes);
    return causes;
}

std::string Milliseconds(uint32_t ms) {
    return std::to_string(ms) + " ms";
}

std::string LatencyUdevRule(const AdapterFacts& adapter) {
    const std::string driver = adapter.driver.empty() ? "ftdi_sio" : adapter.driver;
    return "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"" + driver +
           "\", ATTR{latency_timer}=\"1\"";
}

std::optional<std::string> LowLatencyNotice::Take(const PortFacts& port) {
    if (said_ || port.lowLatency != LowLatency::Refused) return std::nullopt;
    said_ = true;
    return "The adapter of " + port.port + " keeps its latency timer at " +
           Milliseconds(port.adapter.latencyTimerMs.value_or(0)) + ": low latency was refused (" +
           port.lowLatencyRefusal +
           "). A udev rule sets it for good: " + LatencyUdevRule(port.adapter);
}
