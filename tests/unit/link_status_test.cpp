// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/link_status.h"

#include <gtest/gtest.h>

#include "session/stale_watch.h"

namespace {

// A tick count that the last-good text shows as a time of day: 32'707 s and 999 ms. The 999 ms
// make the test strict, since rounding to the nearest second instead of cutting off would show
// 09:05:08.
constexpr uint32_t kAt = ((9 * 60 + 5) * 60 + 7) * 1000 + 999;  // 09:05:07.999

// With no attempts there is nothing to divide by, so the error rate reads "-" and not 0 %. The
// unit and detection texts stay empty until something sets them.
TEST(LinkStatus, StartsWithThePortClosedAndNothingCounted) {
    LinkStatus status;
    EXPECT_EQ(status.StateText(), "Port closed");
    EXPECT_EQ(status.LastGoodText(), "no good reply yet");
    EXPECT_EQ(status.Count(), LinkStatus::Counters{});
    EXPECT_EQ(status.CountersText(0), "requests 0  attempts 0  errors - last min");
    EXPECT_EQ(status.UnitText(), "");
    EXPECT_EQ(status.DetectionText(), "");
}

// A port that would not open says why on the status line, as long as it
// stays closed; the port's whole words (cause and fix) are kept for its hint.
TEST(LinkStatus, APortThatWouldNotOpenSaysWhy) {
    // The short state depends on the cause alone; a cause of `Other` adds nothing to "Port
    // closed", though its full message is kept like the others.
    const struct {
        PortFailure cause;
        const char* state;
    } cases[] = {
        {PortFailure::Busy, "Port busy: another program holds it"},
        {PortFailure::NoRight, "Port not permitted: this user may not open it"},
        {PortFailure::Other, "Port closed"},
    };
    for (const auto& c : cases) {
        LinkStatus status;
        status.PortFailed(c.cause, "Cannot open serial port /dev/ttyUSB0: the cause and the fix");
        EXPECT_EQ(status.StateText(), c.state);
        EXPECT_EQ(status.PortFailureMessage(),
                  "Cannot open serial port /dev/ttyUSB0: the cause and the fix");
        // A finished transaction proves the port open, so its outcome replaces the failure in the
        // state text.
        status.TransactionEnded(LinkOutcome::Good, 0, kAt);
        EXPECT_EQ(status.StateText(), "Polling");
    }
}

TEST(LinkStatus, EachOutcomeSetsTheStateAndItsCounter) {
    const struct {
        LinkOutcome outcome;
        uint8_t exceptionCode;
        const char* state;
        // In the order good, no reply, damaged, exception.
        LinkStatus::Counters counted;
    } cases[] = {
        {LinkOutcome::Good, 0, "Polling", {1, 0, 0, 0}},
        {LinkOutcome::NoReply, 0, "No reply", {0, 1, 0, 0}},
        {LinkOutcome::Damaged, 0, "Damaged reply", {0, 0, 1, 0}},
        {LinkOutcome::Exception, 2, "Exception 2", {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        LinkStatus status;
        // Starting from a missing port shows that each outcome, a failed one too, replaces the
        // earlier state. "No reply" still means the port is there.
        status.PortNotFound("/dev/ttyUSB0");
        status.TransactionEnded(c.outcome, c.exceptionCode, kAt);
        EXPECT_EQ(status.StateText(), c.state);
        EXPECT_EQ(status.Count(), c.counted) << c.state;
        EXPECT_EQ(status.LastGoodText(),
                  c.outcome == LinkOutcome::Good ? "last good 09:05:07" : "no good reply yet");
    }
}

TEST(LinkStatus, LastGoodStaysAtTheLastGoodReply) {
    LinkStatus status;
    status.TransactionEnded(LinkOutcome::Good, 0, kAt);
    // The later outcomes carry later ticks, so if one of them moved the time, the text would read
    // 09:06:07 or 09:07:07.
    status.TransactionEnded(LinkOutcome::NoReply, 0, kAt + 60'000);
    status.TransactionEnded(LinkOutcome::Damaged, 0, kAt + 120'000);
    EXPECT_EQ(status.LastGoodText(), "last good 09:05:07");
    EXPECT_EQ(status.Count(), (LinkStatus::Counters{1, 1, 1, 0}));
}

TEST(LinkStatus, MissingPortIsNamed) {
    LinkStatus status;
    status.TransactionEnded(LinkOutcome::Good, 0, kAt);
    status.PortNotFound("/dev/ttyUSB0");
    EXPECT_EQ(status.StateText(), "Port not found: /dev/ttyUSB0");
    // The third argument says what was found at the path instead of a serial device. It changes
    // the words but not the state, so code that tests for `PortNotFound` covers both situations.
    status.PortNotFound("/tmp/line", "", "a fifo (named pipe)");
    EXPECT_EQ(status.StateText(), "Not a serial device: /tmp/line is a fifo (named pipe)");
    EXPECT_EQ(status.CurrentState(), LinkStatus::State::PortNotFound) << "Setup shows its button";
}

// Just the leading "/dev/" goes. Deeper folders such as "serial/by-id" stay, and so does a path
// outside /dev, so that two ports remain distinguishable by their text.
TEST(LinkStatus, PortTextDropsTheDeviceFolder) {
    const struct {
        const char* port;
        int rate;
        const char* text;
    } cases[] = {{"/dev/ttyUSB0", 57600, "ttyUSB0  57600"},
                 {"COM3", 9600, "COM3  9600"},
                 {"/dev/serial/by-id/usb-FTDI-if00", 115200, "serial/by-id/usb-FTDI-if00  115200"},
                 {"/tmp/ttyVANTREL", 2400, "/tmp/ttyVANTREL  2400"}};
    for (const auto& c : cases) {
        LinkStatus status;
        status.SetPort(c.port, c.rate);
        EXPECT_EQ(status.PortText(), c.text);
    }
}

TEST(LinkStatus, UnitTypeIsNamedForTheOperator) {
    const std::pair<uint16_t, const char*> cases[] = {
        {10005, "10005 basic"},
        {10006, "10006 basic"},
        {10007, "10007 RS422/485 and pressure compensation"},
        {10008, "10008 with debounce"},
        {10012, "10012 with debounce"}};
    for (const auto& [type, text] : cases) {
        LinkStatus status;
        status.SetUnitType(type);
        EXPECT_EQ(status.UnitText(), text);
    }
}

TEST(LinkStatus, DetectionSaysWhatItFound) {
    LinkStatus status;
    status.SetDetectionResult(9600);
    EXPECT_EQ(status.DetectionText(), "Unit found at 9600 baud");
    // An empty optional means that the search ended without an answer, which is different from no
    // search having run: that leaves the text empty. The new result replaces the earlier one.
    status.SetDetectionResult(std::nullopt);
    EXPECT_EQ(status.DetectionText(), "No unit answered at any rate");
}

// What the tool is doing comes first; an outcome other than good says itself.
TEST(LinkStatus, TheStateSaysWhatTheToolIsDoing) {
    using Activity = LinkStatus::Activity;
    // A pause hides even a missing reply, while an output test shows a failed outcome after its
    // own prefix. Polling shows the outcome by itself.
    const struct {
        Activity activity;
        LinkOutcome outcome;
        const char* state;
    } cases[] = {
        {Activity::Polling, LinkOutcome::Good, "Polling"},
        {Activity::Polling, LinkOutcome::Damaged, "Damaged reply"},
        {Activity::PollingPaused, LinkOutcome::Good, "Polling paused"},
        {Activity::PollingPaused, LinkOutcome::NoReply, "Polling paused"},
        {Activity::OutputTest, LinkOutcome::Good, "Output test running"},
        {Activity::OutputTest, LinkOutcome::Exception, "Output test: exception 3"},
    };
    for (const auto& c : cases) {
        LinkStatus status;
        // The code 3 is passed with every outcome, but it appears in the text for an exception
        // alone.
        status.TransactionEnded(c.outcome, 3, kAt);
        status.SetActivity(c.activity);
        EXPECT_EQ(status.StateText(), c.state);
    }

    LinkStatus status;
    status.TransactionEnded(LinkOutcome::Good, 0, kAt);
    // A rate of 0 stands for a search that has not yet named the rate it is trying.
    status.AutoBaudTrying(0);
    EXPECT_EQ(status.StateText(), "AutoBaud: trying rates");
    status.AutoBaudTrying(19200);
    // A silent try is expected during the search and does not disturb its text, but the outcome is
    // kept: once the result ends the search and the activity returns to polling, "No reply" comes
    // to light.
    status.TransactionEnded(LinkOutcome::NoReply, 0, kAt);
    EXPECT_EQ(status.StateText(), "AutoBaud: trying 19200 baud");
    status.SetDetectionResult(19200);
    EXPECT_EQ(status.CurrentActivity(), Activity::Polling);
    EXPECT_EQ(status.StateText(), "No reply");
    // A missing port outranks the activity, even one set afterwards.
    status.PortNotFound("/dev/ttyUSB0");
    status.SetActivity(Activity::PollingPaused);
    EXPECT_EQ(status.StateText(), "Port not found: /dev/ttyUSB0");
}

// What AutoBaud found stays while the state it found stays.
TEST(LinkStatus, DetectionTextGoesWhenTheStateChanges) {
    // What matters is whether the next outcome equals that of the last try. A unit found and then
    // a good reply keeps the text; none found and then a good reply drops it, as "No unit
    // answered" would contradict the state.
    const struct {
        std::optional<int> found;
        LinkOutcome lastTry;  // of the detection
        LinkOutcome next;
        bool stays;
    } cases[] = {
        {19200, LinkOutcome::Good, LinkOutcome::Good, true},
        {19200, LinkOutcome::Good, LinkOutcome::NoReply, false},
        {19200, LinkOutcome::Good, LinkOutcome::Damaged, false},
        {std::nullopt, LinkOutcome::NoReply, LinkOutcome::NoReply, true},
        {std::nullopt, LinkOutcome::NoReply, LinkOutcome::Good, false},
    };
    for (const auto& c : cases) {
        LinkStatus status;
        // The last try ends before the result is set, so the text belongs to the state which that
        // try left behind.
        status.TransactionEnded(c.lastTry, 0, kAt);
        status.SetDetectionResult(c.found);
        const std::string said = status.DetectionText();
        status.TransactionEnded(c.next, 0, kAt);
        EXPECT_EQ(status.DetectionText(), c.stays ? said : "") << said;
    }
    LinkStatus status;
    status.TransactionEnded(LinkOutcome::Good, 0, kAt);
    status.SetDetectionResult(9600);
    // A failed port is a change of state as well, so it clears the text without any transaction.
    status.PortFailed();
    EXPECT_EQ(status.DetectionText(), "") << "the port failed";
}

// At a period of 100 ms the limit is 300 ms, and reaching it counts as stale: 1299 - 1000 = 299 is
// fresh, 1300 - 1000 = 300 is not. Across the wrap, 4294967200 is 96 ticks short of 2^32, so 203
// gives 96 + 203 = 299 and 204 gives 300.
TEST(StaleWatch, StaleFromThreePollPeriodsAfterTheLastRead) {
    const struct {
        uint32_t readAt;
        uint32_t now;
        bool stale;
    } cases[] = {
        {1000, 1000, false},       {1000, 1299, false}, {1000, 1300, true},
        {4294967200u, 203, false},  // across the wrap of the tick count: 299 ms
        {4294967200u, 204, true},
    };
    for (const auto& c : cases) {
        StaleWatch watch;
        // Asked before the first read is reported, so the watch must tell "no read yet" from a
        // read at tick 0.
        EXPECT_FALSE(watch.IsStale(c.now, 100)) << "nothing read yet is never stale";
        watch.LiveBlockRead(c.readAt);
        EXPECT_EQ(watch.IsStale(c.now, 100), c.stale) << c.readAt << " " << c.now;
    }
}

// The line time covers the 8-byte request and a reply of 5 + 2 * registers bytes, at 10 bits a
// byte, and is rounded up to whole milliseconds: 32.1 becomes 33, where rounding to nearest would
// give 32. A rate of 0 must not reach the division, so it adds nothing to the pause.
TEST(PollPeriod, ThePauseAndTheLineTimeOfOneLiveRead) {
    const struct {
        uint32_t interval;
        int rate;
        uint16_t registers;
        uint32_t period;
    } cases[] = {
        {75, 9600, 50, 75 + 118},    // 8 + 105 bytes, 1130 bits: 117.7 ms
        {75, 57600, 86, 75 + 33},    // 8 + 177 bytes, 1850 bits: 32.1 ms
        {500, 2400, 50, 500 + 471},  // 1130 bits: 470.8 ms
        {75, 0, 50, 75},             // no rate known: the pause alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(PollPeriodMs(c.interval, c.rate, c.registers), c.period) << c.rate;
}

}  // namespace
