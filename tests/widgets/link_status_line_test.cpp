// SPDX-License-Identifier: GPL-3.0-or-later
// The status line at the bottom of the main window, driven through the
// simulated unit's faults on a fake clock: the link's state in words, the
// counters, the port and rate, the unit's type, the missing port and what
// AutoBaud found; and that each change of its texts reaches the screen, laid
// out as a fresh paint of the window lays it out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/forwarding_port.h"
#include "support/temp_folder.h"
#include "support/widget_helpers.h"
#include "support/window_fixture.h"

namespace {

// Runs the main window against a simulated unit and reads the words its status line shows. A test
// starts a window, sets a fault, pulls the port or clicks a command, lets ticks poll the unit, and
// compares labels and counters. Time moves only with the ticks and the explicit advances of the
// fake clock, which decides when the counters are redrawn. A fault stays on until the test clears
// it, and a new start begins with fresh counters, so loops start again for each case. Two tests
// stand apart: one hooks the port to look at the line during AutoBaud, and the last uses a status
// line without a window.
class StatusLineTest : public ::testing::Test {
protected:
    // The paths are set before the window is made, so that its files belong to the temporary
    // folder. The tool's rate is 57600 whatever the caller's settings say; a unit configured for
    // another rate therefore stays silent until AutoBaud finds it.
    TFmain& Start(const UnitConfig& unit = {}, StartupSettings settings = {}) {
        f_.paths = DeriveExePaths(folder_.PathOf("tool"));
        settings.rtuBaud = 57600;
        return f_.CreateOnSimulatedUnit(settings, unit);
    }
    // Serial number confirmed, pressure range and one live block read: four
    // good replies.
    TFmain& StartSteady(const UnitConfig& unit = {}) {
        Start(unit);
        f_.Ticks(4);
        return f_.Window();
    }
    // Takes the label's getter rather than the label, so each call reads the window that exists
    // now, even after a loop has started another one.
    std::string Shown(QLabel* (StatusLine::*label)() const) const {
        return (f_.Window().Status()->*label)()->text().toStdString();
    }

