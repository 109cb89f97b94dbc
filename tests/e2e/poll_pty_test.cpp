// The poll tick over the real serial port on a pseudo-terminal, in real time:
// the simulated unit answers on the master end, and hanging the master up
// stands for an adapter pulled out while the tool polls.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>

#include "app/main_window.h"
#include "modbus/com_port.h"
#include "rtu_slave.h"
#include "support/callback_pump.h"
#include "support/fake_dialogs.h"
#include "support/pty_pair.h"
#include "unit_model.h"

namespace {

// The unit on the far end of the pty. It answers from the link's waits,
// which run the pump: the request has gone out by then.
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
    TFmain& Create(const std::string& portName,
                   std::function<bool(const std::string&)> portExists = PortExists) {
        StartupSettings settings;
        settings.rtuPort = portName;
        window_ = std::make_unique<TFmain>(ExePaths{"/opt/tool/", "tool", "/opt/tool/tool.ini"},
                                           settings, std::make_unique<ComPort>(), dialogs_,
                                           LinkEnvironment{clock_, pump_, std::move(portExists)});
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
    CallbackPump pump_;
    FakeDialogs dialogs_;
    std::unique_ptr<TFmain> window_;
};

TEST_F(PollOnPtyTest, APtyHungUpWhilePollingFailsOneTransactionThenPollingStops) {
    PtyPair pty;
    UnitOnPty unit(pty);
    pump_.onProcess = [&] { unit.Serve(); };
    TFmain& window = Create(pty.SlavePath());
    for (int i = 0; i < 4; ++i) Tick();
    ASSERT_TRUE(window.Link().CommsOk);
    ASSERT_EQ(window.Info().Psno->text(), "001234-56789A");
    ASSERT_EQ(window.TmodbusTag(), 2);
    ASSERT_TRUE(dialogs_.errors.empty());

    unit.HangUp();
    EXPECT_LT(Tick(), kNoHangMs);
    // The port reports the hang-up on its next read or write.
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_NE(dialogs_.errors[0].find(pty.SlavePath()), std::string::npos) << dialogs_.errors[0];
    EXPECT_NE(dialogs_.errors[0].find("Input/output error"), std::string::npos)
        << dialogs_.errors[0];
    EXPECT_FALSE(window.Link().CommsOk);
    EXPECT_TRUE(window.Tmodbus().isActive()) << "polling goes on after a failed transaction";

    EXPECT_LT(Tick(), kNoHangMs);
    EXPECT_FALSE(window.PortPresent());
    EXPECT_FALSE(window.RtuPort().Connected());
    EXPECT_FALSE(window.Tmodbus().isActive());
    EXPECT_EQ(dialogs_.errors.size(), 1u);
}

// The port is there when asked but has gone by the time it is opened.
TEST_F(PollOnPtyTest, APortThatCannotBeOpenedShowsThePortsMessageAndPollingStops) {
    TFmain& window = Create("ttyVantrelGone", [](const std::string&) { return true; });
    Tick();
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_NE(dialogs_.errors[0].find("ttyVantrelGone"), std::string::npos) << dialogs_.errors[0];
    EXPECT_NE(dialogs_.errors[0].find("No such file or directory"), std::string::npos)
        << dialogs_.errors[0];
    EXPECT_FALSE(window.Tmodbus().isActive());
    EXPECT_FALSE(window.Link().CommsOk);
    EXPECT_EQ(window.TmodbusTag(), 0);
}

}  // namespace
