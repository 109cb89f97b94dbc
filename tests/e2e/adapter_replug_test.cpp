// SPDX-License-Identifier: GPL-3.0-or-later
// An adapter pulled and plugged in again comes back under another tty name:
// the window polls it again by itself, says so, and keeps the settings file's
// port name. The two ttys are pseudo-terminals behind links of a test folder,
// named as the system names an adapter with a serial number.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <memory>

#include "app/main_window.h"
#include "comms/status_line.h"
#include "modbus/com_port.h"
#include "rtu_slave.h"
#include "support/fake_dialogs.h"
#include "support/pty_pair.h"
#include "support/served_port.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "unit_model.h"
#include "widgets/settings_file.h"

namespace {

// The unit on the master end of a pty, answering whenever the link waits.
class UnitBehindAdapter {
public:
    UnitBehindAdapter() { clock_.start(); }
    void Serve() {
        if (!pty_) return;
        const std::vector<uint8_t> got = pty_->Read(256, 2);
        for (const Reply& reply : slave_.Receive(got.data(), got.size(),
                                                 static_cast<uint32_t>(clock_.elapsed())))
            pty_->Write(reply.bytes);
    }
    void MoveTo(PtyPair* pty) { pty_ = pty; }

private:
    PtyPair* pty_ = nullptr;
    UnitModel model_;
    RtuSlave slave_{model_};
    QElapsedTimer clock_;
};

class AdapterReplugTest : public ::testing::Test {
protected:
    // The adapter's tty and its by-id name lead to `pty`.
    void PlugIn(const std::string& tty, PtyPair& pty) {
        Link(tty, pty);
        Link(kById, pty);
        tty_ = folder_.PathOf(tty);
        unit_.MoveTo(&pty);
    }
    void Unplug() {
        QFile::remove(QString::fromStdString(tty_));
        QFile::remove(QString::fromStdString(folder_.PathOf(kById)));
        tty_.clear();
    }
    void Link(const std::string& name, PtyPair& pty) {
        QFile::remove(QString::fromStdString(folder_.PathOf(name)));
        ASSERT_TRUE(QFile::link(QString::fromStdString(pty.SlavePath()),
                                QString::fromStdString(folder_.PathOf(name))));
    }
    // What the system lists: the one adapter, while it is plugged in.
    std::vector<PresentPort> Listed() const {
        if (tty_.empty()) return {};
        PresentPort port{tty_, "FT232R USB UART", {}};
        port.serialNumber = "A10K3XYZ";
        port.byId = folder_.PathOf(kById);
        return {port};
    }

    static constexpr const char* kById = "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
    TempFolder folder_;
    std::string tty_;
    UnitBehindAdapter unit_;
    SystemClock clock_;
    FakeDialogs dialogs_;
};

TEST_F(AdapterReplugTest, TheAdapterIsPolledAgainUnderItsNewNameWithoutAClick) {
    PtyPair first;
    PlugIn("ttyUSB0", first);
    const ExePaths paths = DeriveExePaths(folder_.PathOf("tool"));
    StartupSettings settings;
    settings.rtuPort = folder_.PathOf("ttyUSB0");
    LinkEnvironment environment{clock_, PortExists};
    environment.listPorts = [this] { return Listed(); };
    TFmain window(paths, settings,
                  std::make_unique<ServedPort>(std::make_unique<ComPort>(),
                                               [this] { unit_.Serve(); }),
                  dialogs_, environment);
    for (int i = 0; i < 4; ++i) window.TmodbusTimer();
    ASSERT_TRUE(UnitAnswered(window.Unit()));

    // Pulled: the old tty goes with the adapter. Plugged in again while the
    // tool still holds ttyUSB0's number, it comes back as ttyUSB1.
    first.CloseMaster();
    Unplug();
    for (int i = 0; i < 3; ++i) window.TmodbusTimer();
    ASSERT_FALSE(window.PortPresent());
    PtyPair second;
    PlugIn("ttyUSB1", second);
    for (int i = 0; i < 4; ++i) window.TmodbusTimer();

    EXPECT_TRUE(window.PortPresent());
    EXPECT_TRUE(UnitAnswered(window.Unit()));
    EXPECT_EQ(window.Status()->NoticeLabel()->text().toStdString(),
              "Adapter back as " + folder_.PathOf("ttyUSB1"));
    EXPECT_NE(window.Status()->PortLabel()->text().toStdString().find("ttyUSB1"),
              std::string::npos);
    EXPECT_EQ(SettingsFile(paths.IniPath).IniReadString("COMMS", "RTUPORT", "not written"),
              "not written")
        << "the name the operator chose is not rewritten without asking";
}

}  // namespace