    // Declared before the window fixture, so the folder is destroyed after the window that has its
    // paths in it.
    TempFolder folder_;
    WindowFixture f_;
};

TEST_F(StatusLineTest, StateAndCountersFollowTheLine) {
    const struct {
        const char* name;
        double FaultSettings::*fault;  // switched fully on for three ticks
        const char* state;
        // The order is good, no reply, damaged, exception, as the rows show. These are
        // transactions, not attempts: three ticks of silence add 3 here, although each silent
        // request is tried three times.
        LinkStatus::Counters afterThreeTicks;
    } cases[] = {
        {"clean line", nullptr, "Polling", {4 + 3, 0, 0, 0}},
        {"silence", &FaultSettings::silence, "No reply", {4, 3, 0, 0}},
        {"bad CRC", &FaultSettings::badCrc, "Damaged reply", {4, 0, 3, 0}},
        {"reply cut short", &FaultSettings::shortReply, "No reply", {4, 3, 0, 0}},
        {"exception reply", &FaultSettings::exception, "Exception 4", {4, 0, 0, 3}},
    };
    for (const auto& c : cases) {
        TFmain& window = StartSteady();
        ASSERT_EQ(window.LinkState().Count(), (LinkStatus::Counters{4, 0, 0, 0}));
        // The clean line has no fault to switch on, and a null member pointer must not be applied.
        if (c.fault != nullptr) f_.Slave().Faults().*c.fault = 1;
        // Two ticks, then the advance, then a third: the redraw is due exactly when the third poll
        // ends, so the label includes all three polls.
        f_.Ticks(2);
        f_.clock.Advance(StatusLine::CountsEveryMs);  // the counters are drawn again
        f_.Tick();
        EXPECT_EQ(Shown(&StatusLine::StateLabel), c.state) << c.name;
        EXPECT_EQ(window.LinkState().Count(), c.afterThreeTicks) << c.name;
        EXPECT_EQ(Shown(&StatusLine::CountersLabel),
                  window.LinkState().CountersText(f_.clock.Now()))
            << c.name;

        // The line clears: the next transaction is good again.
        f_.Slave().Faults() = {};
        // One poll is enough to recover, and it adds one good reply: 7 becomes 8 on the clean
        // line, 4 becomes 5 after a fault.
        f_.Tick();
        EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling") << c.name;
        EXPECT_EQ(window.LinkState().Count().good, c.afterThreeTicks.good + 1) << c.name;
    }
}

TEST_F(StatusLineTest, ShowsPortRateUnitTypeAndTheLastGoodReply) {
    const std::pair<uint16_t, const char*> types[] = {
        {10006, "10006 basic"},
        {10007, "10007 RS422/485 and pressure compensation"},
        {10008, "10008 with debounce"}};
    for (const auto& [type, text] : types) {
        UnitConfig unit;
        unit.unitType = type;
        Start(unit);
        // Nothing has been polled yet, so the port is still closed and the type unknown. The
        // single tick below is enough to open the port, read the type and record a good reply.
        EXPECT_EQ(Shown(&StatusLine::StateLabel), "Port closed");
        EXPECT_EQ(Shown(&StatusLine::UnitLabel), "") << "not read yet";
        EXPECT_EQ(Shown(&StatusLine::LastGoodLabel), "no good reply yet");
        f_.Ticks(1);
        EXPECT_EQ(Shown(&StatusLine::PortLabel), "ttySIM0  57600");
        EXPECT_TRUE(f_.Window().Status()->PortLabel()->toolTip().startsWith(
            "No adapter the system names"));
        EXPECT_EQ(Shown(&StatusLine::UnitLabel), text);
        // Only the shape of the time is checked, not its value.
        EXPECT_TRUE(QRegularExpression("^last good \\d\\d:\\d\\d:\\d\\d$")
                        .match(QString::fromStdString(Shown(&StatusLine::LastGoodLabel)))
                        .hasMatch())
            << Shown(&StatusLine::LastGoodLabel);
    }
}

TEST_F(StatusLineTest, AMissingPortIsNamedAndSetupIsOneClickAway) {
    TFmain& window = Start();
    // isVisible() is true only inside a shown window, so without this the checks of the setup
    // button would mean nothing.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPushButton* setup = window.Status()->SetupButton();
    EXPECT_FALSE(setup->isVisible());

    f_.portPresent = false;
    f_.Tick();
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Port not found: /dev/ttySIM0");
    EXPECT_TRUE(setup->isVisible());

    // The click opens the port setup; the operator cancels it here.
    QString opened;
    // Queued before the click, because the click does not return while the modal dialog is open;
    // the timer fires in the dialog's own event loop and closes it. If no dialog opens, the title
    // stays empty and the check below reports it.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = dialog->windowTitle();
            dialog->close();
        }
    });
    QTest::mouseClick(setup, Qt::LeftButton);
    EXPECT_FALSE(opened.isEmpty()) << "no dialog opened";

    f_.portPresent = true;
    // With the window's timer stopped, the tick that follows is what polls.
    window.Tmodbus().stop();
    f_.Tick();
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling");
    EXPECT_FALSE(setup->isVisible());
}

