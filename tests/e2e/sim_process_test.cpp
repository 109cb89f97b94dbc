// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-sim as a separate process on a real pseudo-terminal, driven through
// termios the way a serial tool would.

#include "sim_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <optional>
#include <vector>

#include "modbus/frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Address 0, function 3, start register 0x03E8 = 1000, count 0x0012 = 18, then the CRC, low byte
// first. The reply due is 3 header bytes + 18 * 2 data bytes + 2 CRC bytes = 41.
const Bytes kReadInfoBlock = {0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66};

class SimProcessTest : public ::testing::Test {
protected:
    // Must run before OpenDevice, which needs the path read here. extraArgs come last on the
    // command line. A failed ASSERT in this or another helper leaves only that helper, and the
    // test body goes on.
    void StartSim(const QStringList& extraArgs = {}) {
        ASSERT_TRUE(dir_.isValid());
        linkPath_ = dir_.filePath("unit");
        sim_.emplace(VANTREL_SIM_PATH, QStringList{"--link", linkPath_, "--address", "7",
                                                   "--serial", "ABCDEF012345", "--pace"} +
                                           extraArgs);
        devicePath_ = QString::fromStdString(sim_->DevicePath());
        ASSERT_TRUE(devicePath_.startsWith("/dev/pts/")) << devicePath_.toStdString();
    }

    void TearDown() override {
        // fd_ is -1 whenever no device is open, so a descriptor already closed is not closed again
        // here.
        if (fd_ >= 0) close(fd_);
    }

    void OpenDevice(speed_t speed) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        fd_ = open(devicePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd_, 0);
        SetSpeed(speed);
    }

    void SetSpeed(speed_t speed) {
        termios t{};
        ASSERT_EQ(tcgetattr(fd_, &t), 0);
        // Without raw mode the terminal would hold input back until a newline and could take the
        // reply's 0x03 byte for Ctrl-C.
        cfmakeraw(&t);
        cfsetspeed(&t, speed);
        ASSERT_EQ(tcsetattr(fd_, TCSANOW, &t), 0);
    }

    void Send(const Bytes& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Bytes that arrive until `expected` are in or `timeoutMs` passes.
    Bytes Receive(size_t expected, int timeoutMs) {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < expected) {
            // Worked out afresh for each byte, so timeoutMs bounds the whole reply and not each
            // pause. On a time-out the bytes so far are returned, and the caller checks the size.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t byte;
            // One byte at a time, so nothing past `expected` is taken from the device.
            if (read(fd_, &byte, 1) == 1) got.push_back(byte);
        }
        return got;
    }

    // Declared before sim_, so it is destroyed after it and the link's folder outlasts the process
    // object.
    QTemporaryDir dir_;
    QString linkPath_;
    std::optional<SimProcess> sim_;
    QString devicePath_;
    int fd_ = -1;
};

TEST_F(SimProcessTest, AnswersTheInfoBlockWithItsAddressAndSerialNumber) {
    StartSim();
    OpenDevice(B57600);
    Send(kReadInfoBlock);
    const Bytes reply = Receive(41, 2000);
    ASSERT_EQ(reply.size(), 41u);
    EXPECT_EQ(reply[0], 7);  // its own address, though the request went to 0
    EXPECT_EQ(reply[1], 3);
    EXPECT_EQ(reply[2], 36);
    // A CRC run over a frame together with its own CRC bytes comes to 0.
    EXPECT_EQ(ModbusCrc16(reply.data(), 41), 0);
    // Registers 1007..1009 at bytes 3 + 2 * 7 on.
    EXPECT_EQ(Bytes(reply.begin() + 17, reply.begin() + 23),
              (Bytes{0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45}));
}

TEST_F(SimProcessTest, StaysSilentUntilTheToolRunsAtItsRate) {
    StartSim();
    OpenDevice(B9600);
    Send(kReadInfoBlock);
    // A pseudo-terminal passes bytes on whatever its rate setting, so the silence comes from the
    // simulator comparing rates. An empty result takes the full 300 ms.
    EXPECT_TRUE(Receive(1, 300).empty());

    SetSpeed(B57600);
    Send(kReadInfoBlock);
    EXPECT_EQ(Receive(41, 2000).size(), 41u);
}

TEST_F(SimProcessTest, SigtermEndsItWithExitCodeZeroAndRemovesTheLink) {
    StartSim();
    // Checked while the simulator runs, so that the link's absence at the end means it was
    // removed.
    ASSERT_EQ(QFileInfo(linkPath_).symLinkTarget(), devicePath_);
    QProcess& sim = sim_->Process();
    sim.terminate();  // SIGTERM
    ASSERT_TRUE(sim.waitForFinished(5000));
    // A process that SIGTERM itself had killed would be reported as CrashExit.
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(linkPath_).isSymLink());
}

TEST_F(SimProcessTest, KeepsAnsweringAfterTheToolClosesAndReopensTheDevice) {
    StartSim();
    OpenDevice(B57600);
    close(fd_);
    fd_ = -1;
    QThread::msleep(200);  // the simulator must neither exit nor spin meanwhile
    EXPECT_EQ(sim_->Process().state(), QProcess::Running);
    OpenDevice(B57600);
    Send(kReadInfoBlock);
    EXPECT_EQ(Receive(41, 2000).size(), 41u);
}

// 14400 has no Bxxx constant: Qt sets it as a custom rate, which the
// simulator must still read back from the device.
TEST_F(SimProcessTest, HearsAQtSerialPortAtARateWithoutAConstant) {
    StartSim({"--baud", "14400"});
    QSerialPort port(devicePath_);
    port.setBaudRate(14400);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    port.write(reinterpret_cast<const char*>(kReadInfoBlock.data()), 8);
    QByteArray reply;
    QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired() && reply.size() < 41) {
        // No event loop runs here, so this call also moves the buffered request out.
        port.waitForReadyRead(50);
        reply += port.readAll();
    }
    // readAll takes whatever is there, so surplus bytes read with the reply's end fail this too.
    EXPECT_EQ(reply.size(), 41);
}

}  // namespace
