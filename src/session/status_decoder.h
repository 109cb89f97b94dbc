// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "modbus/frames.h"
#include "modbus/transaction.h"
#include "session/output_cycle.h"
#include "unit/status_view.h"
#include "unit/unit_state.h"
#include "unit/unit_texts.h"

// What changed the unit state, and when (link clock milliseconds).
struct UnitChange {
    enum class Kind {
        GoodRead,          // a good reply to a read of `blockStart` was decoded
        ReadFailed,        // a transaction got no good reply (`outcome` says how)
        PortLost,          // the port was not there or failed
        SettingConfirmed,  // a write was read back alike
        AnotherUnit,       // a serial number other than the one shown was confirmed
        InDoubt,           // the unit on the line may be another (port opened, set up anew)
    };
    Kind kind = Kind::GoodRead;
    uint32_t atMs = 0;
    uint16_t blockStart = 0;
    LinkOutcome outcome = LinkOutcome::Good;

    // The live values were read afresh: what a trend samples.
    bool LiveValuesRead() const { return kind == Kind::GoodRead && blockStart == reg::kLiveBlock; }
};
using UnitStateListener = std::function<void(const UnitChange&, const UnitState&)>;

// The one home of what the tool knows about the unit (UnitState), and the
// drawing of it into the window. Each good reply makes the next state
// (AfterGoodRead); the information tab's panels are then drawn from that
// state, never read back.
// While the output test does not hold it, the live drive becomes the drive the
// test restores.
class StatusDecoder {
public:
    // tempUnit: the one character of the settings file (a to z made upper
    // case); 'F' converts the unit's Celsius, any other character shows
    // Celsius with that character, accented ones included.
    StatusDecoder(StatusView& view, OutputTest& outputTest, char16_t tempUnit = u'F');

    const UnitState& State() const { return state_; }
    // Told of every change, after the views have been drawn.
    void Listen(UnitStateListener listener) { listeners_.push_back(std::move(listener)); }

    // A good reply to a read that started at blockStart. A write's reply
    // (function 16) changes nothing the unit holds.
    void DecodeBlock(const FrameBuffer& rx, uint16_t blockStart, uint8_t functionCode,
                     uint16_t count, uint32_t atMs = 0);
    // A transaction that got no good reply. Silence puts the unit on the
    // line in doubt: whoever answers next must be confirmed again.
    void ReadFailed(LinkOutcome outcome, uint32_t atMs);
    // The port is there again, or has gone: gone, the unit on the line is in
    // doubt.
    void PortChecked(bool present, uint32_t atMs);
    // Whatever is on the line now is to be confirmed before it is shown as
    // the unit: the port was opened again, or set to another port or rate.
    void UnitInDoubt(uint32_t atMs);
    // A setting written and read back alike; `registers` as written.
    void ConfirmWritten(SettingId setting, uint32_t registers, uint32_t atMs);
    // A state taken whole, and drawn whole (a unit known before, a test's start).
    void SetState(const UnitState& state);

    // The unit's identity has been read alike twice since it was last in doubt.
    bool SerialConfirmed() const { return state_.identity.confirmed; }

    char16_t TempUnit;

private:
    void Change(const UnitState& next, const UnitChange& change);
    void Tell(const UnitChange& change, const std::optional<std::string>& shownBefore);
    void DrawIdentity();
    void DrawFeatures();
    void DrawLiveValues();
    void ApplyLabelProfile(uint16_t profile);

    UnitState state_;
    StatusView& view_;
    OutputTest& outputTest_;
    uint16_t labelProfileShown_ = 255;  // the names beside the I/O panels
    std::vector<UnitStateListener> listeners_;
};