TEST_F(StatusLineTest, AutoBaudSaysWhatItFound) {
    UnitConfig unit;
    unit.baudRate = 9600;
    TFmain& window = Start(unit);
    window.AutoBaud1()->trigger();
    EXPECT_EQ(Shown(&StatusLine::DetectionLabel), "Unit found at 9600 baud");
    EXPECT_EQ(Shown(&StatusLine::PortLabel), "ttySIM0  9600");
    EXPECT_TRUE(f_.dialogs.warnings.empty());

    f_.Slave().Faults().silence = 1;
    window.AutoBaud1()->trigger();
    EXPECT_EQ(Shown(&StatusLine::DetectionLabel), "No unit answered at any rate");
    ASSERT_EQ(f_.dialogs.warnings.size(), 1u);
    const std::string& warning = f_.dialogs.warnings[0];
    // rfind with position 0 can match only at the start, so this tests a prefix; the cable and
    // port hints follow somewhere after it.
    EXPECT_EQ(warning.rfind("No unit answered at any rate", 0), 0u) << warning;
    // Beside the window, not modal: the poll goes on behind it.
    EXPECT_EQ(f_.dialogs.warningsBeside, f_.dialogs.warnings);
    // The poll timer has to be running again after a detection that found nothing, too.
    EXPECT_TRUE(window.Tmodbus().isActive());
    EXPECT_NE(warning.find("cable"), std::string::npos) << warning;
    EXPECT_NE(warning.find("port"), std::string::npos) << warning;
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

// The window painted anew from scratch.
QImage FreshlyPainted(QWidget& window) {
    // Comparing two QImages also compares their formats, so the picture is brought to a fixed one
    // first.
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}


// Builds a state independent of the window's own, whose number of good replies sets how wide the
// counters get: 123456 against 7.
LinkStatus PollingWith(uint64_t goodReplies) {
    LinkStatus status;
    status.SetPort("/dev/ttySIM0", 57600);
    status.SetUnitType(10008);
    for (uint64_t i = 0; i < goodReplies; ++i) status.TransactionEnded(LinkOutcome::Good, 0, 0);
    return status;
}

TEST_F(StatusLineTest, EveryTextChangeReachesTheScreenInItsPlace) {
    TFmain& window = StartSteady();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StatusLine* status = window.Status();
    LinkStatus missing = PollingWith(3);
    missing.PortNotFound("/dev/ttySIM0");
    // The order matters, since each step starts from what the one before left on the screen. Going
    // from long counters to short ones, or from a shown row to none, is where stale pixels or an
    // old layout would remain.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"a poll", [this] { f_.Tick(); }},
        {"counters a digit longer", [status] { status->Show(PollingWith(123456), 10000); }},
        {"counters shorter again", [status] { status->Show(PollingWith(7), 20000); }},
        {"a notice", [status] { status->ShowNotice("Settings written to the unit"); }},
        {"the value log's row", [status] { status->ShowLogState("Logging to /tmp/values.csv"); }},
        {"the row gone again", [status] { status->ShowLogState(""); }},
        {"a missing port and its button", [status, missing] { status->Show(missing, 0); }},
        {"the port back", [status] { status->Show(PollingWith(8), 30000); }},
        {"two more polls", [this] { f_.Ticks(2); }},
    };
    for (const auto& step : steps) {
        step.change();
        window.Tmodbus().stop();  // the steps poll, not the timer
        // Pending layout and paint events have to run before the screen is read, or the comparison
        // would catch the window halfway.
        LetTheWindowCatchUp();
        EXPECT_EQ(OnScreen(window), FreshlyPainted(window)) << step.name;
        for (QLabel* label : status->findChildren<QLabel*>()) {
            // A hidden label takes no part in the layout, so its size says nothing.
            if (!label->isVisible()) continue;
            const std::string name = label->objectName().toStdString();
            // The picture comparison cannot see a clipped text, because a fresh paint would clip
            // it in the same way. Sizes and position are therefore checked on their own.
            EXPECT_GE(label->width(), label->sizeHint().width()) << step.name << ": " << name;
            EXPECT_GE(label->height(), label->sizeHint().height()) << step.name << ": " << name;
            EXPECT_TRUE(
                status->rect().contains(QRect(label->mapTo(status, QPoint()), label->size())))
                << step.name << ": " << name;
        }
    }
}

}  // namespace

