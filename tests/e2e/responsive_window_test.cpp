// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the operator meets it while the unit does not answer (the
// wrong line speed, left from the last unit): the real event loop, the link
// on its own thread, the simulated unit in process on the system clock.
// Clicks made while a transaction waits take effect at once; AutoBaud chosen
// then runs once, right after that transaction; a modal dialog does not hold
// the link up.

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <mutex>
#include <vector>

#include "app/main_window.h"
#include "modbus/baud_detection.h"
#include "platform/clock.h"
#include "rtu_slave.h"
#include "session/thread_link_worker.h"
#include "simulated_port.h"
#include "support/fake_dialogs.h"
#include "support/forwarding_port.h"
#include "support/temp_folder.h"
#include "unit/register_map.h"
#include "unit_model.h"

namespace {

// The simulated port, noting every frame the link writes with its time and
// the rate in force. Written on the link's thread, read on the test's.
class LoggedPort final : public ForwardingPort {
public:
    struct Sent {
        qint64 atMs;
        BaudRate rate;
        uint16_t startRegister;
    };

    explicit LoggedPort(std::unique_ptr<SimulatedPort> sim)
        : ForwardingPort(*sim), sim_(std::move(sim)) {
        clock_.start();
    }

    std::vector<Sent> SentSoFar() const {
        const std::lock_guard lock(mutex_);
        return sent_;
    }
    size_t SentCount() const { return SentSoFar().size(); }
    qint64 NowMs() const { return clock_.elapsed(); }

    void Write(const uint8_t* data, int count) override {
        {
            const std::lock_guard lock(mutex_);
            const auto start = static_cast<uint16_t>(count >= 4 ? data[2] << 8 | data[3] : 0);
            sent_.push_back({clock_.elapsed(), GetBaudRate(), start});
        }
        ForwardingPort::Write(data, count);
    }

private:
    std::unique_ptr<SimulatedPort> sim_;
    QElapsedTimer clock_;
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
};

class ResponsiveWindowTest : public ::testing::Test {
protected:
    // The unit listens at 115200 baud; the tool starts at the stored 57600,
    // so every poll goes unanswered: three attempts, about 450 ms.
    void SetUp() override {
        UnitConfig config;
        config.baudRate = 115200;
        unit_ = std::make_unique<UnitModel>(config);
        slave_ = std::make_unique<RtuSlave>(*unit_);
        auto logged = std::make_unique<LoggedPort>(
            std::make_unique<SimulatedPort>(*slave_, clock_, kDevice));
        port_ = logged.get();

        StartupSettings settings;
        settings.rtuPort = kDevice;
        settings.rtuBaud = 57600;
        LinkEnvironment environment{clock_, [](const std::string&) { return true; }};
        environment.makeWorker = [port = port_](QObject* window) {
            return std::make_unique<ThreadLinkWorker>(window, nullptr, [port] { port->Close(); });
        };
        window_ = std::make_unique<TFmain>(DeriveExePaths(folder_.PathOf("tool")), settings,
                                           std::move(logged), dialogs_, environment);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Waits, serving the window's events, until the first poll request is
    // on the wire: from then on a transaction waits for about 450 ms.
    void AwaitFirstRequest() {
        QTRY_VERIFY_WITH_TIMEOUT(port_->SentCount() >= 1, 3000);
        ASSERT_EQ(port_->SentCount(), 1u) << "clicked too late to fall into the first wait";
    }

    QMenu* Comms() const { return window_->findChild<QMenu*>(QStringLiteral("Comms1")); }

    void OperatorClicksComms() {
        QMenuBar* bar = window_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(Comms()->menuAction()).center());
    }

    static constexpr const char* kDevice = "/dev/ttySIM0";
    static constexpr uint16_t kDetectionProbe = kDetectionProbeRegister;

