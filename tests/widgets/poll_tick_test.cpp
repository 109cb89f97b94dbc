// SPDX-License-Identifier: GPL-3.0-or-later
// The poll tick of the main window against the simulated unit: the timer, the
// output test driven by the window's controls (the rules of the phase and the
// test are the poll cycle's own tests), the port, and what the information
// tab then shows.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <algorithm>
#include <string>
#include <vector>

#include "support/poll_phase_print.h"
#include "support/window_fixture.h"
#include "unit/display_text.h"
#include "unit/register_map.h"

namespace {

using Requests = std::vector<std::string>;

const std::string kReadInfo = "read 1000x18";
const std::string kReadRange = "read 1200x36";
const std::string kReadLive = "read 1100x86";  // the simulated unit has the extended features
const QColor kSilver(192, 192, 192);
const QColor kLime(0, 255, 0);
const QColor kClosedRed(255, 48, 48);

// The unit is asked who it is right before every word of the output test.
std::string Write1003(uint16_t value) {
    return kReadInfo + " + write " + std::to_string(value) + " to 1003";
}

QColor PanelColour(const QLabel* panel) {
    return panel->palette().color(QPalette::Window);
}

class PollTickTest : public ::testing::Test {
protected:
    TFmain& Start(StartupSettings settings = {}, const UnitConfig& unit = {}) {
        settings.outputCycleShown = true;
        return f_.CreateOnSimulatedUnit(settings, unit);
    }
    // Start-up done: the serial number confirmed, the pressure range read and
    // one live block decoded; the next tick reads the live block again.
    TFmain& StartSteady(StartupSettings settings = {}) {
        Start(settings);
        f_.Ticks(4);
        f_.TakeRequests();
        return f_.Window();
    }
    // The unit's output drive, set as another master would set it.
    void SetUnitDrive(uint16_t drive) {
        ASSERT_EQ(f_.Unit().Write(reg::kOutputCommand, {drive}), ExceptionCode::None);
    }
    void SetUnitOutputInversion(uint16_t mask) {
        ASSERT_EQ(f_.Unit().Write(reg::kWriteUnlock, {reg::kDefaultWriteUnlockCode}),
                  ExceptionCode::None);
        ASSERT_EQ(f_.Unit().Write(reg::kDigOutInvert, {mask}), ExceptionCode::None);
    }
    // The requests of each of the next `count` ticks joined by " + ",
    // "none" for a tick that sent nothing.
    Requests TickRequests(int count) {
        Requests sent;
        for (int i = 0; i < count; ++i) {
            f_.Tick();
            std::string tick;
            for (const std::string& request : f_.TakeRequests())
                tick += (tick.empty() ? "" : " + ") + request;
            sent.push_back(tick.empty() ? "none" : tick);
        }
        return sent;
    }
    // Outputs shown CLOSED, as a drive word (bit n-1 for Pdigout n), checking
    // that each panel's colour goes with its text.
    uint16_t ClosedOutputsShown() const {
        uint16_t closed = 0;
        for (int n = 1; n <= reg::kDigitalOutputs; ++n) {
            const QLabel* panel = Info().Pdigout(n);
            if (panel->text() == "CLOSED") {
                closed |= 1u << (n - 1);
                EXPECT_EQ(PanelColour(panel), kClosedRed) << n;
            } else {
                EXPECT_EQ(panel->text(), "OPEN") << n;
                EXPECT_EQ(PanelColour(panel), kSilver) << n;
            }
        }
        return closed;
    }
    const InfoTabControls& Info() const { return f_.Window().Info(); }
    const ConfigTabControls& Config() const { return f_.Window().Config(); }
    PollPhase Phase() { return f_.Window().Cycle().Phase(); }
    bool Polling() { return f_.Window().Tmodbus().isActive(); }

