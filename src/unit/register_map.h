// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The unit's holding registers, numbered exactly as they travel (no offset).
// A 32-bit value takes two registers, high word in the lower-numbered one.
namespace reg {

// Poll blocks: start register and number of registers read.
inline constexpr uint16_t kInfoBlock = 1000;
inline constexpr uint16_t kInfoCount = 18;
inline constexpr uint16_t kLiveBlock = 1100;
inline constexpr uint16_t kLiveCount = 50;
inline constexpr uint16_t kLiveCountExtended = 86;  // reaches the pressure correction
inline constexpr uint16_t kPressureRangeBlock = 1200;
inline constexpr uint16_t kPressureRangeCount = 36;

// Info block and single registers (16-bit unless noted).
inline constexpr uint16_t kWriteUnlock = 1000;       // receives the unlock code before a write
inline constexpr uint16_t kOutputCommand = 1003;     // raw drive of DigOut 1..5
inline constexpr uint16_t kDigInInvert = 1004;       // written; read back at 1146..1147
inline constexpr uint16_t kDigOutInvert = 1005;      // written; read back at 1148..1149
inline constexpr uint16_t kFwdRevTimeout = 1006;     // hundredths of a second
inline constexpr uint16_t kSerialNumber = 1007;      // three registers, shown as hex text
inline constexpr uint16_t kUnitType = 1010;
inline constexpr uint16_t kConfigCrc = 1011;
inline constexpr uint16_t kSlaveAddress = 1012;      // 1..254
inline constexpr uint16_t kPcorSource = 1014;        // 0 disabled, 1..8 channel
inline constexpr uint16_t kPcorSlave = 1015;
inline constexpr uint16_t kPcorRegister = 1016;
inline constexpr uint16_t kBaud422 = 1017;           // 1 = 2400 .. 7 = 115200
inline constexpr uint16_t kDebounce = 1018;          // milliseconds
inline constexpr uint16_t kBaudProbe = 1098;         // only whether a reply comes matters

// The code the unit expects in register 1000 right before each configuration
// write, unless the settings file names another (COMMS, UNLOCKCODE).
inline constexpr uint16_t kDefaultWriteUnlockCode = 0xA55A;

// Unit type codes that bring features.
inline constexpr uint16_t kTypeExtendedConfig = 10007;  // RS422/485 and pressure compensation
inline constexpr uint16_t kTypeDebounce = 10008;

// Live block, all 32-bit pairs (first register given).
inline constexpr uint16_t kVersion = 1100;
inline constexpr uint16_t kPacketCount = 1102;
inline constexpr uint16_t kIoProfile = 1104;         // low half used
inline constexpr uint16_t kTick = 1106;              // milliseconds
inline constexpr uint16_t kUpdateCount = 1108;
inline constexpr uint16_t kFrequency1 = 1110;        // channel i at 1108 + 2i, 1/100000 Hz
inline constexpr uint16_t kPulseCount1 = 1118;       // channel i at 1116 + 2i
inline constexpr uint16_t kAnalog1 = 1124;           // input i at 1122 + 2i, 1/1000000 mA
inline constexpr uint16_t kTemperature = 1140;       // 1/100 degree Celsius
inline constexpr uint16_t kDigInState = 1142;        // low half used
inline constexpr uint16_t kDigOutState = 1144;       // low half used
inline constexpr uint16_t kDigInInvertRead = 1146;   // low half used
inline constexpr uint16_t kDigOutInvertRead = 1148;  // low half used
inline constexpr uint16_t kPressureCorrection = 1180;  // 1/1000000, 86-register read only

// Pressure-range block: IEEE 754 singles, high word first.
inline constexpr uint16_t kPressureAt4mA = 1230;
inline constexpr uint16_t kPressureAt20mA = 1232;

inline constexpr int kDigitalInputs = 7;
inline constexpr int kDigitalOutputs = 5;
inline constexpr int kAnalogInputs = 8;
// The pressure correction's source is one of the analog inputs; 0 disables it.
inline constexpr int kLastPcorChannel = kAnalogInputs;
inline constexpr int kChannels = 3;

}  // namespace reg
