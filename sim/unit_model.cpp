// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit_model.h"

#include <bit>
#include <cmath>

#include "modbus/frames.h"
#include "unit/register_map.h"

namespace {

// Keeps the unit's registers as one array and answers reads and writes on it. Read, Write and
// Refuse each pass through FinishRequest, which counts the request and sets or drops the unlock,
// so an unlock lasts for the next request only. Write checks the whole request before it stores
// the first value. Advance moves the time on and recomputes the live registers, such as counts,
// frequencies and inputs; the constructor computes them once too, so they are filled before the
// first read.
constexpr std::array<uint32_t, 7> kCodeRates = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Registers that take a configuration write, and so need the unlock first.
constexpr std::array<uint16_t, 13> kConfigRegisters = {
    reg::kDigInInvert,       reg::kDigOutInvert,  reg::kFwdRevTimeout,     reg::kSlaveAddress,
    reg::kPcorSource,        reg::kPcorSlave,     reg::kPcorRegister,      reg::kBaud422,
    reg::kDebounce,          reg::kPressureAt4mA, reg::kPressureAt4mA + 1, reg::kPressureAt20mA,
    reg::kPressureAt20mA + 1};

bool IsConfigRegister(uint16_t number) {
    for (uint16_t r : kConfigRegisters)
        if (r == number) return true;
    return false;
}

bool IsWritable(uint16_t number) {
    return number == reg::kWriteUnlock || number == reg::kOutputCommand || IsConfigRegister(number);
}

// A value that wanders smoothly around `centre`, one swing every `periodMs`.
double Wander(double centre, double swing, uint64_t timeMs, double periodMs) {
    constexpr double kTwoPi = 6.283185307179586;
    // Starts at the centre and peaks a quarter period in: centre 2347, swing 20 and period 45000
    // give 2367 at 11250 ms.
    return centre + swing * std::sin(kTwoPi * static_cast<double>(timeMs) / periodMs);
}

// Input levels at power-up: Rev Endstop and Prover Ready high.
constexpr uint16_t kRestingInputs = 0x24;
constexpr uint64_t kInputChangeMs = 5000;  // one input changes level this often
constexpr uint64_t kUpdatePeriodMs = 50;   // the unit refreshes its inputs this often

constexpr std::array<double, 3> kChannelHz = {1234.5, 500.25, 60.0};

}  // namespace

// Codes count from 1: 1 is 2400, 3 is 9600, 7 is 115200. Any other code gives 0 for no rate, and
// Write refuses such a code.
uint32_t BaudCodeRate(uint16_t code) {
    return code >= 1 && code <= kCodeRates.size() ? kCodeRates[code - 1] : 0;
}

// The inverse of BaudCodeRate. A rate without a code, say 50, gives 0, and LineRate() then falls
// back on the power-on rate.
uint16_t RateBaudCode(uint32_t bitsPerSecond) {
    for (size_t i = 0; i < kCodeRates.size(); ++i)
        if (kCodeRates[i] == bitsPerSecond) return static_cast<uint16_t>(i + 1);
    return 0;
}

UnitModel::UnitModel(const UnitConfig& config)
    : unlockCode_(config.unlockCode), powerOnRate_(config.baudRate) {
    for (int i = 0; i < 3; ++i) At(reg::kSerialNumber + i) = config.serial[i];
    At(reg::kUnitType) = config.unitType;
    At(reg::kSlaveAddress) = config.slaveAddress;
    At(reg::kFwdRevTimeout) = 1000;  // 10 s
    At(reg::kPcorSlave) = 1;
    At(reg::kPcorRegister) = 1;
    At(reg::kBaud422) = RateBaudCode(config.baudRate);
    At(reg::kDebounce) = 300;
    // Goes through StoreWrite so that the read-back copies of the masks are filled too; At() would
    // set only the configuration register.
    StoreWrite(reg::kDigInInvert, config.digInInvertMask);
    StoreWrite(reg::kDigOutInvert, config.digOutInvertMask);
    SetFloat(reg::kPressureAt4mA, 0.0f);
    SetFloat(reg::kPressureAt20mA, 25.0f);
    SetPair(reg::kVersion, config.firmwareVersion);
    SetPair(reg::kIoProfile, 2);
    // Comes after the configuration registers have their values, as the CRC covers them.
    UpdateConfigCrc();
    UpdateLiveValues();
}

