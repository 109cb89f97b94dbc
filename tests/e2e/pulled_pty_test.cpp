// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the real serial port over a pseudo-terminal, in real time,
// with the far end hung up in the middle of a reply, of the configuration
// tab's drain, of baud-rate detection and of an Apply: the handler returns
// within bounded time, the port's message is in the error box, and the
// window is left as that handler leaves it after an error.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "modbus/com_port.h"
#include "rtu_slave.h"
#include "support/fake_dialogs.h"
#include "support/operator_input.h"
#include "support/pty_pair.h"
#include "support/served_port.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "unit_model.h"
#include "widgets/settings_file.h"

namespace {

// The unit on the master end, served from the link's waits on the port, with
// a cable that can be pulled at a given wait or part-way through a given reply.
class CuttableUnit {
public:
    explicit CuttableUnit(PtyPair& pty) : pty_(pty) { clock_.start(); }

    // Counted from now; 0 leaves the cable in.
    void HangUpAtWait(int call) {
        waits_ = 0;
        hangUpAtCall_ = call;
    }
    void HangUpInReply(int request, size_t bytesSent) {
        requests_ = 0;
        cutRequest_ = request;
        cutAfterBytes_ = bytesSent;
    }
    // Answers only while the tool's port runs at this rate (0: any).
    uint32_t answerOnlyAt = 0;

    bool HungUp() const { return hungUp_; }

    void Serve() {
        if (hungUp_) return;
        if (hangUpAtCall_ > 0 && ++waits_ == hangUpAtCall_) return HangUp();
        const std::vector<uint8_t> got = pty_.Read(256, 2);
        if (got.empty()) return;
        if (answerOnlyAt != 0 && pty_.SlaveOutputSpeed() != answerOnlyAt) return;
        const auto now = static_cast<uint32_t>(clock_.elapsed());
        for (const Reply& reply : slave_.Receive(got.data(), got.size(), now)) {
            if (cutRequest_ > 0 && ++requests_ == cutRequest_) {
                pty_.Write({reply.bytes.begin(), reply.bytes.begin() + cutAfterBytes_});
                return HangUp();
            }
            pty_.Write(reply.bytes);
        }
    }

private:
    void HangUp() {
        hungUp_ = true;
        pty_.CloseMaster();
    }

    PtyPair& pty_;
    UnitModel unit_;
    RtuSlave slave_{unit_};
    QElapsedTimer clock_;
    bool hungUp_ = false;
    int waits_ = 0;
    int hangUpAtCall_ = 0;
    int requests_ = 0;
    int cutRequest_ = 0;
    size_t cutAfterBytes_ = 0;
};

class PulledPtyTest : public ::testing::Test {
protected:
    // A window polled into its steady phase on the unit at the pty's far end.
    TFmain& Steady() {
        StartupSettings settings;
        settings.rtuPort = pty_.SlavePath();
        auto port = std::make_unique<ServedPort>(std::make_unique<ComPort>(),
                                                 [this] { unit_.Serve(); });
        window_ = std::make_unique<TFmain>(DeriveExePaths(folder_.PathOf("tool")), settings,
                                           std::move(port), dialogs_,
                                           LinkEnvironment{clock_, PortExists});
        for (int i = 0; i < 4; ++i) window_->TmodbusTimer();
        EXPECT_TRUE(UnitAnswered(window_->Unit()));
        EXPECT_TRUE(dialogs_.errors.empty());
        return *window_;
    }


    // Runs the handler; its time in milliseconds.
    static qint64 Timed(const std::function<void()>& handler) {
        QElapsedTimer took;
        took.start();
        handler();
        return took.elapsed();
    }

    void ExpectPortMessage() const {
        ASSERT_EQ(dialogs_.errors.size(), 1u);
        const std::string& message = dialogs_.errors[0];
        EXPECT_NE(message.find(pty_.SlavePath()), std::string::npos) << message;
        const bool portMessage = message.find("Input/output error") != std::string::npos ||
                                 message.find("No such file") != std::string::npos;
        EXPECT_TRUE(portMessage) << message;
    }

    // A detection that tries every rate takes about 8 x 3 x 150 ms.
    static constexpr qint64 kNoHangMs = 6000;

