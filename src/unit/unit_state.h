// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "modbus/frames.h"
#include "modbus/transaction.h"
#include "unit/register_map.h"
#include "unit/settings_catalogue.h"

// What the tool knows about the unit on the line, in one value with no widget
// in it. Every view (panels, configuration tab, status line, value log,
// report, trend) draws from it; nothing reads a widget back to learn what the
// unit holds. Times are the link clock's milliseconds (Clock::TickCount).

// Where a held value came from.
enum class Origin {
    NotRead,    // never read from this unit, or the unit may have changed since
    Read,       // taken from a good reply
    Confirmed,  // written by the tool and read back alike
};

// A value the unit holds, with where it came from and when. A value not known
// is empty, never a 0.
template <typename T>
struct Held {
    std::optional<T> value;
    Origin origin = Origin::NotRead;
    uint32_t atMs = 0;  // of the read or the confirmation

    bool Known() const { return value.has_value(); }
    static Held Read(T v, uint32_t atMs) { return {v, Origin::Read, atMs}; }
    static Held Confirmed(T v, uint32_t atMs) { return {v, Origin::Confirmed, atMs}; }

    friend bool operator==(const Held&, const Held&) = default;
};

// Which unit is on the line, from the info block (firmware from the live block).
struct UnitIdentity {
    // The serial number as the latest info-block read gave it, "001234-56789A".
    std::optional<std::string> serialNumber;
    // The latest two info-block reads agreed on serial and type, and nothing
    // since (a silent unit, a port that went) has put the unit on the line in
    // doubt. Only a confirmed identity is shown as the unit's.
    bool confirmed = false;
    // The serial number last confirmed: the unit the panels name; and its type.
    std::optional<std::string> confirmedSerial;
    std::optional<uint16_t> confirmedType;
    std::optional<uint16_t> unitType;         // register 1010, from the latest info-block read
    std::optional<uint32_t> firmwareVersion;  // 10105, shown as 1v01r05
    std::optional<uint16_t> configCrc;

    // What the type offers: RS422/485 and pressure compensation; debounce.
    bool HasExtendedConfig() const { return HasExtendedSettings(unitType); }
    bool HasDebounce() const { return HasDebounceSetting(unitType); }

    friend bool operator==(const UnitIdentity&, const UnitIdentity&) = default;
};

// The settings of the configuration tab as the unit holds them, by id, each
// as its register value (a single as its bits; a mask as the low word read
// back in the live block).
using HeldSettings = PerSetting<Held<uint32_t>>;

// The live block as numbers, from the latest good read of it.
struct LiveValues {
    std::optional<uint32_t> readAtMs;  // empty: never read
    uint32_t tick = 0;                 // the unit's milliseconds
    uint32_t packetCount = 0;
    uint32_t updateCount = 0;
    uint16_t ioProfile = 0;  // low half of 1104
    std::array<double, reg::kChannels> frequencyHz{};
    std::array<uint32_t, reg::kChannels> pulseCount{};
    std::array<double, reg::kAnalogInputs> analogMa{};
    double temperatureCelsius = 0;
    uint16_t digInState = 0;   // bit i-1: the level of DigIn i
    uint16_t digOutState = 0;  // bit j-1: the drive of DigOut j
    // Only a read long enough to reach it (86 registers) carries it.
    std::optional<double> pressureCorrection;

    friend bool operator==(const LiveValues&, const LiveValues&) = default;
};

// The link as far as the unit state cares; the counters live with the status line.
struct LinkState {
    bool portPresent = false;
    std::optional<LinkOutcome> lastOutcome;
    std::optional<uint32_t> lastGoodMs;

    friend bool operator==(const LinkState&, const LinkState&) = default;
};

struct UnitState {
    UnitIdentity identity;
    HeldSettings settings;
    LiveValues live;
    LinkState link;

    // The live block is read far enough to reach the pressure correction.
    bool ExtendedLive() const { return identity.HasExtendedConfig(); }

    friend bool operator==(const UnitState&, const UnitState&) = default;
};

// Which unit something is for: its serial number and type, as confirmed when
// the operator began it. An Apply, an output test and its restore, and a
// report each hold one, and write nothing to a unit that is not it.
struct UnitKey {
    std::string serial;
    uint16_t unitType = 0;

    friend bool operator==(const UnitKey&, const UnitKey&) = default;
};

// The unit the panels name (confirmed at some time, maybe in doubt now); none
// before any was confirmed.
std::optional<UnitKey> NamedUnit(const UnitIdentity& identity);

// --- the steps from one state to the next ------------------------------------

// A good reply to a read that started at blockStart: the info block (1000), the
// live block (1100), the pressure-range block (1200), or one of the single
// reads of the configuration tab (1006, 1018). Registers are taken where the
// map puts them, whatever the count read (one past the reply reads as whatever
// the buffer holds there). A write and any other block change nothing. An info
// block with another serial number or type than the one held puts the unit in
// doubt; one with another serial number forgets every setting of the unit held
// before.
UnitState AfterGoodRead(const UnitState& state, const FrameBuffer& rx, uint16_t blockStart,
                        uint8_t functionCode, uint16_t count, uint32_t atMs);

// The unit on the line may not be the one held (it fell silent, the port went):
// its identity must be read alike twice again before it is shown as current.
UnitState IdentityInDoubt(const UnitState& state);

// A write that the unit took and gave back alike; `registers` as written, a
// single's high word in the upper 16 bits.
UnitState AfterConfirmedWrite(const UnitState& state, SettingId setting, uint32_t registers,
                              uint32_t atMs);

// The serial number as the panels show it: three registers as hex, a dash after six digits.
std::string SerialNumberText(const FrameBuffer& rx);