void UnitModel::Advance(uint32_t ms) {
    timeMs_ += ms;
    // Uses the frequencies of the last update, held in units of 1/100000 Hz: 6000000 is 60 Hz,
    // which over 500 ms adds 30 pulses.
    for (int i = 0; i < reg::kChannels; ++i)
        pulses_[i] += Pair(reg::kFrequency1 + 2 * i) / 100000.0 * ms / 1000.0;
    UpdateLiveValues();
}

ExceptionCode UnitModel::Read(uint16_t start, uint16_t count, std::vector<uint16_t>& values) {
    // Runs before the range checks, so a refused read also counts and locks the unit again, and a
    // read of the packet count includes itself.
    FinishRequest(false);
    if (count < 1 || count > 125) return ExceptionCode::IllegalDataValue;
    // The sum is done in int, so a start near 65535 cannot wrap back into range.
    if (start < kFirstRegister || start + count - 1 > kLastRegister)
        return ExceptionCode::IllegalDataAddress;
    values.assign(registers_.begin() + (start - kFirstRegister),
                  registers_.begin() + (start - kFirstRegister + count));
    return ExceptionCode::None;
}

ExceptionCode UnitModel::Write(uint16_t start, const std::vector<uint16_t>& values) {
    // Saved because FinishRequest overwrites it: this write is judged by the unlock that the
    // request before it gave.
    const bool unlocked = unlocked_;
    const bool unlocks =
        start == reg::kWriteUnlock && values.size() == 1 && values[0] == unlockCode_;
    FinishRequest(unlocks);

    // The first bad register ends the loop with nothing stored. The lock is tested after the loop,
    // so a register that cannot be written reports IllegalDataAddress even while the unit is
    // locked.
    bool touchesConfig = false;
    for (size_t i = 0; i < values.size(); ++i) {
        const uint16_t number = static_cast<uint16_t>(start + i);
        if (!IsWritable(number)) return ExceptionCode::IllegalDataAddress;
        touchesConfig = touchesConfig || IsConfigRegister(number);
        const uint16_t v = values[i];
        if (number == reg::kSlaveAddress && (v < 1 || v > 254))
            return ExceptionCode::IllegalDataValue;
        if (number == reg::kBaud422 && BaudCodeRate(v) == 0) return ExceptionCode::IllegalDataValue;
    }
    if (touchesConfig && !unlocked) return ExceptionCode::IllegalDataValue;

    for (size_t i = 0; i < values.size(); ++i)
        StoreWrite(static_cast<uint16_t>(start + i), values[i]);
    if (touchesConfig) UpdateConfigCrc();
    return ExceptionCode::None;
}

void UnitModel::Refuse() {
    FinishRequest(false);
}

void UnitModel::SetUnitType(uint16_t unitType) {
    At(reg::kUnitType) = unitType;
}

// Numbers outside the map read as 0, while At() has no range check and must get a number inside
// it.
uint16_t UnitModel::Register(uint16_t number) const {
    if (number < kFirstRegister || number > kLastRegister) return 0;
    return registers_[number - kFirstRegister];
}

uint32_t UnitModel::Pair(uint16_t first) const {
    // High word first: 0x0001 and 0x86A0 make 100000.
    return static_cast<uint32_t>(Register(first)) << 16 | Register(first + 1);
}

uint8_t UnitModel::SlaveAddress() const {
    return static_cast<uint8_t>(Register(reg::kSlaveAddress));
}

