// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/com_port.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "support/child_process.h"
#include "support/pty_pair.h"

// The real port on a pseudo-terminal. No test runs an event loop unless it says so: the link
// polls the port from loops that may process no events at all.

namespace {

using Bytes = std::vector<uint8_t>;

// Asks the port, without processing events, until `count` bytes wait or a second has passed.
int WaitForInput(ComPort& port, int count) {
    const QDeadlineTimer deadline(1000);
    int waiting = port.InputCount();
    while (waiting < count && !deadline.hasExpired()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waiting = port.InputCount();
    }
    return waiting;
}

Bytes ReadBytes(ComPort& port, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(port.ReadByte());
    return bytes;
}

void ProcessEventsFor(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ComPortOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        port.SetPort(pty.SlavePath());
        port.Open();
    }

    PtyPair pty;
    ComPort port;
};

}  // namespace

TEST(ComPortOpen, MissingDeviceThrowsNamingThePortAndTheReason) {
    ComPort port;
    port.SetPort("ttyVantrelNoSuchPort");
    try {
        port.Open();
        FAIL() << "opened a port that does not exist";
    } catch (const PortError& e) {
        EXPECT_NE(std::string(e.what()).find("ttyVantrelNoSuchPort"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
        EXPECT_EQ(e.Cause(), PortFailure::NotFound);
    }
    EXPECT_FALSE(port.Connected());
}

// A plain file or a fifo given as the port is there, but no serial device: the
// error says so, not that the port is missing.
TEST(ComPortOpen, APlainFileOrAFifoIsNamedAsNoSerialDevice) {
    QTemporaryDir folder;
    const std::string plain = folder.filePath("values.csv").toStdString();
    QFile file(QString::fromStdString(plain));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::string fifo = folder.filePath("line").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {plain, "it is a plain file, not a serial device"},
        {fifo, "it is a fifo (named pipe), not a serial device"},
    };
    for (const auto& [path, words] : cases) {
        ComPort port;
        port.SetPort(path);
        try {
            port.Open();
            ADD_FAILURE() << "opened " << path;
        } catch (const PortError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open serial port " + path + ": " + words);
        }
        EXPECT_FALSE(port.Connected());
    }
}

TEST(ComPortOpen, OpensByPathOrByBareNameAndOpenCloseRepeatHarmlessly) {
    PtyPair pty;
    for (const std::string& name : {pty.SlavePath(), pty.SlaveName()}) {
        ComPort port;
        port.SetPort(name);
        EXPECT_EQ(port.Port(), name);
        port.Open();
        port.Open();
        EXPECT_TRUE(port.Connected()) << name;
        port.Close();
        EXPECT_FALSE(port.Connected()) << name;
        port.Close();
        EXPECT_FALSE(port.Connected()) << name;
    }
}

TEST(ComPortOpen, ClosedPortRefusesIo) {
    ComPort port;
    const uint8_t byte = 1;
    EXPECT_THROW(port.InputCount(), PortError);
    EXPECT_THROW(port.ReadByte(), PortError);
    EXPECT_THROW(port.Write(&byte, 1), PortError);
}

TEST_F(ComPortOnPty, NewNameOnAnOpenPortMovesToThatPort) {
    PtyPair other;
    port.SetPort(other.SlavePath());
    EXPECT_TRUE(port.Connected());
    other.Write({0x5A});
    ASSERT_EQ(WaitForInput(port, 1), 1);
    EXPECT_EQ(port.ReadByte(), 0x5A);

    EXPECT_THROW(port.SetPort("ttyVantrelNoSuchPort"), PortError);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), "ttyVantrelNoSuchPort");
}

TEST_F(ComPortOnPty, WaitingBytesAreCountedAndReadInOrderWithoutAnEventLoop) {
    Bytes sent(300);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
    pty.Write(sent);

    ASSERT_EQ(WaitForInput(port, 300), 300);
    EXPECT_EQ(ReadBytes(port, 300), sent);
    EXPECT_EQ(port.InputCount(), 0);
}

