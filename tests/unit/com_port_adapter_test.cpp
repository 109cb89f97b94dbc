// SPDX-License-Identifier: GPL-3.0-or-later
// The real port on a pseudo-terminal, with an adapter's driver stood in for:
// low latency where the adapter has a latency timer, set before the first
// request, and the control lines as the settings say on every open.

#include <gtest/gtest.h>

#include <QSerialPort>

#include "modbus/com_port.h"
#include "modbus/port_driver.h"
#include "support/pty_pair.h"

namespace {

// An FTDI adapter as its driver would answer: a latency timer, modem lines, and a flag it takes
// or refuses. Records what the port asked of it, in order.
class FakeAdapterDriver final : public PortDriver {
public:
    std::optional<int> timer = 16;
    bool refuse = false;
    bool keepsTimer = false;  // takes the flag, but its timer stays
    bool hasModemLines = true;
    std::vector<std::string> calls;
    std::function<void()> onLowLatency;  // runs as the flag is asked for

    AdapterFacts Adapter(const std::string& /*devicePath*/) override {
        calls.emplace_back("adapter");
        return {"ttyUSB0", "ftdi_sio", "FTDI", "FT232R USB UART", timer};
    }
    std::optional<int> LatencyTimer(const std::string& /*device*/) override { return timer; }
    std::string SetLowLatency(QSerialPort& /*serial*/) override {
        calls.emplace_back("low latency");
        if (onLowLatency) onLowLatency();
        if (refuse) return "Operation not permitted";
        if (!keepsTimer) timer = 1;  // as an FTDI driver runs its timer with the flag
        return {};
    }
    bool SetModemLine(QSerialPort& /*serial*/, ModemLine line, bool active) override {
        calls.push_back(std::string(line == ModemLine::Dtr ? "DTR " : "RTS ") +
                        (active ? "active" : "inactive"));
        return hasModemLines;
    }