    TempFolder folder_;
    PtyPair pty_;
    CuttableUnit unit_{pty_};
    SystemClock clock_;
    FakeDialogs dialogs_;
    std::unique_ptr<TFmain> window_;
};

// A poll reply cut after some of its bytes: that tick shows the port's
// error; the ticks after it find the port gone and keep looking for it,
// with no second box.
class HungUpInAPollReply : public PulledPtyTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(HungUpInAPollReply, FailsOneTickAndThePortIsLookedForWithOneBox) {
    TFmain& window = Steady();
    unit_.HangUpInReply(1, GetParam());
    EXPECT_LT(Timed([&] { window.TmodbusTimer(); }), kNoHangMs);
    ASSERT_TRUE(unit_.HungUp());
    ExpectPortMessage();
    EXPECT_LT(Timed([&] { window.TmodbusTimer(); }), kNoHangMs);
    EXPECT_LT(Timed([&] { window.TmodbusTimer(); }), kNoHangMs);
    EXPECT_TRUE(window.Tmodbus().isActive()) << "the timer keeps looking for the port";
    EXPECT_FALSE(window.RtuPort().Connected());
    EXPECT_EQ(dialogs_.errors.size(), 1u) << "one box however long the port stays away";
}

INSTANTIATE_TEST_SUITE_P(BytesSent, HungUpInAPollReply, ::testing::Values(0u, 1u, 3u, 6u));

// The configuration tab's loading: hung up in its 50 ms drain (each wait
// is a few milliseconds of it) or in one of its reads.
class HungUpInTheTabsLoading : public PulledPtyTest, public ::testing::WithParamInterface<int> {};

TEST_P(HungUpInTheTabsLoading, ShowsTheErrorAndLeavesPollingOff) {
    TFmain& window = Steady();
    unit_.HangUpAtWait(GetParam());
    EXPECT_LT(Timed([&] { OperatorSelects(window.PageControl1(), window.TSconfig()); }), kNoHangMs);
    ASSERT_TRUE(unit_.HungUp());
    ExpectPortMessage();
    EXPECT_EQ(window.PageControl1()->currentWidget(), window.TSconfig());
    EXPECT_FALSE(window.Tmodbus().isActive());
}

INSTANTIATE_TEST_SUITE_P(Wait, HungUpInTheTabsLoading, ::testing::Values(1, 5, 10, 14));

// Detection, with a unit that answers only at 9600: hung up at one of the
// rates tried before it.
class HungUpInDetection : public PulledPtyTest, public ::testing::WithParamInterface<int> {};

TEST_P(HungUpInDetection, ShowsTheErrorAndStoresNoRate) {
    TFmain& window = Steady();
    unit_.answerOnlyAt = 9600;
    unit_.HangUpAtWait(GetParam());
    EXPECT_LT(Timed([&] { window.AutoBaud1()->trigger(); }), kNoHangMs);
    ASSERT_TRUE(unit_.HungUp());
    ExpectPortMessage();
    const std::string ini = folder_.PathOf("tool.ini");
    EXPECT_EQ(SettingsFile(ini).IniReadString("COMMS", "RTUBAUD", "<none>"), "<none>");
}

INSTANTIATE_TEST_SUITE_P(Wait, HungUpInDetection, ::testing::Values(1, 40, 120, 250));

// Apply of an input inversion, a timeout and a debounce: hung up in the
// reply to one of its writes. The rest of the Apply does not run.
class HungUpInApply : public PulledPtyTest, public ::testing::WithParamInterface<int> {};

TEST_P(HungUpInApply, StopsWhereThePortFailed) {
    TFmain& window = Steady();
    OperatorSelects(window.PageControl1(), window.TSconfig());
    ASSERT_TRUE(dialogs_.errors.empty());
    const ConfigTabControls& c = window.Config();
    c.CBinvdigin(2)->click();
    TypeInto(c.LEfwdrevtout, "9");
    TypeInto(c.LEdebounce, "120");
    unit_.HangUpInReply(GetParam(), 2);
    EXPECT_LT(Timed([&] { QTest::mouseClick(c.Bapply, Qt::LeftButton); }), kNoHangMs);
    ASSERT_TRUE(unit_.HungUp());
    ExpectPortMessage();
    EXPECT_EQ(window.PageControl1()->currentWidget(), window.TSconfig());
    EXPECT_FALSE(window.Tmodbus().isActive());
    EXPECT_FALSE(c.Bapply->isHidden());
    EXPECT_TRUE(window.ConfigPage().Edits().Marked(SettingId::Debounce)) << "the debounce step has not completed";
}

// Requests 1 and 2 are the inversion's unlock and write, 3 and 4 the timeout's.
INSTANTIATE_TEST_SUITE_P(Request, HungUpInApply, ::testing::Values(1, 2, 3, 4, 6));

}  // namespace