namespace {

// A port that fails under the poll is not "Polling" any more: the status line
// says so with the one error box, and the next good reply puts it right.
TEST_F(StatusLineTest, APortThatFailsIsShownClosedUntilTheUnitAnswersAgain) {
    StartSteady();
    ASSERT_EQ(Shown(&StatusLine::StateLabel), "Polling");

    f_.SimPort().PullCable();
    // Three polls meet the dead port, yet only one error box may come of it.
    f_.Ticks(3);
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Port closed");
    EXPECT_EQ(f_.dialogs.errors.size(), 1u);

    f_.SimPort().PlugCable();
    f_.Ticks(2);
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling");
}

}  // namespace

namespace {

// The status line says what the tool is doing: polling, paused while the
// configuration tab is shown, the output test.
TEST_F(StatusLineTest, SaysWhenPollingIsPausedAndWhenTheOutputTestRuns) {
    StartupSettings settings;
    settings.outputCycleShown = true;
    TFmain& window = Start({}, settings);
    f_.Ticks(4);
    ASSERT_EQ(Shown(&StatusLine::StateLabel), "Polling");

    // The state must change with the switch of tabs itself, before any tick.
    window.PageControl1()->setCurrentWidget(window.TSconfig());
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling paused");
    // The configuration tab's own reads leave it paused.
    f_.Ticks(2);
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling paused");

    window.PageControl1()->setCurrentWidget(window.TSinfo());
    f_.Tick();
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling");

    window.Info().CBcycle->setChecked(true);
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Output test running");
    f_.Ticks(4);
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Output test running");
    f_.Slave().Faults().silence = 1;
    f_.Tick();
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Output test: no reply");
    // The line is cleared before the test is switched off, so that the unit can answer when its
    // outputs are restored.
    f_.Slave().Faults() = {};
    window.Info().CBcycle->setChecked(false);
    f_.Ticks(6);  // the restore goes out
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling");
}

// A message about an earlier event goes once the state it describes has
// changed.
TEST_F(StatusLineTest, WhatAutoBaudFoundAndWhereTheReportWentGoWhenTheStateChanges) {
    UnitConfig unit;
    unit.baudRate = 9600;
    TFmain& window = Start(unit);
    f_.Tick();  // at 57600: no reply
    ASSERT_EQ(Shown(&StatusLine::StateLabel), "No reply");
    // One request, tried three times at the wrong rate.
    ASSERT_EQ(window.LinkState().Stats().Attempts(), 3u);
    window.AutoBaud1()->trigger();
    ASSERT_EQ(Shown(&StatusLine::DetectionLabel), "Unit found at 9600 baud");
    EXPECT_EQ(window.LinkState().Stats().Attempts(), 0u)
        << "what was counted at the wrong rate is gone";
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling");
    f_.Ticks(2);
    EXPECT_EQ(Shown(&StatusLine::DetectionLabel), "Unit found at 9600 baud")
        << "the unit still answers";
    window.Status()->ShowReportState("Report written to /tmp/visit.txt");
    f_.Tick();
    // The window is never shown in this test, so isVisible() would be false either way;
    // isVisibleTo() asks whether the label would appear if the status line did.
    EXPECT_TRUE(window.Status()->ReportLabel()->isVisibleTo(window.Status()));

    f_.Slave().Faults().silence = 1;
    f_.Tick();
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "No reply");
    EXPECT_EQ(Shown(&StatusLine::DetectionLabel), "");
    EXPECT_FALSE(window.Status()->ReportLabel()->isVisibleTo(window.Status()));
    EXPECT_EQ(Shown(&StatusLine::ReportLabel), "");
}

