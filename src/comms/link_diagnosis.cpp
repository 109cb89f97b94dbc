// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/link_diagnosis.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "comms/translated_words.h"
#include "modbus/line_time.h"
#include "modbus/link.h"
#include "unit/outcome_words.h"

namespace {

// Turns what is known of the port and a copy of the link's tallies into likely causes, each paired
// with a fix. LikelyCauses hands one vector to three helpers in turn, for silence, timing and line
// faults, and each appends what its counts support, so the order of the calls is the order the
// reader sees. SummariseTiming reduces the recent replies to medians and 95th percentiles, which
// the timing causes judge and the link view prints. The only state kept between calls is the flag
// in LowLatencyNotice. Texts are looked up in the translation context "LinkDiagnosis", which the
// QT_TRANSLATE_NOOP marks have to match.
template <typename... Pieces>
std::string CauseWords(const char* words, const Pieces&... pieces) {
    return TranslatedWords("LinkDiagnosis", words, pieces...);
}

// A wait this close to its time-out fails now and then once the line or the
// machine is a little slower.
constexpr uint32_t kThinMarginMs = 25;
// Replies the timing needs before it speaks of steps and margins.
constexpr size_t kRepliesForTiming = 5;
// Waits between bytes this much longer than the line needs mean that something
// holds the bytes back.
constexpr uint32_t kHeldBackMs = 8;

// Takes the times by value because it sorts them. The list must hold at least one time, since rank
// reads an element whatever the size; SummariseTiming turns an empty list away before it gets
// here.
Spread SpreadOf(std::vector<uint32_t> times) {
    std::sort(times.begin(), times.end());
    // The nearest rank: the smallest time that at least that share of the times do not exceed.
    const auto rank = [&times](double share) {
        // Ranks count from 1. Of 5 times the median is rank ceil(2.5) = 3, so times[2], and the
        // 95% value is rank ceil(4.75) = 5, so times[4], the slowest. With fewer than 20 times the
        // 95% value is the slowest one, so a single slow reply decides it.
        const auto index = static_cast<size_t>(std::ceil(share * times.size()));
        // The floor of 1 keeps a rank of 0 from wrapping round when 1 is taken off the unsigned
        // index.
        return times[std::max<size_t>(index, 1) - 1];
    };
    return {rank(0.5), rank(0.95)};
}

// Collects one number from each reply through the field callable and leaves the ranking to the
// overload above. The replies must not be empty, for the same reason as there.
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
        // Rounded up to whole milliseconds, so that a fraction of line time is not taken for a
        // hold. If the line needs 26.04 ms, lineMs is 27, and a longest gap of 43 ms counts as 16
        // ms held back.
        const auto lineMs = static_cast<uint32_t>(
            std::chrono::ceil<std::chrono::milliseconds>(LineTime(reply.length, port.rate, port.line))
                .count());
        // The comparison comes first because the unsigned difference would wrap to a huge hold for
        // a gap shorter than the line time. Such replies still enter the list as 0, so a few slow
        // ones do not move the median: 0, 0, 0, 16, 16 gives 0.
        holds.push_back(reply.longestGapMs > lineMs ? reply.longestGapMs - lineMs : 0);
    }
    return SpreadOf(std::move(holds)).median;
}

// True when the adapter reports a latency timer above 1 ms and low latency is not on. A true
// result also promises that latencyTimerMs holds a value, which AddTimingCauses relies on when it
// reads the timer.
bool HeldBack(const PortFacts& port) {
    return port.adapter.latencyTimerMs && *port.adapter.latencyTimerMs > 1 &&
           port.lowLatency != LowLatency::On;
}

// With LOWLATENCY=OFF the setting itself is one way out, so the fix names it beside the udev rule;
// in the other states the rule alone is offered.
std::string LatencyTimerFix(const PortFacts& port) {
    if (port.lowLatency == LowLatency::TurnedOff)
        return CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                            "remove LOWLATENCY=OFF from [COMMS] in the settings "
                                            "file, or set the timer to 1 ms with the udev rule %1"),
                          LatencyUdevRule(port.adapter));
    return CauseWords(
        QT_TRANSLATE_NOOP("LinkDiagnosis", "set the timer to 1 ms for good with the udev rule %1"),
        LatencyUdevRule(port.adapter));
}