TEST_F(ComPortOnPty, BytesTakenInByAnEventLoopComeBeforeLaterOnes) {
    pty.Write({1, 2});
    ProcessEventsFor(30);  // Qt's read notifier moves these into its own buffer
    pty.Write({3, 4});

    ASSERT_EQ(WaitForInput(port, 4), 4);
    EXPECT_EQ(port.ReadByte(), 1);
    pty.Write({5});
    ProcessEventsFor(30);
    ASSERT_EQ(WaitForInput(port, 4), 4);
    EXPECT_EQ(ReadBytes(port, 4), (Bytes{2, 3, 4, 5}));
    EXPECT_EQ(port.InputCount(), 0);
}

TEST_F(ComPortOnPty, WrittenBytesReachTheFarEndWithoutAnEventLoop) {
    const Bytes request = {0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66};
    port.Write(request.data(), static_cast<int>(request.size()));
    EXPECT_EQ(pty.Read(request.size(), 1000), request);

    const Bytes more(1000, 0xA5);  // more than one frame in one call
    port.Write(more.data(), static_cast<int>(more.size()));
    EXPECT_EQ(pty.Read(more.size(), 1000), more);
}

TEST_F(ComPortOnPty, EveryNamedRateReachesTheLineAtOnce) {
    for (size_t i = 0; i < kBaudRateNames.size(); ++i) {
        const auto rate = static_cast<BaudRate>(i);
        port.SetBaudRate(rate);
        EXPECT_EQ(port.GetBaudRate(), rate);
        EXPECT_EQ(pty.SlaveOutputSpeed(), BaudRateValue(rate)) << kBaudRateNames[i];
    }
    port.SetBaudRate(BaudRate::Custom);
    const termios line = pty.SlaveTermios();
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(cfgetispeed(&line), B9600);
}

TEST(ComPortRate, RateChosenWhileClosedHoldsFromTheOpen) {
    PtyPair pty;
    ComPort port;
    EXPECT_EQ(port.GetBaudRate(), BaudRate::br9600);
    port.SetPort(pty.SlavePath());
    port.SetBaudRate(BaudRate::br57600);
    port.Open();
    const termios line = pty.SlaveTermios();
    EXPECT_EQ(cfgetospeed(&line), B57600);
}

TEST_F(ComPortOnPty, LineIsEightNoParityOneStopWithoutFlowControlAsCreated) {
    const termios line = pty.SlaveTermios();
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(line.c_cflag & PARENB);
    EXPECT_FALSE(line.c_cflag & CSTOPB);
    EXPECT_FALSE(line.c_cflag & CRTSCTS);
    EXPECT_FALSE(line.c_iflag & (IXON | IXOFF));
    EXPECT_TRUE(line.c_cflag & CLOCAL);  // modem lines ignored
    // Raw bytes: nothing translated or echoed.
    EXPECT_FALSE(line.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(line.c_oflag & OPOST);
}

// Data bits and parity cannot be seen here: a pseudo-terminal of this kernel keeps 8 data bits
// and refuses parity.
TEST_F(ComPortOnPty, LineSettingsApplyToTheOpenPort) {
    struct Case {
        StopBits stopBits;
        FlowControl flow;
        bool twoStops, rtsCts, xonXoff;
    };
    const Case cases[] = {
        {StopBits::Two, FlowControl::Hardware, true, true, false},
        {StopBits::One, FlowControl::Software, false, false, true},
        {StopBits::One, FlowControl::None, false, false, false},
    };
    for (const auto& c : cases) {
        port.SetLineSettings({DataBits::Eight, c.stopBits, Parity::None, c.flow});
        EXPECT_EQ(port.GetLineSettings().flowControl, c.flow);
        const termios line = pty.SlaveTermios();
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.twoStops) << row;
        EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.rtsCts) << row;
        EXPECT_EQ((line.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonXoff) << row;
    }
}

