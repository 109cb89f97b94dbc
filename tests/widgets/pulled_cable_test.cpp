// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter pulled out of the machine at every point of a poll
// transaction, of the configuration tab's drain and reads, of baud-rate
// detection and of an Apply, on the whole window over the simulated unit and
// a fake clock. Each time: the window comes back from the pull within bounded
// time, the port's own message is in the error box, polling is stopped or
// running as the event that was interrupted leaves it, and once the cable is
// back only the operator's own actions reach the unit: no output command,
// no configuration write and no rest of an interrupted Apply.

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "support/counting_port.h"
#include "support/operator_input.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "unit/register_map.h"
#include "widgets/settings_file.h"

namespace {

using Requests = std::vector<std::string>;

// The simulated port with a cable that comes out after a given number of
// operations of the link (bytes waiting asked, byte read, frame written).
class CablePuller final : public CountingPort {
public:
    explicit CablePuller(std::unique_ptr<SimulatedPort> port)
        : CountingPort(*port), sim_(std::move(port)) {}

    // Counts from now; the operation after `operations` finds the cable out.
    void PullAfter(int operations) {
        pullAt_ = operations;
        StartCountAgain();
    }
    void Plug() {
        sim_->PlugCable();
        pullAt_ = -1;
    }
    bool Pulled() const { return pulled_; }
    std::function<void()> onPull;

private:
    void BeforeOperation(uint64_t operation) override {
        if (pullAt_ >= 0 && operation == static_cast<uint64_t>(pullAt_) && !pulled_) {
            pulled_ = true;
            sim_->PullCable();
            if (onPull) onPull();
        }
    }

    std::unique_ptr<SimulatedPort> sim_;
    int pullAt_ = -1;
    bool pulled_ = false;
};

bool IsRead(const std::string& request) {
    return request.rfind("read ", 0) == 0;
}

// One window, polled into its steady phase, with its cable on a puller.
struct PulledWindow {
    explicit PulledWindow(const UnitConfig& unit = {}) {
        f.paths = DeriveExePaths(folder.PathOf("tool"));
        f.wrapPort = [this](std::unique_ptr<SimulatedPort> sim) {
            auto port = std::make_unique<CablePuller>(std::move(sim));
            cable = port.get();
            return port;
        };
        StartupSettings settings;
        settings.rtuBaud = 57600;
        f.CreateOnSimulatedUnit(settings, unit);
        f.Ticks(4);
        f.TakeRequests();
        // A pulled USB adapter takes its device with it.
        cable->onPull = [this] { f.portPresent = false; };
    }

    TFmain& Window() { return f.Window(); }


    // Ticks as the timer runs them: only while it is on.
    void TicksWhileRunning(int count) {
        for (int i = 0; i < count && Window().Tmodbus().isActive(); ++i) f.Tick();
    }

    void PlugBackIn() {
        cable->Plug();
        f.portPresent = true;
    }