// Appends at most three causes: one for bytes held back, one for a slow first byte and one for
// wide gaps inside a reply. The last two are independent of each other and of the first.
void AddTimingCauses(const PortFacts& port, const LinkTallies& tallies,
                     std::vector<LikelyCause>& causes) {
    const auto timing = SummariseTiming(tallies.replies);
    // A known timer is blamed on the adapter's facts alone, so this cause can appear before a
    // single reply has come. The measured gaps are consulted only when the timer is not to blame,
    // which keeps one symptom from being listed twice.
    if (HeldBack(port)) {
        const int timer = *port.adapter.latencyTimerMs;
        causes.push_back(
            {CauseWords(
                 QT_TRANSLATE_NOOP("LinkDiagnosis",
                                   "replies arrive in %1 steps: the adapter's latency timer is %1"),
                 Milliseconds(timer)),
             LatencyTimerFix(port)});
    } else if (timing && timing->replies >= kRepliesForTiming &&
               MedianHoldMs(port, tallies.replies) >= kHeldBackMs) {
        // The decision rests on the hold beyond the line time, but the text gives the median of
        // the longest gaps themselves, line time included. A 43 ms gap with 27 ms of line time
        // passes the test as 16 and is printed as 43 ms.
        causes.push_back(
            {CauseWords(
                 QT_TRANSLATE_NOOP(
                     "LinkDiagnosis",
                     "replies arrive in steps of about %1: the adapter holds received bytes back"),
                 Milliseconds(timing->longestGap.median)),
             CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "use an adapter that hands bytes on at once, or one "
                                          "whose latency timer can be set to 1 ms"))});
    }
    // Below this point the 95% values are judged, and they mean little with a handful of replies.
    if (!timing || timing->replies < kRepliesForTiming) return;
    const uint32_t replyTimeout = tallies.replyTimeoutMs;
    // The margin is added to the measured time, not taken from the time-out, because the unsigned
    // subtraction would wrap for a time-out under 25 ms. With a time-out of 200 ms, 176 ms is
    // reported (201 > 200) and 175 ms is not.
    if (timing->firstByte.p95 + kThinMarginMs > replyTimeout)
        causes.push_back(
            {CauseWords(
                 QT_TRANSLATE_NOOP(
                     "LinkDiagnosis",
                     "the unit answers close to the %1 time-out (95% of first bytes within %2)"),
                 Milliseconds(replyTimeout), Milliseconds(timing->firstByte.p95)),
             CauseWords(
                 QT_TRANSLATE_NOOP("LinkDiagnosis",
                                   "look for a converter with a slow turnaround or a busy unit; a "
                                   "longer poll interval (INTERVAL) gives the unit more time, a "
                                   "longer reply time-out (REPLYTIMEOUT) waits for it"))});
    const uint32_t timeout = ModbusLink::ByteTimeoutMs;
    // The same margin test, against the link's fixed limit between bytes instead of the adjustable
    // reply time-out.
    if (timing->longestGap.p95 + kThinMarginMs > timeout)
        causes.push_back(
            {CauseWords(
                 QT_TRANSLATE_NOOP(
                     "LinkDiagnosis",
                     "bytes of a reply come up to %1 apart, close to the %2 limit between bytes"),
                 Milliseconds(timing->longestGap.p95), Milliseconds(timeout)),
             CauseWords(QT_TRANSLATE_NOOP(
                 "LinkDiagnosis",
                 "an adapter or converter buffers the reply; try another adapter"))});
}

