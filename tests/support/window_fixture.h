// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "fake_clock.h"
#include "fake_dialogs.h"
#include "rtu_slave.h"
#include "simulated_port.h"
#include "unit_model.h"

// A main window on fakes, for widget tests: a fake clock that advances when
// the link sleeps, a port-presence check that answers what the test says, and
// dialogs that record instead of showing. The link's work runs in line unless
// the test gives a worker of its own.
// The window's port is either one the test gives or the simulated unit.
class WindowFixture {
public:
    static constexpr const char* kSimDevice = "/dev/ttySIM0";

    // What the port-presence check answers, and the names it was asked about.
    bool portPresent = true;
    std::vector<std::string> presenceAsked;

    // Where the window takes its settings file from; tests that let the
    // window write settings point it at a folder of their own.
    ExePaths paths{"/opt/tool/", "tool", "/opt/tool/tool.ini"};

    FakeClock clock{1000};
    FakeDialogs dialogs;
    PollCycle::MakeWorker makeWorker;

    TFmain& Create(std::unique_ptr<SerialPort> port, const StartupSettings& settings = {});
    // The simulated unit at the other end of the window's port, at the
    // settings' baud rate; settings.rtuPort is set to the unit's device.
    TFmain& CreateOnSimulatedUnit(StartupSettings settings = {}, const UnitConfig& unit = {});
    // When set, CreateOnSimulatedUnit hands the window what this makes of the
    // simulated port (a wrapper that can fail it), not the port itself.
    std::function<std::unique_ptr<SerialPort>(std::unique_ptr<SimulatedPort>)> wrapPort;

    // One poll tick, PollInterval after the last, as the timer would run it.
    void Tick();
    void Ticks(int count);

    TFmain& Window() const { return *window_; }
    // Only after CreateOnSimulatedUnit.
    SimulatedPort& SimPort() const { return *simPort_; }
    UnitModel& Unit() const { return *unit_; }
    RtuSlave& Slave() const { return *slave_; }

    // The requests the simulated unit got since the last call, as "read
    // 1100x50" or "write 5 to 1003".
    std::vector<std::string> TakeRequests();

private:
    LinkEnvironment Environment();
    TFmain& CreateWindow(std::unique_ptr<SerialPort> port, const StartupSettings& settings);

    // Declared before the window, which uses them to its end.
    std::unique_ptr<UnitModel> unit_;
    std::unique_ptr<RtuSlave> slave_;
    SimulatedPort* simPort_ = nullptr;
    std::unique_ptr<TFmain> window_;
};

// The latest transaction got an answer from the unit, good or damaged.
inline bool UnitAnswered(const UnitState& unit) {
    return unit.link.lastOutcome == LinkOutcome::Good ||
           unit.link.lastOutcome == LinkOutcome::Damaged;
}