    // The modem line calls since the last look.
    std::vector<std::string> TakeLineCalls() {
        std::vector<std::string> lines;
        for (const std::string& call : calls)
            if (call.starts_with("DTR") || call.starts_with("RTS")) lines.push_back(call);
        calls.clear();
        return lines;
    }
};

TEST(ComPortLowLatency, SetWhereTheAdapterHasATimerAboveOneMillisecond) {
    struct Case {
        const char* name;
        std::optional<int> timer;
        bool wanted;
        bool refuse;
        bool keepsTimer;
        LowLatency state;
        bool asked;                // the flag was asked for
        std::optional<int> after;  // the timer read back
    };
    const Case cases[] = {
        {"timer at 16 ms", 16, true, false, false, LowLatency::On, true, 1},
        {"flag refused", 16, true, true, false, LowLatency::Refused, true, 16},
        {"flag taken, timer kept", 16, true, false, true, LowLatency::Refused, true, 16},
        {"timer already 1 ms", 1, true, false, false, LowLatency::On, false, 1},
        {"no timer", std::nullopt, true, false, false, LowLatency::NoTimer, false, std::nullopt},
        {"turned off by the settings", 16, false, false, false, LowLatency::TurnedOff, false, 16},
    };
    for (const Case& c : cases) {
        PtyPair pty;
        FakeAdapterDriver driver;
        driver.timer = c.timer;
        driver.refuse = c.refuse;
        driver.keepsTimer = c.keepsTimer;
        ComPort port(driver);
        port.SetLowLatencyWanted(c.wanted);
        port.SetPort(pty.SlavePath());
        port.Open();
        const PortFacts facts = port.Facts();
        EXPECT_EQ(facts.lowLatency, c.state) << c.name;
        EXPECT_EQ(std::ranges::count(driver.calls, "low latency"), c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(facts.adapter.latencyTimerMs, c.after) << c.name;
        EXPECT_EQ(facts.latencyTimerAtOpenMs, c.timer) << c.name;
        EXPECT_EQ(facts.lowLatencyRefusal.empty(), c.state != LowLatency::Refused) << c.name;
    }
}

// Changing the timer while bytes flow stalls reception for a while: the flag goes before the
// first request, as part of the open.
TEST(ComPortLowLatency, TheFlagIsSetBeforeTheFirstRequest) {
    PtyPair pty;
    FakeAdapterDriver driver;
    ComPort port(driver);
    port.SetPort(pty.SlavePath());
    const uint8_t request[] = {0x00, 0x03, 0x04, 0x4C, 0x00, 0x56, 0xC4, 0xD3};
    EXPECT_THROW(port.Write(request, sizeof request), PortError);  // nothing goes before the open
    bool lineQuietAtFlag = false;
    driver.onLowLatency = [&] { lineQuietAtFlag = pty.Read(1, 0).empty(); };
    port.Open();
    port.Write(request, sizeof request);
    EXPECT_TRUE(lineQuietAtFlag);
    EXPECT_EQ(pty.Read(sizeof request, 1000).size(), sizeof request);
    // Every reopen asks again: a replugged adapter comes back with its timer as it was.
    port.Close();
    driver.timer = 16;
    port.Open();
    EXPECT_EQ(std::ranges::count(driver.calls, "low latency"), 2);
}

TEST(ComPortControlLines, FollowTheSettingsOnEveryOpenAndReopen) {
    const LineLevel levels[] = {LineLevel::Inactive, LineLevel::Active};
    for (const LineLevel dtr : levels) {
        for (const LineLevel rts : levels) {
            const std::vector<std::string> expected = {
                dtr == LineLevel::Active ? "DTR active" : "DTR inactive",
                rts == LineLevel::Active ? "RTS active" : "RTS inactive"};
            PtyPair pty;
            PtyPair other;
            FakeAdapterDriver driver;
            ComPort port(driver);
            LineSettings line;
            line.dtr = dtr;
            line.rts = rts;
            port.SetLineSettings(line);
            EXPECT_TRUE(driver.TakeLineCalls().empty());  // a closed port has no lines to set
            port.SetPort(pty.SlavePath());
            const std::pair<const char*, std::function<void()>> steps[] = {
                {"open", [&] { port.Open(); }},
                {"reopen",
                 [&] {
                     port.Close();
                     port.Open();
                 }},
                {"another port", [&] { port.SetPort(other.SlavePath()); }},
                {"line settings again", [&] { port.SetLineSettings(line); }},
            };
            for (const auto& [step, run] : steps) {
                run();
                EXPECT_EQ(driver.TakeLineCalls(), expected) << step;
            }
            EXPECT_EQ(port.Facts().line, line);
            EXPECT_TRUE(port.Facts().modemLinesSet);
        }
    }
}

TEST(ComPortControlLines, HardwareFlowControlLeavesRtsToTheDriver) {
    PtyPair pty;
    FakeAdapterDriver driver;
    ComPort port(driver);
    LineSettings line;
    line.flowControl = FlowControl::Hardware;
    line.rts = LineLevel::Active;
    port.SetLineSettings(line);
    port.SetPort(pty.SlavePath());
    port.Open();
    EXPECT_EQ(driver.TakeLineCalls(), std::vector<std::string>{"DTR inactive"});
}

TEST(ComPortControlLines, ADeviceWithoutModemLinesIsNamedAsSuch) {
    PtyPair pty;
    FakeAdapterDriver driver;
    driver.hasModemLines = false;
    ComPort port(driver);
    port.SetPort(pty.SlavePath());
    port.Open();
    EXPECT_FALSE(port.Facts().modemLinesSet);
}

// The machine's own driver on a pseudo-terminal, which has neither a timer nor modem lines.
TEST(SystemPortDriver, APseudoTerminalHasNoTimerAndRefusesFlagAndLines) {
    PtyPair pty;
    ComPort port;
    port.SetPort(pty.SlavePath());
    port.Open();
    const PortFacts facts = port.Facts();
    EXPECT_TRUE(facts.open);
    EXPECT_EQ(facts.lowLatency, LowLatency::NoTimer);
    EXPECT_FALSE(facts.modemLinesSet);
    PtyPair second;  // the port holds the first for itself
    QSerialPort serial(QString::fromStdString(second.SlavePath()));
    ASSERT_TRUE(serial.open(QIODevice::ReadWrite));
    SystemPortDriver system;
    EXPECT_FALSE(system.SetLowLatency(serial).empty());
    EXPECT_FALSE(system.SetModemLine(serial, ModemLine::Dtr, true));
}

}  // namespace