// Speaks only while the tallies show failed transactions and not one good, damaged or exception
// reply. The first such reply silences these causes until the tallies are reset.
void AddSilenceCauses(const PortFacts& port, const LinkTallies& tallies,
                      std::vector<LikelyCause>& causes) {
    // An echo is not asked about, because it is the tool's own request coming back and says
    // nothing of the unit. noReplies must be above 0, so a link that has not been used yet is not
    // called silent.
    const bool nothingCame = tallies.noReplies > 0 && tallies.goodReplies == 0 &&
                             tallies.DamagedCount() == 0 && tallies.exceptions.empty();
    if (!nothingCame) return;
    const bool linesLow =
        port.line.dtr == LineLevel::Inactive || port.line.rts == LineLevel::Inactive;
    if (linesLow && port.adapter.driver == "cdc_acm")
        causes.push_back(
            {CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "no reply at all, and DTR is inactive: a USB-CDC device "
                                          "sends nothing until DTR is raised")),
             CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis", "set DTR active in Comms > Setup"))});
    else if (linesLow)
        causes.push_back(
            {CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "no reply at all, with DTR or RTS inactive: a converter "
                                          "that draws its power from them stays dark")),
             CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "set DTR and RTS active in Comms > Setup, if the "
                                          "converter's manual says it is powered from them"))});
    // Added whenever nothing came, after the control-line cause if there is one, so the more
    // specific advice is read first.
    causes.push_back(
        {CauseWords(QT_TRANSLATE_NOOP(
             "LinkDiagnosis",
             "no reply at all: the unit does not hear the tool, or answers at another speed")),
         CauseWords(QT_TRANSLATE_NOOP(
             "LinkDiagnosis", "check the cable and the port chosen, then run Comms > AutoBaud"))});
}

// Each block tests its own counter and appends on its own, so several causes can stand side by
// side and a counter of 0 adds nothing.
void AddLineCauses(const LinkTallies& tallies, std::vector<LikelyCause>& causes) {
    // The damaged array is indexed by the DamageReason value; at() throws if a reason lies beyond
    // the array instead of reading past it.
    const auto damaged = [&tallies](DamageReason reason) {
        return tallies.damaged.at(static_cast<size_t>(reason));
    };
    if (damaged(DamageReason::Crc) > 0)
        causes.push_back(
            {CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "%1 replies with a bad CRC: noise on the line, or line "
                                          "settings the unit does not use"),
                        std::to_string(damaged(DamageReason::Crc))),
             CauseWords(
                 QT_TRANSLATE_NOOP("LinkDiagnosis",
                                   "check the cable's screen, earth and RS-485 termination, and "
                                   "data bits, parity and stop bits in Comms > Setup"))});
    if (damaged(DamageReason::CutShort) > 0)
        causes.push_back(
            {CauseWords(
                 QT_TRANSLATE_NOOP("LinkDiagnosis",
                                   "%1 replies cut short: bytes lost, or held back longer than %2"),
                 std::to_string(damaged(DamageReason::CutShort)),
                 Milliseconds(ModbusLink::ByteTimeoutMs)),
             CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "check the cable and the converter; an adapter that "
                                          "buffers replies needs its latency timer low"))});
    // Four kinds of damage share one explanation and are added up, so 2 replies with a wrong
    // function and 1 with a wrong echo read as 3 replies in a single cause.
    const uint32_t foreign = damaged(DamageReason::WrongFunction) +
                             damaged(DamageReason::WrongByteCount) +
                             damaged(DamageReason::WrongEcho) + damaged(DamageReason::TooLong);
    if (foreign > 0)
        causes.push_back(
            {CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "%1 replies that answer no request of the tool: another "
                                          "device or master on the line"),
                        std::to_string(foreign)),
             CauseWords(QT_TRANSLATE_NOOP(
                 "LinkDiagnosis",
                 "make the tool the only master, and the unit the only slave, on this line"))});
    if (tallies.lateReplies > 0)
        causes.push_back(
            {CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "%1 late replies: answers that came after their request "
                                          "had timed out and the next request had gone"),
                        std::to_string(tallies.lateReplies)),
             CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "set a longer reply time-out (REPLYTIMEOUT under [COMMS] "
                                          "in the settings file, now %1)"),
                        Milliseconds(tallies.replyTimeoutMs))});
    // Two different counts go into the text: 7 bytes before one request and 3 before another read
    // as 10 stray bytes before 2 requests.
    if (tallies.strayBytes > 0)
        causes.push_back(
            {CauseWords(
                 QT_TRANSLATE_NOOP(
                     "LinkDiagnosis",
                     "%1 stray bytes before %2 requests: late replies, noise, or another master"),
                 std::to_string(tallies.strayBytes), std::to_string(tallies.requestsAfterStray)),
             CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "make the tool the only master on the line; check the "
                                          "cable's screen and termination"))});
    if (tallies.echoes > 0)
        causes.push_back(
            {CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "the adapter hands every request back (its echo): a "
                                          "two-wire RS-485 converter hears itself")),
             CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "nothing needed, the tool skips the echo; turning the "
                                          "converter's echo off saves its line time"))});
    // One cause for each exception code seen. The map is sorted by code, so the causes come in
    // ascending code order, not by how often a code occurred.
    for (const auto& [code, count] : tallies.exceptions)
        causes.push_back(
            {CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis",
                                          "%1 replies were %2: the unit refused the request"),
                        std::to_string(count), OutcomeWord(LinkOutcome::Exception, code)),
             CauseWords(QT_TRANSLATE_NOOP(
                 "LinkDiagnosis",
                 "the unit's manual names the code; View > Traffic shows the requests"))});
}

}  // namespace