uint32_t UnitModel::LineRate() const {
    const uint32_t rate = BaudCodeRate(Register(reg::kBaud422));
    return rate != 0 ? rate : powerOnRate_;
}

uint16_t& UnitModel::At(uint16_t number) {
    return registers_[number - kFirstRegister];
}

void UnitModel::SetPair(uint16_t first, uint32_t value) {
    At(first) = static_cast<uint16_t>(value >> 16);
    At(first + 1) = static_cast<uint16_t>(value);
}

void UnitModel::SetFloat(uint16_t first, float value) {
    SetPair(first, std::bit_cast<uint32_t>(value));
}

void UnitModel::FinishRequest(bool unlocks) {
    ++packetCount_;
    SetPair(reg::kPacketCount, packetCount_);
    unlocked_ = unlocks;
}

// The unit keeps what was written; a few registers are reported elsewhere too:
// the output command as the output drive, the masks in the live block.
void UnitModel::StoreWrite(uint16_t number, uint16_t value) {
    if (number == reg::kWriteUnlock) return;  // the code is taken, never stored
    At(number) = value;
    if (number == reg::kOutputCommand) SetPair(reg::kDigOutState, value);
    if (number == reg::kDigInInvert) SetPair(reg::kDigInInvertRead, value);
    if (number == reg::kDigOutInvert) SetPair(reg::kDigOutInvertRead, value);
}

void UnitModel::UpdateConfigCrc() {
    std::array<uint8_t, 2 * kConfigRegisters.size()> bytes{};
    // High byte first, in the order of kConfigRegisters, so reordering that list changes the CRC.
    // Its 13 registers make 26 bytes, and the length has to fit a uint8_t.
    for (size_t i = 0; i < kConfigRegisters.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(Register(kConfigRegisters[i]) >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(Register(kConfigRegisters[i]));
    }
    At(reg::kConfigCrc) = ModbusCrc16(bytes.data(), static_cast<uint8_t>(bytes.size()));
}

void UnitModel::UpdateLiveValues() {
    SetPair(reg::kTick, static_cast<uint32_t>(timeMs_));
    SetPair(reg::kUpdateCount, static_cast<uint32_t>(timeMs_ / kUpdatePeriodMs));
    for (int i = 0; i < reg::kChannels; ++i) {
        const double hz = Wander(kChannelHz[i], kChannelHz[i] / 100, timeMs_, 20000.0 + 7000 * i);
        SetPair(reg::kFrequency1 + 2 * i, static_cast<uint32_t>(std::lround(hz * 100000)));
        SetPair(reg::kPulseCount1 + 2 * i, static_cast<uint32_t>(pulses_[i]));
    }
    for (int i = 0; i < reg::kAnalogInputs; ++i) {
        // Input 0 runs from 4 to 5 mA and each next one 2 mA higher. The register holds mA times
        // 1e6, so 4.5 mA is 4500000.
        const double mA = Wander(4.5 + 2 * i, 0.5, timeMs_, 7000.0 + 1000 * i);
        SetPair(reg::kAnalog1 + 2 * i, static_cast<uint32_t>(std::lround(mA * 1e6)));
    }
    SetPair(reg::kTemperature,
            static_cast<uint32_t>(std::lround(Wander(2347, 20, timeMs_, 45000))));
    const int walkingInput = static_cast<int>(timeMs_ / kInputChangeMs % reg::kDigitalInputs);
    // The XOR flips one input from its resting level: at 12000 ms index 2 turns 0x24 into 0x20.
    // The first 5 s show the resting levels alone.
    SetPair(reg::kDigInState,
            kRestingInputs ^ (timeMs_ >= kInputChangeMs ? 1u << walkingInput : 0));
    SetPair(reg::kPressureCorrection,
            static_cast<uint32_t>(std::lround(Wander(1e6, 2000, timeMs_, 30000))));
}