TEST_F(StatusLineTest, CountsEveryAttemptAndResetCountersStartsAgain) {
    TFmain& window = StartSteady();
    // Refers to the window's live statistics, so the same name shows the later polls and the
    // reset.
    const LineStats& stats = window.LinkState().Stats();
    ASSERT_EQ(stats.Requests(), 4u);
    ASSERT_EQ(stats.Attempts(), 4u);

    f_.Slave().Faults().silence = 1;
    f_.Tick();
    EXPECT_EQ(stats.Requests(), 5u);
    EXPECT_EQ(stats.Attempts(), 7u) << "a silent request is tried three times";
    EXPECT_EQ(stats.PerAttempt(), (OutcomeCounts{4, 3, 0, 0}));
    // Of the 7 attempts 3 failed, and 3 / 7 is 42.9 %. No time has to be advanced first, because
    // the change from "Polling" to "No reply" draws the counters at once.
    EXPECT_EQ(Shown(&StatusLine::CountersLabel),
              "requests 5  attempts 7  errors 42.9 % last min");
    EXPECT_EQ(window.Status()->CountersLabel()->toolTip().toStdString(),
              window.LinkState().CountersDetailText(f_.clock.Now()));

    window.ResetCounters1()->trigger();
    EXPECT_EQ(stats.Requests(), 0u);
    EXPECT_EQ(window.LinkState().Count(), OutcomeCounts{});
    // With no attempts there is nothing to divide by, so a dash stands in place of the percentage.
    EXPECT_EQ(Shown(&StatusLine::CountersLabel), "requests 0  attempts 0  errors - last min");
    f_.Slave().Faults() = {};
    f_.Tick();
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling");
    EXPECT_EQ(Shown(&StatusLine::CountersLabel), "requests 1  attempts 1  errors 0.0 % last min")
        << "a new state draws the counters at once";
}

// While the state stays, the counters are drawn once a second, not with every
// poll.
TEST_F(StatusLineTest, CountersOfASteadyLineAreDrawnOnceASecond) {
    TFmain& window = StartSteady();
    // Forces a redraw, so that the next one is a full period away when the three polls below
    // begin.
    f_.clock.Advance(StatusLine::CountsEveryMs);
    f_.Tick();
    const std::string drawn = Shown(&StatusLine::CountersLabel);
    ASSERT_EQ(drawn, window.LinkState().CountersText(f_.clock.Now()));

    const uint32_t drawnAt = f_.clock.Now();
    f_.Ticks(3);
    // Guards the test itself: if three ticks took a whole period, the counters would rightly be
    // redrawn and the check below would fail for the wrong reason.
    ASSERT_LT(f_.clock.Now() - drawnAt, StatusLine::CountsEveryMs);
    EXPECT_NE(window.LinkState().CountersText(f_.clock.Now()), drawn) << "the counts moved on";
    EXPECT_EQ(Shown(&StatusLine::CountersLabel), drawn) << "three polls later";

    f_.clock.Advance(StatusLine::CountsEveryMs);
    f_.Tick();
    EXPECT_EQ(Shown(&StatusLine::CountersLabel), window.LinkState().CountersText(f_.clock.Now()));
}

// The error box of a pulled cable closes itself once the port is back and a
// poll has gone through it; while the port stays away it stays.
TEST_F(StatusLineTest, ThePortFailureBoxClosesItselfWhenThePortIsBack) {
    for (const bool plugged : {true, false}) {
        SCOPED_TRACE(plugged ? "plugged back" : "left out");
        StartSteady();
        std::string stateWhileOpen;
        // Runs while the error box is open, so the ticks in here are polls made behind it. With
        // the cable plugged in, they reach the unit and the box closes; without it, the state
        // stays "Port closed".
        f_.dialogs.onError = [&](const std::string&) {
            if (plugged) f_.SimPort().PlugCable();
            f_.Ticks(2);
            stateWhileOpen = Shown(&StatusLine::StateLabel);
        };
        f_.SimPort().PullCable();
        f_.Ticks(2);
        EXPECT_EQ(f_.dialogs.errors.size(), 1u);
        EXPECT_EQ(f_.dialogs.errorBoxesClosed, plugged ? 1 : 0);
        EXPECT_EQ(stateWhileOpen, plugged ? "Polling" : "Port closed");
        // Clears the recorded errors and the count of closed boxes for the next pass, and drops
        // the callback, which refers to variables of this pass.
        f_.dialogs = {};
    }
}

}  // namespace