// Returning early on no replies is what meets SpreadOf's need for a list that is not empty.
std::optional<ReplyTimingSummary> SummariseTiming(const std::deque<ReplyTiming>& replies) {
    if (replies.empty()) return std::nullopt;
    ReplyTimingSummary summary;
    summary.replies = replies.size();
    // Tick counts wrap at 2^32, and the unsigned difference stays right across the wrap: sent at
    // 4294967290 with the first byte at 10 gives 16 ms.
    summary.firstByte =
        SpreadOf(replies, [](const ReplyTiming& r) { return r.firstByteMs - r.sentMs; });
    summary.lastByte =
        SpreadOf(replies, [](const ReplyTiming& r) { return r.lastByteMs - r.sentMs; });
    summary.longestGap =
        SpreadOf(replies, [](const ReplyTiming& r) { return uint32_t{r.longestGapMs}; });
    // The median is one of the lengths put in, all of them 16 bits wide, so narrowing it back
    // loses nothing.
    summary.typicalLength = static_cast<uint16_t>(
        SpreadOf(replies, [](const ReplyTiming& r) { return uint32_t{r.length}; }).median);
    return summary;
}

// Nothing is sorted afterwards, so a new group of causes takes its rank from where its call stands
// here. With empty tallies only the latency timer can yield a cause.
std::vector<LikelyCause> LikelyCauses(const PortFacts& port, const LinkTallies& tallies) {
    std::vector<LikelyCause> causes;
    AddSilenceCauses(port, tallies, causes);
    AddTimingCauses(port, tallies, causes);
    AddLineCauses(tallies, causes);
    return causes;
}

// The unit goes through translation too. The link view calls this as well, so a time reads the
// same in its rows and in the causes.
std::string Milliseconds(uint32_t ms) {
    return CauseWords(QT_TRANSLATE_NOOP("LinkDiagnosis", "%1 ms"), std::to_string(ms));
}

// Falls back to ftdi_sio when the driver is unknown. The rule matches on the driver and not on one
// device, so it acts on every adapter that driver serves.
std::string LatencyUdevRule(const AdapterFacts& adapter) {
    const std::string driver = adapter.driver.empty() ? "ftdi_sio" : adapter.driver;
    return "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"" + driver +
           "\", ATTR{latency_timer}=\"1\"";
}

// The flag is set only when a notice is handed out, so calls for ports without a refusal do not
// use it up. Once set it stays set for the life of the object, even if another port refuses later.
std::optional<std::string> LowLatencyNotice::Take(const PortFacts& port) {
    if (said_ || port.lowLatency != LowLatency::Refused) return std::nullopt;
    said_ = true;
    return CauseWords(
        QT_TRANSLATE_NOOP("LinkDiagnosis",
                          "The adapter of %1 keeps its latency timer at %2: low latency was "
                          "refused (%3). A udev rule sets it for good: %4"),
        port.port, Milliseconds(port.adapter.latencyTimerMs.value_or(0)), port.lowLatencyRefusal,
        LatencyUdevRule(port.adapter));
}
