// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "modbus/baud_rate.h"
#include "rtu_slave.h"
#include "simulated_port.h"
#include "support/config_rig.h"
#include "support/fake_clock.h"
#include "support/operator_input.h"
#include "unit/register_map.h"
#include "unit_model.h"

// Apply on the configuration tab against the simulated unit on a fake clock:
// the tab over the poll cycle (ConfigRig) on the simulated unit's port, at
// 57600 baud, the unit found. Baud-rate detection sets the port to the unit's
// rate. The unit and the tab share a write-unlock code that is not the
// default, so a write that goes through shows that the configured code was
// used.

// The write-unlock code of the unit and of the tab.
constexpr uint16_t kApplyUnlockCode = 0x1234;

// One function 16 request as it went over the wire; any other request that is
// no read shows up as a write to register 0, so that it fails a comparison.
struct WireWrite {
    uint16_t reg;
    std::vector<uint16_t> words;

    friend bool operator==(const WireWrite&, const WireWrite&) = default;
    friend std::ostream& operator<<(std::ostream& out, const WireWrite& w) {
        out << w.reg << " <-";
        for (uint16_t word : w.words) out << ' ' << std::hex << word << std::dec;
        return out;
    }
};
using WireWrites = std::vector<WireWrite>;

// A configuration write behind its own unlock.
inline WireWrites Guarded(uint16_t reg, std::vector<uint16_t> words) {
    return {{reg::kWriteUnlock, {kApplyUnlockCode}}, {reg, std::move(words)}};
}

// The question Apply asks when inverting DigOut 1 would close it.
inline const std::string kQuestionDigOut1 =
    "The Digital Output Inversion selections made will cause\r"
    "the following DigOut \"contacts\" to close:\r\rDigOut1\r\rOk to apply Output changes?";

class ApplyRig {
public:
    explicit ApplyRig(UnitConfig config = {})
        : unit(WithUnlockCode(config)), rig(port, clock, kApplyUnlockCode) {
        rig.requestCount = [this] { return port.Requests().size(); };
        rig.onAutoBaud = [this] {
            port.SetBaudRate(BaudRateFromNumber(slave.LineRate()));
            rig.link.MarkUsable();
        };
        port.SetBaudRate(BaudRate::br57600);
        port.Open();
        rig.link.MarkUsable();  // the poll tick has found the unit
        rig.ConfirmUnit();      // the unit the tab's edits are for
        port.ClearRequests();
    }

    static UnitConfig OfType(uint16_t unitType) {
        UnitConfig config;
        config.unitType = unitType;
        return config;
    }

    // Puts values into the unit as if it had been configured earlier.
    void UnitHolds(uint16_t reg, std::vector<uint16_t> words) {
        unit.Write(reg::kWriteUnlock, {kApplyUnlockCode});
        unit.Write(reg, words);
    }

    // The poll as the information tab runs it: info, pressure range, live.
    // Showing the tab then fills its fields from what the reads brought.
    void Poll() {
        for (auto [start, count] : {std::pair{reg::kInfoBlock, reg::kInfoCount},
                                    {reg::kInfoBlock, reg::kInfoCount},
                                    {reg::kPressureRangeBlock, reg::kPressureRangeCount},
                                    {reg::kLiveBlock, reg::kLiveCount}})
            rig.link.ModbusTransact(kFnReadHolding, start, count, 0);
    }

    // The operator clicks Apply, which the window runs as a handler; only
    // the requests from then on are kept.
    void Apply() {
        port.ClearRequests();
        ASSERT_FALSE(rig.controls.Bapply->isHidden()) << "the operator sees Apply";
        RunHandler(rig.dialogs, [this] { rig.tab.BapplyClick(); });
    }

    // The writes that went out, reads left out.
    WireWrites Written() const {
        WireWrites writes;
        for (const auto& request : port.Requests())
            if (request.bytes.size() > 1 && request.bytes[1] != kFnReadHolding)
                writes.push_back(Decode(request.bytes));
        return writes;
    }
    // The first register of every read that went out.
    std::vector<uint16_t> Reads() const {
        std::vector<uint16_t> reads;
        for (const auto& request : port.Requests())
            if (request.bytes.size() > 3 && request.bytes[1] == kFnReadHolding)
                reads.push_back(static_cast<uint16_t>(request.bytes[2] << 8 | request.bytes[3]));
        return reads;
    }
    // The last error box's text, or "" when none was shown.
    std::string Message() const {
        return rig.dialogs.errors.empty() ? "" : rig.dialogs.errors.back();
    }
    bool OnInfoTab() const { return !rig.infoTabShown.empty(); }

    FakeClock clock{5000};
    UnitModel unit;
    RtuSlave slave{unit};
    SimulatedPort port{slave, clock};
    ConfigRig rig;
    std::unique_ptr<LinkObserver> observer;  // told of the link's frames, when a case needs it

private:
    static UnitConfig WithUnlockCode(UnitConfig config) {
        config.unlockCode = kApplyUnlockCode;
        return config;
    }

    static WireWrite Decode(const std::vector<uint8_t>& frame) {
        if (frame.size() < 9 || frame[1] != kFnWriteMultiple) return {0, {}};
        WireWrite w{static_cast<uint16_t>(frame[2] << 8 | frame[3]), {}};
        const int count = frame[4] << 8 | frame[5];
        for (int i = 0; i < count; ++i)
            w.words.push_back(static_cast<uint16_t>(frame[7 + 2 * i] << 8 | frame[8 + 2 * i]));
        return w;
    }
};

// For a case that does nothing at one of its steps.
inline void Nothing(ApplyRig&) {}