    SystemClock clock_;
    TempFolder folder_;
    FakeDialogs dialogs_;
    std::unique_ptr<UnitModel> unit_;
    std::unique_ptr<RtuSlave> slave_;
    LoggedPort* port_ = nullptr;
    std::unique_ptr<TFmain> window_;  // last: its link thread ends before the port goes
};

TEST_F(ResponsiveWindowTest, OneClickOnCommsWhileATransactionWaitsOpensTheMenu) {
    AwaitFirstRequest();
    const qint64 clickedAt = port_->NowMs();
    OperatorClicksComms();
    QTRY_VERIFY_WITH_TIMEOUT(Comms()->isVisible(), 1000);
    const qint64 openedAt = port_->NowMs();
    // Open before the transaction got to its third attempt: it was still
    // waiting on the silent unit.
    EXPECT_LE(port_->SentCount(), 2u);
    RecordProperty("click_to_menu_ms", static_cast<int>(openedAt - clickedAt));
    Comms()->close();
}

TEST_F(ResponsiveWindowTest, AutoBaudChosenDuringATransactionRunsOnceRightAfterTheAttemptUnderWay) {
    AwaitFirstRequest();
    OperatorClicksComms();
    QTRY_VERIFY_WITH_TIMEOUT(Comms()->isVisible(), 1000);
    QTest::mouseClick(Comms(), Qt::LeftButton, {},
                      Comms()->actionGeometry(window_->AutoBaud1()).center());
    EXPECT_LE(port_->SentCount(), 2u) << "chosen while the poll still waited";

    QTRY_COMPARE_WITH_TIMEOUT(window_->LinkState().DetectionText(),
                              std::string("Unit found at 115200 baud"), 5000);
    // Until the poll has gone on at the rate found: a second detection queued
    // by the click would have run before it. That none follows later is
    // shown on the fake clock (AutoBaudFeedback in the widget tests).
    const auto pollAtTheRateFound = [this] {
        const std::vector<LoggedPort::Sent> sent = port_->SentSoFar();
        return !sent.empty() && sent.back().startRegister != kDetectionProbe &&
               sent.back().rate == BaudRate::br115200;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pollAtTheRateFound(), 5000);

    std::vector<LoggedPort::Sent> sent = port_->SentSoFar();
    ASSERT_GE(sent.size(), 5u);
    // The poll that was waiting gives way after the attempt under way when
    // AutoBaud was chosen: one or two attempts, not all three.
    size_t pollAttempts = 0;
    while (pollAttempts < sent.size() && sent[pollAttempts].startRegister == reg::kInfoBlock) {
        EXPECT_EQ(sent[pollAttempts].rate, BaudRate::br57600) << "request " << pollAttempts;
        ++pollAttempts;
    }
    EXPECT_GE(pollAttempts, 1u);
    EXPECT_LE(pollAttempts, 2u) << "the poll's remaining attempts gave way";
    ASSERT_GE(sent.size(), pollAttempts + 4);
    // Then the detection and nothing before it: three probes at 57600, one
    // answered at 115200, and never a second round.
    const std::vector<BaudRate> probeRates = {BaudRate::br57600, BaudRate::br57600,
                                              BaudRate::br57600, BaudRate::br115200};
    for (size_t i = 0; i < probeRates.size(); ++i) {
        const size_t n = pollAttempts + i;
        EXPECT_EQ(sent[n].startRegister, kDetectionProbe) << "request " << n;
        EXPECT_EQ(sent[n].rate, probeRates[i]) << "request " << n;
    }
    size_t probes = 0;
    for (const LoggedPort::Sent& s : sent) probes += s.startRegister == kDetectionProbe;
    EXPECT_EQ(probes, probeRates.size());
    // Right after the poll's attempt: its 100 ms wait and 50 ms of quiet, not
    // its other attempts or a poll interval later (real time, so a loose
    // bound).
    const qint64 gap = sent[pollAttempts].atMs - sent[pollAttempts - 1].atMs;
    EXPECT_GE(gap, 140);
    EXPECT_LE(gap, 300);
    EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(ResponsiveWindowTest, AModalDialogOpenDuringATransactionDoesNotHoldItUp) {
    AwaitFirstRequest();
    QDialog dialog(window_.get());
    dialog.setModal(true);
    QTimer::singleShot(800, &dialog, &QDialog::accept);
    size_t sentWhileOpen = 0;
    QTimer::singleShot(790, &dialog, [&] { sentWhileOpen = port_->SentCount(); });
    dialog.exec();

    // The waiting poll made its three attempts about 150 ms apart, and the
    // next tick's request went out, all while the dialog was open.
    EXPECT_GE(sentWhileOpen, 4u);
    const std::vector<LoggedPort::Sent> sent = port_->SentSoFar();
    ASSERT_GE(sent.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        const qint64 apart = sent[i].atMs - sent[i - 1].atMs;
        EXPECT_GE(apart, 140) << "attempt " << i + 1;
        EXPECT_LE(apart, 300) << "attempt " << i + 1;
    }
}

}  // namespace
