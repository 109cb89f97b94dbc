// SPDX-License-Identifier: GPL-3.0-or-later
// The poll tick over the real serial port on a pseudo-terminal, in real time:
// the simulated unit answers on the master end, and hanging the master up
// stands for an adapter pulled out while the tool polls.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>

#include "app/main_window.h"
#include "modbus/com_port.h"
#include "rtu_slave.h"
#include "support/fake_dialogs.h"
#include "support/poll_phase_print.h"
#include "support/pty_pair.h"
#include "support/served_port.h"
#include "support/window_fixture.h"
#include "unit_model.h"

namespace {

// The unit on the far end of the pty. It answers from the link's waits on
// the port: the request has gone out by then.
class UnitOnPty {
public:
    explicit UnitOnPty(PtyPair& pty) : pty_(pty) { clock_.start(); }

    void Serve() {
        if (hungUp_) return;
        // Whatever has come within 2 ms: the pair's read measures whole
        // milliseconds, so 1 would often end before looking at all.
        const std::vector<uint8_t> got = pty_.Read(256, 2);
        if (got.empty()) return;
        const auto now = static_cast<uint32_t>(clock_.elapsed());
        for (const Reply& reply : slave_.Receive(got.data(), got.size(), now))
            pty_.Write(reply.bytes);
    }
    void HangUp() {
        hungUp_ = true;
        pty_.CloseMaster();
    }

private:
    PtyPair& pty_;
    UnitModel unit_;
    RtuSlave slave_{unit_};
    QElapsedTimer clock_;
    bool hungUp_ = false;
};

class PollOnPtyTest : public ::testing::Test {
protected:
    // The window's link runs in line, on this thread: `serve` answers for
    // the unit while the link waits on the port.
    TFmain& Create(const std::string& portName, std::function<void()> serve = {},
                   std::function<bool(const std::string&)> portExists = PortExists) {
        StartupSettings settings;
        settings.rtuPort = portName;
        auto port = std::make_unique<ServedPort>(std::make_unique<ComPort>(), std::move(serve));
        window_ = std::make_unique<TFmain>(
            ExePaths{"/opt/tool/", "tool", "/opt/tool/tool.ini"}, settings, std::move(port),
            dialogs_,
            LinkEnvironment{clock_, [this, portExists = std::move(portExists)](
                                        const std::string& name) {
                                ++presenceChecks_;
                                return portExists(name);
                            }});
        return *window_;
    }
    // Runs one tick and returns how long it took, in milliseconds.
    qint64 Tick() {
        QElapsedTimer took;
        took.start();
        window_->TmodbusTimer();
        return took.elapsed();
    }

    // A transaction's waits are bounded (three attempts of 100 ms plus a
    // 50 ms drain each); far above that means a wait that did not end.
    static constexpr qint64 kNoHangMs = 3000;

    SystemClock clock_;
    int presenceChecks_ = 0;  // how often a tick asked whether the port exists
    FakeDialogs dialogs_;
    std::unique_ptr<TFmain> window_;
};

TEST_F(PollOnPtyTest, APtyHungUpWhilePollingFailsOneTransactionAndThePortIsLookedForAgain) {
    PtyPair pty;
    UnitOnPty unit(pty);
    TFmain& window = Create(pty.SlavePath(), [&] { unit.Serve(); });
    for (int i = 0; i < 4; ++i) Tick();
    ASSERT_TRUE(UnitAnswered(window.Unit()));
    ASSERT_EQ(window.Info().Psno->text(), "001234-56789A");
    ASSERT_EQ(window.Cycle().Phase(), PollPhase::Live);
    ASSERT_TRUE(dialogs_.errors.empty());

    unit.HangUp();
    EXPECT_LT(Tick(), kNoHangMs);
    // The port reports the hang-up on its next read or write.
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_NE(dialogs_.errors[0].find(pty.SlavePath()), std::string::npos) << dialogs_.errors[0];
    EXPECT_NE(dialogs_.errors[0].find("Input/output error"), std::string::npos)
        << dialogs_.errors[0];
    EXPECT_TRUE(window.Tmodbus().isActive()) << "polling goes on after a failed transaction";

    // No reply byte had come: the link counts as down, so the next tick asks
    // for the port, finds it gone and closes it; the timer keeps looking.
    const int checksBefore = presenceChecks_;
    EXPECT_LT(Tick(), kNoHangMs);
    EXPECT_EQ(presenceChecks_, checksBefore + 1);
    EXPECT_FALSE(window.PortPresent());
    EXPECT_FALSE(window.RtuPort().Connected());
    EXPECT_TRUE(window.Tmodbus().isActive()) << "the timer keeps looking for the port";
    EXPECT_EQ(dialogs_.errors.size(), 1u);
}

// The port is there when asked but has gone by the time it is opened.
TEST_F(PollOnPtyTest, APortThatCannotBeOpenedShowsThePortsMessageOnce) {
    TFmain& window = Create("ttyVantrelGone", {}, [](const std::string&) { return true; });
    Tick();
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_NE(dialogs_.errors[0].find("ttyVantrelGone"), std::string::npos) << dialogs_.errors[0];
    EXPECT_NE(dialogs_.errors[0].find("No such file or directory"), std::string::npos)
        << dialogs_.errors[0];
    EXPECT_TRUE(window.Tmodbus().isActive()) << "the timer keeps looking for the port";
    EXPECT_FALSE(window.RtuPort().Connected());
    EXPECT_EQ(window.Cycle().Phase(), PollPhase::Info);

    // However often it is tried again while the port stays away: one box.
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(dialogs_.errors.size(), 1u);
}

}  // namespace