    TempFolder folder;
    WindowFixture f;
    CablePuller* cable = nullptr;
};

// Pull points spread over all `total` operations, at most about `wanted`.
std::vector<int> PullPoints(int total, int wanted) {
    std::vector<int> points;
    const int step = std::max(1, total / wanted);
    for (int at = 0; at < total; at += step) points.push_back(at);
    return points;
}

constexpr uint64_t kLongestRecoveryMs = 10'000;

// What an interrupted run must show: one box per failed handler, each with
// the port's own message, and no wait beyond a detection's worth.
void ExpectPortErrorShown(const PulledWindow& w, size_t mostBoxes, int at) {
    ASSERT_GE(w.f.dialogs.errors.size(), 1u) << "pull at " << at;
    EXPECT_LE(w.f.dialogs.errors.size(), mostBoxes) << "pull at " << at;
    for (const std::string& message : w.f.dialogs.errors) {
        const bool portMessage = message.find("Input/output error") != std::string::npos ||
                                 message.find("Unable to open port") != std::string::npos;
        EXPECT_TRUE(portMessage) << message << " (pull at " << at << ")";
    }
}

// Once the cable is back in: the operator goes to the configuration tab and
// back, which restarts polling; everything the unit gets is a read, or the
// poll cycle's write of the drive it last read back to the output command
// (the first tick back from the configuration tab runs phase 3), which leaves
// every output as the unit has it.
void ExpectOnlyReadsAfterReplug(PulledWindow& w, int at) {
    w.f.TakeRequests();
    const size_t boxes = w.f.dialogs.errors.size();
    const std::string sameDrive = "write " +
                                  std::to_string(w.f.Unit().Register(reg::kOutputCommand)) +
                                  " to " + std::to_string(reg::kOutputCommand);
    w.PlugBackIn();
    OperatorSelects(w.Window().PageControl1(), w.Window().TSconfig());
    // Changes an interrupted Apply left marked are asked about on leaving.
    w.f.dialogs.choices = {"Discard"};
    OperatorSelects(w.Window().PageControl1(), w.Window().TSinfo());
    EXPECT_TRUE(w.Window().Tmodbus().isActive()) << "pull at " << at;
    w.TicksWhileRunning(12);
    const Requests sent = w.f.TakeRequests();
    EXPECT_FALSE(sent.empty()) << "polling resumed, pull at " << at;
    for (const std::string& request : sent)
        EXPECT_TRUE(IsRead(request) || request == sameDrive)
            << request << " sent unasked, pull at " << at;
    EXPECT_EQ(w.f.dialogs.errors.size(), boxes) << "pull at " << at;
}

// Operations a clean run of `action` makes, for spreading the pull points.
int OperationsOf(const std::function<void(PulledWindow&)>& action, const UnitConfig& unit = {}) {
    PulledWindow w(unit);
    w.cable->PullAfter(-1);
    action(w);
    return static_cast<int>(w.cable->Operations());
}

// --- in the middle of poll transactions ----------------------------------------

TEST(PulledCableTest, DuringPollTransactionsOneErrorShowsAndThePortIsLookedForAgain) {
    const auto poll = [](PulledWindow& w) { w.TicksWhileRunning(6); };
    const int total = OperationsOf(poll);
    ASSERT_GT(total, 50);
    int runs = 0;
    for (int at : PullPoints(total, 150)) {
        PulledWindow w;
        w.cable->PullAfter(at);
        const uint64_t sleptBefore = w.f.clock.SleptMs();
        // Ticks keep coming as long as the window leaves the timer on.
        w.TicksWhileRunning(30);
        ASSERT_TRUE(w.cable->Pulled()) << at;
        EXPECT_LT(w.f.clock.SleptMs() - sleptBefore, kLongestRecoveryMs) << at;
        // However long the port stays away: one box.
        ExpectPortErrorShown(w, 1, at);
        EXPECT_TRUE(w.Window().Tmodbus().isActive()) << "the timer keeps looking for the port";
        EXPECT_FALSE(w.Window().RtuPort().Connected()) << at;
        ExpectOnlyReadsAfterReplug(w, at);
        ++runs;
    }
    EXPECT_GE(runs, 50);
    RecordProperty("repetitions", runs);
}

// --- in the middle of the configuration tab's drain and reads -------------------

TEST(PulledCableTest, DuringTheConfigTabsLoadingTheErrorShowsAndPollingStaysOff) {
    const auto load = [](PulledWindow& w) { OperatorSelects(w.Window().PageControl1(), w.Window().TSconfig()); };
    const int total = OperationsOf(load);
    ASSERT_GT(total, 50) << "the drain alone asks for bytes every millisecond";
    int runs = 0;
    for (int at : PullPoints(total, 150)) {
        PulledWindow w;
        w.cable->PullAfter(at);
        const uint64_t sleptBefore = w.f.clock.SleptMs();
        load(w);
        ASSERT_TRUE(w.cable->Pulled()) << at;
        EXPECT_LT(w.f.clock.SleptMs() - sleptBefore, kLongestRecoveryMs) << at;
        ExpectPortErrorShown(w, 1, at);
        EXPECT_EQ(w.Window().PageControl1()->currentWidget(), w.Window().TSconfig());
        EXPECT_FALSE(w.Window().Tmodbus().isActive()) << at;
        ExpectOnlyReadsAfterReplug(w, at);
        ++runs;
    }
    EXPECT_GE(runs, 50);
    RecordProperty("repetitions", runs);
}

// --- in the middle of baud-rate detection --------------------------------------

TEST(PulledCableTest, DuringDetectionTheErrorShowsAndNoRateIsStored) {
    UnitConfig unit;
    unit.baudRate = 9600;  // the detection goes round most of its chain
    const auto detect = [](PulledWindow& w) { w.Window().AutoBaud1()->trigger(); };
    const int total = OperationsOf(detect, unit);
    ASSERT_GT(total, 50);
    int runs = 0;
    for (int at : PullPoints(total, 150)) {
        PulledWindow w(unit);
        w.cable->PullAfter(at);
        const uint64_t sleptBefore = w.f.clock.SleptMs();
        detect(w);
        ASSERT_TRUE(w.cable->Pulled()) << at;
        EXPECT_LT(w.f.clock.SleptMs() - sleptBefore, kLongestRecoveryMs) << at;
        ExpectPortErrorShown(w, 1, at);
        EXPECT_EQ(SettingsFile(w.f.paths.IniPath).IniReadString("COMMS", "RTUBAUD", "<none>"),
                  "<none>")
            << "nothing found, nothing stored; pull at " << at;
        ExpectOnlyReadsAfterReplug(w, at);
        ++runs;
    }
    EXPECT_GE(runs, 50);
    RecordProperty("repetitions", runs);
}

// --- in the middle of an Apply ------------------------------------------------

// The operator's changes: an input inversion, the timeout, the debounce and
// the unit's line rate, which makes Apply end with a detection.
void ChangeSettingsAndApply(PulledWindow& w) {
    const ConfigTabControls& c = w.Window().Config();
    c.CBinvdigin(2)->click();
    c.LEfwdrevtout->setText("9");
    c.LEdebounce->setText("120");
    const int index = c.CBbaud422->findText("19200");
    c.CBbaud422->setCurrentIndex(index);
    emit c.CBbaud422->activated(index);
    QTest::mouseClick(c.Bapply, Qt::LeftButton);
}

TEST(PulledCableTest, DuringApplyTheRestOfTheApplyNeverRuns) {
    // The requests of an Apply that nothing interrupts.
    Requests whole;
    int total = 0;
    {
        PulledWindow w;
        OperatorSelects(w.Window().PageControl1(), w.Window().TSconfig());
        w.f.TakeRequests();
        w.cable->PullAfter(-1);
        ChangeSettingsAndApply(w);
        total = w.cable->Operations();
        whole = w.f.TakeRequests();
        ASSERT_TRUE(w.f.dialogs.errors.empty());
    }
    ASSERT_GT(total, 50);
    int runs = 0;
    for (int at : PullPoints(total, 200)) {
        PulledWindow w;
        OperatorSelects(w.Window().PageControl1(), w.Window().TSconfig());
        w.f.TakeRequests();
        w.cable->PullAfter(at);
        const uint64_t sleptBefore = w.f.clock.SleptMs();
        ChangeSettingsAndApply(w);
        ASSERT_TRUE(w.cable->Pulled()) << at;
        EXPECT_LT(w.f.clock.SleptMs() - sleptBefore, kLongestRecoveryMs) << at;
        ExpectPortErrorShown(w, 1, at);

        // Stopped where the port failed: what went out is the start of the
        // whole Apply, and the window waits on the tab for the operator.
        const Requests sent = w.f.TakeRequests();
        ASSERT_LE(sent.size(), whole.size()) << at;
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), whole.begin())) << at;
        EXPECT_EQ(w.Window().PageControl1()->currentWidget(), w.Window().TSconfig()) << at;
        EXPECT_FALSE(w.Window().Tmodbus().isActive()) << at;
        EXPECT_FALSE(w.Window().Config().Bapply->isHidden()) << at;
        const bool baudWritten =
            std::find(sent.begin(), sent.end(), "write 4 to 1017") != sent.end();
        // A step that did not run keeps its flag; one cut off while its
        // reply came in keeps it too, so the next Apply sends it again.
        if (!baudWritten) {
            EXPECT_TRUE(w.Window().ConfigPage().Edits().Marked(SettingId::Baud422)) << "pull at " << at;
        }
        if (w.Window().ConfigPage().Edits().Marked(SettingId::Baud422) == 0) {
            EXPECT_TRUE(baudWritten) << "pull at " << at;
        }

        ExpectOnlyReadsAfterReplug(w, at);
        ++runs;
    }
    EXPECT_GE(runs, 50);
    RecordProperty("repetitions", runs);
}

}  // namespace