TEST_F(ComPortOnPty, RefusedLineSettingThrowsAndTheOthersStillApply) {
    try {
        port.SetLineSettings({DataBits::Seven, StopBits::One, Parity::None, FlowControl::Hardware});
        GTEST_SKIP() << "this kernel's pseudo-terminals take 7 data bits";
    } catch (const PortError& e) {
        EXPECT_NE(std::string(e.what()).find(pty.SlavePath()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(pty.SlaveTermios().c_cflag & CRTSCTS);
    EXPECT_TRUE(port.Connected());
    pty.Write({0x42});
    ASSERT_EQ(WaitForInput(port, 1), 1);
    EXPECT_EQ(port.ReadByte(), 0x42);
}

// A pulled USB adapter hangs its tty up; closing the master of a pty does the same to the slave:
// reads give end of file, ioctls and writes fail with EIO.
TEST_F(ComPortOnPty, PulledCableFailsEachOperationOnceThenThePortIsClosed) {
    const uint8_t byte = 0;
    const std::pair<const char*, std::function<void(ComPort&)>> operations[] = {
        {"InputCount", [](ComPort& p) { p.InputCount(); }},
        {"ReadByte", [](ComPort& p) { p.ReadByte(); }},
        {"Write", [&byte](ComPort& p) { p.Write(&byte, 1); }},
    };
    for (const auto& [name, operation] : operations) {
        PtyPair cable;
        ComPort pulled;
        pulled.SetPort(cable.SlavePath());
        pulled.Open();
        cable.CloseMaster();
        try {
            operation(pulled);
            ADD_FAILURE() << name << " went on after the cable was pulled";
        } catch (const PortError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(cable.SlavePath()), std::string::npos)
                << name << ": " << message;
            EXPECT_NE(message.find("Input/output error"), std::string::npos)
                << name << ": " << message;
        }
        EXPECT_FALSE(pulled.Connected()) << name;
        EXPECT_THROW(operation(pulled), PortError) << name;
        pulled.Close();
    }
}

TEST_F(ComPortOnPty, PulledCableSeenByTheEventLoopClosesThePortAndWaitsForTheNextCall) {
    pty.CloseMaster();
    ProcessEventsFor(50);
    // Closed at once: left open, Qt's read notifier would fire without end on the dead device.
    EXPECT_FALSE(port.Connected());
    try {
        port.InputCount();
        FAIL() << "the failure was lost";
    } catch (const PortError& e) {
        EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
    }
    // The device node went with the master.
    EXPECT_THROW(port.Open(), PortError);
}

// Root passes an exclusive open and the device's mode: the opens below run as
// an ordinary user, in a child that reports whether the error named `cause`
// in words and gave it as `failure`, which scripts act on.
int OpenAsUserNames(const std::string& device, const std::string& cause, PortFailure failure,
                    const child_process::Unprivileged& user) {
    return child_process::Run(
        [&] {
            ComPort port;
            port.SetPort(device);
            try {
                port.Open();
            } catch (const PortError& e) {
                if (e.Cause() != failure) return 3;
                return std::string(e.what()).find(cause) != std::string::npos ? 0 : 1;
            }
            return 2;  // it opened
        },
        user);
}

TEST(ComPortOpenAsUser, APortHeldOrNotTheUsersIsNamedWithItsCauseAndFix) {
    const std::optional<child_process::Unprivileged> user = child_process::FindUnprivileged();
    if (geteuid() != 0 || !user) GTEST_SKIP() << "needs root, to open as another user";
    PtyPair pty;
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0666), 0);
    const int held = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(ioctl(held, TIOCEXCL), 0);  // as a program that wants the port to itself
    EXPECT_EQ(OpenAsUserNames(pty.SlavePath(), "another program holds it", PortFailure::Busy,
                              *user), 0);
    ::close(held);

    ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0660), 0);
    struct stat info {};
    ASSERT_EQ(stat(pty.SlavePath().c_str(), &info), 0);
    const group* owner = getgrgid(info.st_gid);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(OpenAsUserNames(pty.SlavePath(),
                              std::string("this user may not open it: it belongs to the group ") +
                                  owner->gr_name,
                              PortFailure::NoRight, *user),
              0);
}

// The port's name is a link, and by the time the port is opened again it
// leads to another device: the failure of the first is still told, once,
// before the port opens on the second.
TEST(ComPortReopen, AFailureSeenByTheEventLoopIsToldBeforeTheNameOpensAgain) {
    PtyPair first;
    PtyPair second;
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("unit-port"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(first.SlavePath()), link));
    ComPort port;
    port.SetPort(link.toStdString());
    port.Open();

    first.CloseMaster();
    ProcessEventsFor(50);
    ASSERT_FALSE(port.Connected());
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(QString::fromStdString(second.SlavePath()), link));

    try {
        port.Open();
        FAIL() << "the open hid the failure";
    } catch (const PortError& e) {
        EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(port.Connected());
    port.Open();
    EXPECT_TRUE(port.Connected()) << "told once, then the name opens what it leads to now";
}
