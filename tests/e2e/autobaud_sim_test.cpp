// SPDX-License-Identifier: GPL-3.0-or-later
// Baud-rate detection in real time, through the tool's own serial port, against
// vantrel-sim on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <string>
#include <vector>

#include "modbus/baud_detection.h"
#include "modbus/com_port.h"
#include "modbus/link.h"
#include "platform/clock.h"
#include "support/recording_port.h"
#include "support/result_log.h"

namespace {

class SimUnit {
public:
    explicit SimUnit(const QStringList& args) {
        process_.start(VANTREL_SIM_PATH, args);
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000)) {
            devicePath_ = QString::fromUtf8(process_.readLine()).trimmed().toStdString();
        }
    }
    ~SimUnit() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    const std::string& DevicePath() const { return devicePath_; }

private:
    QProcess process_;
    std::string devicePath_;
};

TEST(AutoBaudOnTheSimulator, FindsAUnitAt9600AtTheFifthAttempt) {
    SimUnit unit({"--baud", "9600", "--pace"});
    ASSERT_EQ(unit.DevicePath().rfind("/dev/pts/", 0), 0u) << unit.DevicePath();

    ComPort com;
    com.SetPort(unit.DevicePath());
    RecordingPort port(com);
    SystemClock clock;
    ModbusLink link(port, clock);
    ResultLog results(link);

    QElapsedTimer elapsed;
    elapsed.start();
    const auto found = AutoBaud(port, link, results, 57600);  // the stored rate as start
    const qint64 ms = elapsed.elapsed();

    EXPECT_EQ(found, BaudRate::br9600);
    EXPECT_EQ(port.openedAt,
              (std::vector<BaudRate>{BaudRate::br57600, BaudRate::br115200, BaudRate::br2400,
                                     BaudRate::br4800, BaudRate::br9600}));
    // The attempts that got nothing, then the probe's good reply.
    EXPECT_EQ(results.results.size(), 5u);
    EXPECT_TRUE(link.CommsOk());
    EXPECT_EQ(results.GoodCount(), 1);
    RecordProperty("detection_ms", static_cast<int>(ms));

    // The port is left open at the rate found: the next poll gets its info block.
    EXPECT_TRUE(results.Transact(3, 1000, 18, 0).Good());
    EXPECT_TRUE(link.CommsOk());
    EXPECT_EQ(results.GoodCount(), 2);
}

}  // namespace