    WindowFixture f_;
};

// --- phase sequences ------------------------------------------------------------

TEST_F(PollTickTest, StartUpConfirmsTheSerialThenReadsTheRangeThenTheLiveBlock) {
    struct Row {
        int tick;
        std::string request;
        std::string serialShown;
    };
    const Row rows[] = {
        {1, kReadInfo, ""},  // read once: not yet confirmed
        {2, kReadInfo, "001234-56789A"},
        {3, kReadRange, "001234-56789A"},
        {4, kReadLive, "001234-56789A"},
        {5, kReadLive, "001234-56789A"},
    };
    Start();
    for (const Row& row : rows) {
        EXPECT_EQ(TickRequests(1), Requests{row.request}) << "tick " << row.tick;
        EXPECT_EQ(Info().Psno->text().toStdString(), row.serialShown) << "tick " << row.tick;
        EXPECT_TRUE(Polling()) << "tick " << row.tick;
        EXPECT_EQ(f_.Window().Tmodbus().interval(), 75) << "PollInterval from the first tick on";
    }
    EXPECT_EQ(f_.presenceAsked, std::vector<std::string>{WindowFixture::kSimDevice})
        << "asked only while the link was not yet good";
    EXPECT_TRUE(f_.SimPort().Connected());
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

TEST_F(PollTickTest, UnitTypeDecidesTheLiveBlockLengthAndTheExtendedControls) {
    struct Case {
        uint16_t unitType;
        std::string liveRead;
        bool extended;
        bool debounce;
    };
    const Case cases[] = {{10006, "read 1100x50", false, false},
                          {10007, "read 1100x86", true, false},
                          {10008, "read 1100x86", true, true}};
    for (const Case& c : cases) {
        UnitConfig unit;
        unit.unitType = c.unitType;
        Start({}, unit);
        EXPECT_EQ(TickRequests(4), (Requests{kReadInfo, kReadInfo, kReadRange, c.liveRead}))
            << c.unitType;
        // As the window holds them, not whether the page is on screen: the
        // information tab's with each info read, the configuration tab's
        // once it is shown.
        f_.Window().PageControl1()->setCurrentWidget(f_.Window().TSconfig());
        for (QWidget* extended :
             {static_cast<QWidget*>(Config().GBcom1), static_cast<QWidget*>(Config().GBprescomp),
              static_cast<QWidget*>(Info().Pcor), static_cast<QWidget*>(Info().Lpcor)}) {
            EXPECT_EQ(extended->isHidden(), !c.extended)
                << c.unitType << ' ' << extended->objectName().toStdString();
        }
        EXPECT_EQ(Config().LEdebounce->isHidden(), !c.debounce) << c.unitType;
    }
}

TEST_F(PollTickTest, CycleOutputsWalksOneBitOnEverySecondTick) {
    StartSteady();
    Info().CBcycle->click();
    ASSERT_TRUE(Info().CBcycle->isChecked());
    EXPECT_TRUE(f_.Window().Outputs().HoldOutputs);
    EXPECT_TRUE(f_.TakeRequests().empty()) << "a click sends nothing";

    const Requests expected = {kReadLive, Write1003(1),  kReadLive, Write1003(2),
                               kReadLive, Write1003(4),  kReadLive, Write1003(8),
                               kReadLive, Write1003(16), kReadLive, Write1003(1)};
    Requests sent;
    uint16_t lastWritten = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        sent.push_back(TickRequests(1).front());
        // The read after a write shows the contact that write closed.
        if (i % 2 == 0) {
            EXPECT_EQ(ClosedOutputsShown(), lastWritten) << "tick " << i + 5;
        }
        lastWritten = static_cast<uint16_t>(f_.Unit().Register(reg::kOutputCommand));
    }
    EXPECT_EQ(sent, expected);
}

TEST_F(PollTickTest, OpenOutputsWritesTheInversionMaskAndEveryOutputShowsOpen) {
    Start();
    SetUnitOutputInversion(0x0A);
    SetUnitDrive(5);
    f_.Ticks(4);
    f_.TakeRequests();
    EXPECT_EQ(ClosedOutputsShown(), 0x0F) << "drive 5 against inversion 0A";

    Info().Bclroutputs->click();
    EXPECT_TRUE(f_.TakeRequests().empty()) << "nothing is sent at once";
    EXPECT_EQ(TickRequests(3), (Requests{kReadLive, Write1003(0x0A), kReadLive}));
    EXPECT_EQ(ClosedOutputsShown(), 0);
    EXPECT_FALSE(f_.Window().Outputs().CycleRestorePending);
    EXPECT_FALSE(f_.Window().Outputs().HoldOutputs);
}

// --- the timer ---------------------------------------------------------------------

TEST_F(PollTickTest, TheTickRestartsTheTimerOnlyWhileTheInfoTabIsActive) {
    TFmain& window = StartSteady();
    const std::pair<QWidget*, bool> pages[] = {{window.TSconfig(), false}, {window.TSinfo(), true}};
    for (const auto& [page, restarted] : pages) {
        window.PageControl1()->setCurrentWidget(page);
        f_.TakeRequests();  // loading the configuration tab reads the unit
        window.Tmodbus().start();
        f_.Tick();
        EXPECT_EQ(Polling(), restarted) << page->objectName().toStdString();
    }
}

TEST_F(PollTickTest, TimeoutOfTmodbusRunsTheTick) {
    TFmain& window = Start();
    const QDeadlineTimer deadline(3000);
    while (f_.SimPort().Requests().size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(f_.SimPort().Requests().size(), 2u) << "the first tick comes 500 ms after start";
    EXPECT_EQ(window.Tmodbus().interval(), 75);
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

// A tick that comes while a job has the link waits for it, runs once right
// after it, and then restarts the timer.
TEST_F(PollTickTest, ATickDuringAJobRunsOnceRightAfterIt) {
    TFmain& window = StartSteady();
    window.Tmodbus().stop();
    // The job's good read of the identity moves the phase on by one: the tick
    // after it reads the pressure range.
    window.Cycle().StartFromIdentity();
    size_t requestsBeforeTheJobsOwn = 99;
    window.Cycle().Run(
        [&](Transactor& link) {
            window.TmodbusTimer();
            window.TmodbusTimer();  // asked twice while waiting: still one tick
            requestsBeforeTheJobsOwn = f_.TakeRequests().size();
            link.Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount, 0);
        },
        nullptr);

    EXPECT_EQ(requestsBeforeTheJobsOwn, 0u);
    const Requests requests = f_.TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], kReadInfo);
    EXPECT_EQ(requests[1], kReadRange);
    EXPECT_TRUE(Polling());
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

// What a job's end asks the operator (where to save, an error box) may stay
// open for long: a tick that fires meanwhile runs at once, not after it.
TEST_F(PollTickTest, ATickWhileAJobsEndIsStillOpenRunsAtOnce) {
    TFmain& window = StartSteady();
    window.Tmodbus().stop();
    size_t requestsWhileOpen = 99;
    window.Cycle().Run([](Transactor&) {},
                       [&] {
                           window.TmodbusTimer();
                           requestsWhileOpen = f_.TakeRequests().size();
                       });
    EXPECT_EQ(requestsWhileOpen, 1u);
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

// --- the port ----------------------------------------------------------------------

// The timer keeps looking for the port, so polling comes back by itself.
TEST_F(PollTickTest, APortAbsentAtStartIsClosedAndLookedForAgain) {
    Start();
    f_.portPresent = false;
    EXPECT_EQ(TickRequests(1), Requests{"none"});
    EXPECT_EQ(f_.presenceAsked, std::vector<std::string>{WindowFixture::kSimDevice});
    EXPECT_FALSE(f_.SimPort().Connected());
    EXPECT_FALSE(UnitAnswered(f_.Window().Unit()));
    EXPECT_FALSE(f_.Window().PortPresent());
    EXPECT_TRUE(Polling());
    EXPECT_EQ(Phase(), PollPhase::Info);
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

TEST_F(PollTickTest, APortThatCannotBeOpenedShowsItsErrorOnceAndIsTriedAgain) {
    struct Case {
        const char* name;
        int ticksBefore;
        bool commsOk;
    };
    const Case cases[] = {{"at start", 0, false}, {"closed while polling", 4, true}};
    for (const Case& c : cases) {
        Start();
        f_.Ticks(c.ticksBefore);
        f_.TakeRequests();
        f_.dialogs.errors.clear();
        f_.Window().RtuPort().Close();
        f_.SimPort().PullCable();

        EXPECT_EQ(TickRequests(1), Requests{"none"}) << c.name;
        EXPECT_EQ(
            f_.dialogs.errors,
            std::vector<std::string>{"Unable to open port /dev/ttySIM0: No such file or directory"})
            << c.name;
        EXPECT_TRUE(Polling()) << c.name;
        // Whatever answers once the port is back is confirmed first.
        EXPECT_EQ(Phase(), PollPhase::Info) << c.name;
        EXPECT_EQ(UnitAnswered(f_.Window().Unit()), c.commsOk) << c.name;
        // However long it stays away: one box.
        EXPECT_EQ(TickRequests(3), (Requests{"none", "none", "none"})) << c.name;
        EXPECT_EQ(f_.dialogs.errors.size(), 1u) << c.name;
    }
}

TEST_F(PollTickTest, APortFailingInATransactionIsShownAfterTheRestartAndTheNextTickFindsItGone) {
    StartSteady();
    f_.SimPort().PullCable();
    bool pollingWhileShown = false;
    f_.dialogs.onError = [&](const std::string&) { pollingWhileShown = Polling(); };

    EXPECT_EQ(TickRequests(1), Requests{"none"});
    ASSERT_EQ(f_.dialogs.errors.size(), 1u);
    EXPECT_NE(f_.dialogs.errors[0].find("/dev/ttySIM0"), std::string::npos) << f_.dialogs.errors[0];
    EXPECT_TRUE(pollingWhileShown) << "the timer runs again before the error box";
    EXPECT_EQ(Phase(), PollPhase::Info);

    f_.portPresent = false;
    f_.presenceAsked.clear();
    EXPECT_EQ(TickRequests(1), Requests{"none"});
    EXPECT_EQ(f_.presenceAsked.size(), 1u);
    EXPECT_FALSE(f_.SimPort().Connected());
    EXPECT_TRUE(Polling());
    EXPECT_EQ(f_.dialogs.errors.size(), 1u);

    // The port comes back: the next tick opens it and polling goes on, from
    // the unit's identity, without a change of tab.
    f_.portPresent = true;
    f_.SimPort().PlugCable();
    EXPECT_EQ(TickRequests(1), Requests{kReadInfo});
    EXPECT_TRUE(UnitAnswered(f_.Window().Unit()));
    EXPECT_TRUE(f_.SimPort().Connected());
    EXPECT_EQ(f_.dialogs.errors.size(), 1u);
}

// The box waits in an event loop of its own, in which ticks go on: the port
// comes back for a tick and fails again while the first box is still open.
TEST_F(PollTickTest, APortFailingAgainWhileItsErrorBoxIsOpenAddsNoBoxOnTop) {
    StartSteady();
    int boxesOpen = 0;
    int mostOpen = 0;
    bool replugged = false;
    f_.dialogs.onError = [&](const std::string&) {
        mostOpen = std::max(mostOpen, ++boxesOpen);
        if (!replugged) {
            replugged = true;
            f_.SimPort().PlugCable();
            f_.Tick();  // gets through
            ASSERT_TRUE(UnitAnswered(f_.Window().Unit()));
            f_.SimPort().PullCable();
            f_.Ticks(3);
        }
        --boxesOpen;
    };
    f_.SimPort().PullCable();
    f_.Tick();
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(f_.dialogs.errors.size(), 1u);
    EXPECT_TRUE(Polling());

    // Once that box is closed, a tick had got through since it came up: the
    // next failure is a new event and gets a box of its own.
    f_.SimPort().PlugCable();
    f_.Tick();
    f_.SimPort().PullCable();
    f_.Ticks(2);
    EXPECT_EQ(f_.dialogs.errors.size(), 2u);
    EXPECT_EQ(mostOpen, 1);
}

TEST_F(PollTickTest, AUnitThatFallsSilentRestartsTheCycleAtTheInfoBlock) {
    StartSteady();
    f_.Slave().Faults().silence = 1;
    f_.Tick();
    EXPECT_EQ(f_.TakeRequests(), (Requests{kReadLive, kReadLive, kReadLive})) << "three attempts";
    EXPECT_EQ(Phase(), PollPhase::Info);
    EXPECT_FALSE(UnitAnswered(f_.Window().Unit()));
    EXPECT_TRUE(Polling());
    EXPECT_EQ(Info().Psno->text(), "001234-56789A") << "panels keep their last texts";

    f_.Slave().Faults().silence = 0;
    f_.presenceAsked.clear();
    EXPECT_EQ(TickRequests(1), Requests{kReadInfo});
    EXPECT_EQ(f_.presenceAsked.size(), 1u) << "the port is checked again while the link is down";
    EXPECT_TRUE(UnitAnswered(f_.Window().Unit()));
}

// --- what the information tab shows -----------------------------------------------

double Number(const QLabel* panel) {
    bool ok = false;
    const double value = panel->text().section(' ', 0, 0, QString::SectionSkipEmpty).toDouble(&ok);
    EXPECT_TRUE(ok) << panel->objectName().toStdString() << ": " << panel->text().toStdString();
    return value;
}

std::string Text(const QLabel* panel) {
    return panel->text().toStdString();
}

// The unit's live values move; with an unpaced line the reply is complete the
// moment the request goes out, so the registers after a tick are the ones its
// reply carried.
TEST_F(PollTickTest, TheInfoTabShowsTheLiveUnit) {
    for (char16_t tempUnit : {u'F', u'C'}) {
        StartupSettings settings;
        settings.tempUnit = tempUnit;
        Start(settings);
        f_.SimPort().SetPaced(false);
        f_.clock.Advance(6000);  // an input has changed level by now
        f_.Ticks(6);
        const UnitModel& unit = f_.Unit();

        EXPECT_EQ(Text(Info().Psno), "001234-56789A");
        EXPECT_EQ(Text(Info().Pversion),
                  "1v01r05 [" + WordToHex(unit.Register(reg::kConfigCrc)) + "]");
        EXPECT_EQ(Text(Info().Ptick), std::to_string(unit.Pair(reg::kTick)));
        EXPECT_EQ(Text(Info().Ppollcnt), std::to_string(unit.Pair(reg::kPacketCount)));
        EXPECT_EQ(Text(Info().Panalcnt), std::to_string(unit.Pair(reg::kUpdateCount)));

        const double celsius = unit.Pair(reg::kTemperature) / 100.0;
        const double shown = tempUnit == u'F' ? celsius * 1.8 + 32 : celsius;
        EXPECT_NEAR(Number(Info().Ptemp), shown, 0.05);
        EXPECT_TRUE(Info().Ptemp->text().endsWith(QString(" \u00B0") + QChar(tempUnit)))
            << Text(Info().Ptemp);

        for (int i = 1; i <= reg::kChannels; ++i) {
            EXPECT_NEAR(Number(Info().Pfreq(i)), unit.Pair(reg::kFrequency1 + 2 * (i - 1)) / 1e5,
                        0.005)
                << i;
            EXPECT_EQ(Info().Pfreq(i)->text().size(), 7) << Text(Info().Pfreq(i));
            EXPECT_EQ(Text(Info().Pcnt(i)),
                      std::to_string(unit.Pair(reg::kPulseCount1 + 2 * (i - 1))));
        }
        for (int i = 1; i <= reg::kAnalogInputs; ++i) {
            EXPECT_NEAR(Number(Info().Panal(i)), unit.Pair(reg::kAnalog1 + 2 * (i - 1)) / 1e6,
                        0.00005)
                << i;
        }
        const uint32_t inputs = unit.Pair(reg::kDigInState);
        int inputsOn = 0;
        for (int i = 1; i <= reg::kDigitalInputs; ++i) {
            const bool high = (inputs >> (i - 1)) & 1;
            inputsOn += high;
            EXPECT_EQ(Text(Info().Pdigin(i)), high ? "ON-HI" : "OFF-LO") << i;
            EXPECT_EQ(PanelColour(Info().Pdigin(i)), high ? kLime : kSilver) << i;
        }
        EXPECT_GT(inputsOn, 0);
        EXPECT_EQ(ClosedOutputsShown(), 0);

        EXPECT_EQ(Text(Info().Ldin(1)), "Fwd Reset");
        EXPECT_EQ(Text(Info().Ldout(5)), "Return Piston");
        EXPECT_EQ(Text(Info().Pcor), "Disabled") << "no pressure source chosen on the unit";
        // Only the input and output panels change colour.
        EXPECT_EQ(PanelColour(Info().Ptemp), PanelColour(Info().Psno));
        EXPECT_NE(PanelColour(Info().Ptemp), kSilver);
    }
}

// The poll's reads go into the unit state; the configuration tab shows them
// once it is shown, and never mid-poll.
TEST_F(PollTickTest, TheUnitsSettingsReachTheConfigurationTabWhenItIsShown) {
    Start();
    QSignalSpy ma20Changed(Config().Epcorma20, &QLineEdit::textChanged);
    QSignalSpy baudPicked(Config().CBbaud422, &QComboBox::activated);
    QSignalSpy channelPicked(Config().CBpcorchan, &QComboBox::activated);
    f_.Ticks(3);
    EXPECT_EQ(ma20Changed.count(), 0) << "not drawn mid-poll";
    f_.Window().PageControl1()->setCurrentWidget(f_.Window().TSconfig());
    EXPECT_EQ(Config().Epcorslave->text(), "1");
    EXPECT_EQ(Config().Epcorreg->text(), "1");
    EXPECT_EQ(Config().Epcorma4->text(), "0.000");
    EXPECT_EQ(Config().Epcorma20->text(), "25.000");
    EXPECT_EQ(ma20Changed.count(), 1) << "the edit's change handling runs as after typing";
    EXPECT_EQ(Config().CBbaud422->currentText(), "57600");
    EXPECT_EQ(Config().CBpcorchan->currentText(), "Disabled");
    EXPECT_EQ(baudPicked.count() + channelPicked.count(), 0) << "no operator handler runs";
    EXPECT_FALSE(f_.Window().Unit().settings[SettingId::OutputInversion].Known())
        << "read with the live block";

    // Shown again after another info cycle with the same values: no change
    // handling runs.
    f_.Window().PageControl1()->setCurrentWidget(f_.Window().TSinfo());
    f_.Window().Cycle().StartFromIdentity();
    f_.Ticks(3);
    f_.Window().PageControl1()->setCurrentWidget(f_.Window().TSconfig());
    EXPECT_EQ(ma20Changed.count(), 1);
}

}  // namespace