namespace {

// Runs `onWrite` as each request goes out, before it is sent.
class HookedPort final : public ForwardingPort {
public:
    // The base class is initialised first, so it gets its reference before the pointer is moved.
    // The move changes the owner, not the address, so the reference still points to the same port.
    HookedPort(std::unique_ptr<SimulatedPort> inner, std::function<void()> onWrite)
        : ForwardingPort(*inner), inner_(std::move(inner)), onWrite_(std::move(onWrite)) {}
    void Write(const uint8_t* data, int count) override {
        // Called before forwarding, so the hook sees the status line as it stands while the
        // request is still to go out.
        onWrite_();
        ForwardingPort::Write(data, count);
    }

private:
    std::unique_ptr<SimulatedPort> inner_;
    std::function<void()> onWrite_;
};

TEST_F(StatusLineTest, SaysAutoBaudIsTryingRatesWhileItDoes) {
    std::vector<std::string> statesSeen;
    // Set before Start, because the port is wrapped while the window is being made. The hook reads
    // the label at each request, which is the only chance to see it: the trigger returns when the
    // detection is over.
    f_.wrapPort = [this, &statesSeen](std::unique_ptr<SimulatedPort> port) {
        return std::make_unique<HookedPort>(std::move(port), [this, &statesSeen] {
            statesSeen.push_back(Shown(&StatusLine::StateLabel));
        });
    };
    UnitConfig unit;
    unit.baudRate = 9600;
    TFmain& window = Start(unit);
    f_.Tick();
    // Drops what the ordinary poll above recorded, leaving only the requests made from the
    // AutoBaud click on.
    statesSeen.clear();
    window.AutoBaud1()->trigger();
    ASSERT_GE(statesSeen.size(), 2u) << "a rate or more tried before 9600";
    for (size_t n = 0; n < statesSeen.size(); ++n)
        EXPECT_TRUE(statesSeen[n].starts_with("AutoBaud: trying ")) << statesSeen[n];
    EXPECT_EQ(Shown(&StatusLine::StateLabel), "Polling");
}

}  // namespace

namespace {

// Where the system told why replies are lost, the state's tooltip begins
// with it; without it, it says what the technician can try.
TEST(StatusLineHint, LostRepliesGiveTheSystemsCauseFirst) {
    StatusLine line;
    LinkStatus status;
    status.SetPort("/dev/ttyUSB0", 57600);
    const AttemptResult silent[] = {{LinkOutcome::NoReply}};
    status.TransactionEnded(LinkOutcome::NoReply, 0, 0, silent);
    line.Show(status, 0);
    EXPECT_TRUE(line.StateLabel()->toolTip().startsWith("The unit does not answer"));

    const std::string advice = "ModemManager runs, and /dev/ttyUSB0 appeared 2 s ago: ...";
    status.SetLineAdvice(advice);
    // State and time are the same as in the call before, and still the new advice has to reach the
    // tooltip.
    line.Show(status, 0);
    EXPECT_TRUE(line.StateLabel()->toolTip().startsWith(QString::fromStdString(advice) + "\n\n"))
        << line.StateLabel()->toolTip().toStdString();

    const AttemptResult damaged[] = {{LinkOutcome::Damaged, DamageReason::CutShort}};
    status.TransactionEnded(LinkOutcome::Damaged, 0, 0, damaged);
    line.Show(status, 0);
    // The advice outlasts the next transaction without being set again. For this kind of damage
    // nothing is added after it, so the tooltip is the advice alone.
    EXPECT_EQ(line.StateLabel()->toolTip().toStdString(), advice);
}

}  // namespace
