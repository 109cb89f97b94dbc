// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modbus/serial_port.h"
#include "rtu_slave.h"
#include "simulated_port.h"
#include "unit_model.h"

// Two simulated units and the one cable the technician moves between them:
// the port the tool opens leads to whichever unit is behind it now. Each
// unit keeps its own record of the requests that reached it. The cable moves
// between two transactions (at once, or after a silence the test makes), or
// with a hang-up: the port fails under the next operation, is closed, and
// opens again on the other unit, as a name re-pointed at another device does.
class TwoUnitsOnOnePort final : public SerialPort {
public:
    enum Which { A = 0, B = 1 };

    struct Unit {
        Unit(const UnitConfig& config, Clock& clock) : model(config), port(slave, clock) {}
        UnitModel model;
        RtuSlave slave{model};
        SimulatedPort port;
    };

    TwoUnitsOnOnePort(Clock& clock, const UnitConfig& a, const UnitConfig& b) {
        units_[A] = std::make_unique<Unit>(a, clock);
        units_[B] = std::make_unique<Unit>(b, clock);
    }

    Unit& operator[](Which which) { return *units_[which]; }
    Which Behind() const { return behind_; }

    void MoveCableTo(Which which) { behind_ = which; }
    void HangUpAndMoveTo(Which which) {
        hungUp_ = true;
        behind_ = which;
    }

    // The writes (function 16) that reached a unit, as "register<-value".
    std::vector<std::string> WritesTo(Which which) const {
        std::vector<std::string> writes;
        for (const SimulatedPort::Request& r : units_[which]->port.Requests()) {
            const std::vector<uint8_t>& b = r.bytes;
            if (b.size() < 9 || b[1] != 16) continue;
            writes.push_back(std::to_string(b[2] << 8 | b[3]) + "<-" +
                             std::to_string(b[7] << 8 | b[8]));
        }
        return writes;
    }

    std::string Port() const override { return Here().Port(); }
    void SetPort(const std::string& name) override { ForBoth([&](SimulatedPort& p) { p.SetPort(name); }); }
    BaudRate GetBaudRate() const override { return Here().GetBaudRate(); }
    void SetBaudRate(BaudRate rate) override {
        ForBoth([&](SimulatedPort& p) { p.SetBaudRate(rate); });
    }
    LineSettings GetLineSettings() const override { return Here().GetLineSettings(); }
    void SetLineSettings(const LineSettings& settings) override {
        ForBoth([&](SimulatedPort& p) { p.SetLineSettings(settings); });
    }

    void Open() override {
        ForBoth([](SimulatedPort& p) { p.Open(); });
        open_ = true;
    }
    void Close() override {
        ForBoth([](SimulatedPort& p) { p.Close(); });
        open_ = false;
    }
    bool Connected() const override { return open_; }

    int InputCount() override {
        FailIfHungUp();
        return Here().InputCount();
    }
    int WaitForInput(Clock& clock, uint32_t maxMs, int bytesToCome) override {
        FailIfHungUp();
        return Here().WaitForInput(clock, maxMs, bytesToCome);
    }
    uint8_t ReadByte() override {
        FailIfHungUp();
        return Here().ReadByte();
    }
    void Write(const uint8_t* data, int count) override {
        FailIfHungUp();
        Here().Write(data, count);
    }

private:
    SimulatedPort& Here() { return units_[behind_]->port; }
    const SimulatedPort& Here() const { return units_[behind_]->port; }

    template <typename Operation>
    void ForBoth(Operation operation) {
        for (auto& unit : units_) operation(unit->port);
    }

    // As a hung-up device does: one failure, and the port is closed by then.
    void FailIfHungUp() {
        if (!open_) throw PortError("Serial port " + Port() + " is not open");
        if (!hungUp_) return;
        hungUp_ = false;
        Close();
        throw PortError("Serial port " + Port() + " failed: Input/output error");
    }

    std::array<std::unique_ptr<Unit>, 2> units_;
    Which behind_ = A;
    bool hungUp_ = false;
    bool open_ = false;
};
