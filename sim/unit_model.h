// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "unit/register_map.h"

// The unit's register map as the simulator holds it: every holding register
// from 1000 to 1235 with live values that move as time passes, the settings
// that the tool configures, and the write-unlock rule.

inline constexpr uint16_t kFirstRegister = 1000;
inline constexpr uint16_t kLastRegister = 1235;

// Modbus exception codes the unit answers with.
enum class ExceptionCode : uint8_t {
    None = 0,
    IllegalFunction = 1,
    IllegalDataAddress = 2,
    IllegalDataValue = 3,
    DeviceFailure = 4,
};

// What the unit is when it powers up.
struct UnitConfig {
    uint16_t unitType = 10008;
    std::array<uint16_t, 3> serial = {0x0012, 0x3456, 0x789A};  // shown as 001234-56789A
    uint8_t slaveAddress = 1;
    uint32_t baudRate = 57600;  // a rate outside the RS422/485 codes leaves register 1017 at 0
    uint16_t unlockCode = reg::kDefaultWriteUnlockCode;
    uint32_t firmwareVersion = 10105;  // shown as 1v01r05
    // Inversion masks held at power-up, bits above the seven inputs and five
    // outputs included, as a unit configured elsewhere may hold them.
    uint16_t digInInvertMask = 0;
    uint16_t digOutInvertMask = 0;
};

// The RS422/485 rate of a code of register 1017 (1 = 2400 .. 7 = 115200), 0 for
// any other code; and back, 0 for a rate without a code.
uint32_t BaudCodeRate(uint16_t code);
uint16_t RateBaudCode(uint32_t bitsPerSecond);

class UnitModel {
public:
    explicit UnitModel(const UnitConfig& config = {});

    // Moves the live values on by `ms` milliseconds of the unit's time.
    void Advance(uint32_t ms);

    // Every request the unit takes in goes through exactly one of these three:
    // each counts the request and ends the unlock that the one before gave.
    ExceptionCode Read(uint16_t start, uint16_t count, std::vector<uint16_t>& values);
    ExceptionCode Write(uint16_t start, const std::vector<uint16_t>& values);
    void Refuse();  // a request the unit does not serve (unknown function, bad layout)

    uint16_t Register(uint16_t number) const;  // 0 outside the map
    // The unit reports itself as another type from now on.
    void SetUnitType(uint16_t unitType);
    uint32_t Pair(uint16_t first) const;       // high word in `first`
    uint8_t SlaveAddress() const;
    uint32_t LineRate() const;  // the RS422/485 rate that register 1017 sets
    uint16_t UnlockCode() const { return unlockCode_; }

private:
    uint16_t& At(uint16_t number);
    void SetPair(uint16_t first, uint32_t value);
    void SetFloat(uint16_t first, float value);
    void FinishRequest(bool unlocks);
    void StoreWrite(uint16_t number, uint16_t value);
    void UpdateConfigCrc();
    void UpdateLiveValues();

    std::array<uint16_t, kLastRegister - kFirstRegister + 1> registers_{};
    uint16_t unlockCode_;
    uint32_t powerOnRate_;
    bool unlocked_ = false;  // the previous request wrote the unlock code
    uint64_t timeMs_ = 0;
    uint32_t packetCount_ = 0;
    std::array<double, 3> pulses_{};
};
