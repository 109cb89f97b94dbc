// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/unit_state.h"

#include <bit>

#include "unit/display_text.h"

namespace {

uint16_t Word(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg) {
    return static_cast<uint16_t>(RegValue(rx, blockStart, reg, 1));
}

uint32_t Pair(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg) {
    return RegValue(rx, blockStart, reg, 2);
}

// A pair of which only the low word counts.
uint16_t LowHalf(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg) {
    return static_cast<uint16_t>(Pair(rx, blockStart, reg));
}

void TakeInfoBlock(UnitState& s, const FrameBuffer& rx, uint32_t atMs) {
    constexpr uint16_t block = reg::kInfoBlock;
    UnitIdentity& id = s.identity;
    const std::string serial = SerialNumberText(rx);
    const uint16_t unitType = Word(rx, block, reg::kUnitType);
    // Read alike twice: this read agrees with the one before it.
    const bool alike = id.serialNumber == serial && id.unitType == unitType;
    if (id.serialNumber && *id.serialNumber != serial) {
        // Another unit: nothing held of the one before is its.
        s.settings = HeldSettings{};
        id.firmwareVersion.reset();
    }
    id.serialNumber = serial;
    id.unitType = unitType;
    id.confirmed = alike;
    if (alike) id.confirmedSerial = serial;
    id.configCrc = Word(rx, block, reg::kConfigCrc);

    HeldSettings& h = s.settings;
    h.slaveAddress = Held<uint16_t>::Read(Word(rx, block, reg::kSlaveAddress), atMs);
    h.pcorSource = Held<uint16_t>::Read(Word(rx, block, reg::kPcorSource), atMs);
    h.pcorSlave = Held<uint16_t>::Read(Word(rx, block, reg::kPcorSlave), atMs);
    h.pcorRegister = Held<uint16_t>::Read(Word(rx, block, reg::kPcorRegister), atMs);
    h.baud422Code = Held<uint16_t>::Read(Word(rx, block, reg::kBaud422), atMs);
}

void TakeLiveBlock(UnitState& s, const FrameBuffer& rx, uint16_t count, uint32_t atMs) {
    constexpr uint16_t block = reg::kLiveBlock;
    LiveValues& v = s.live;
    v.readAtMs = atMs;
    s.identity.firmwareVersion = Pair(rx, block, reg::kVersion);
    v.tick = Pair(rx, block, reg::kTick);
    v.packetCount = Pair(rx, block, reg::kPacketCount);
    v.updateCount = Pair(rx, block, reg::kUpdateCount);
    v.ioProfile = LowHalf(rx, block, reg::kIoProfile);
    for (int i = 0; i < reg::kChannels; ++i) {
        v.frequencyHz[i] = Pair(rx, block, reg::kFrequency1 + 2 * i) / 100000.0;
        v.pulseCount[i] = Pair(rx, block, reg::kPulseCount1 + 2 * i);
    }
    for (int i = 0; i < reg::kAnalogInputs; ++i)
        v.analogMa[i] = Pair(rx, block, reg::kAnalog1 + 2 * i) / 1e6;
    v.temperatureCelsius = Pair(rx, block, reg::kTemperature) / 100.0;
    v.digInState = LowHalf(rx, block, reg::kDigInState);
    v.digOutState = LowHalf(rx, block, reg::kDigOutState);
    // Written at 1004 and 1005, the masks are read back here.
    s.settings.digInInvertMask =
        Held<uint16_t>::Read(LowHalf(rx, block, reg::kDigInInvertRead), atMs);
    s.settings.digOutInvertMask =
        Held<uint16_t>::Read(LowHalf(rx, block, reg::kDigOutInvertRead), atMs);
    const bool reachesCorrection = count >= reg::kPressureCorrection + 2 - block;
    v.pressureCorrection =
        reachesCorrection ? std::optional<double>(Pair(rx, block, reg::kPressureCorrection) / 1e6)
                          : std::nullopt;
}

void TakePressureRange(UnitState& s, const FrameBuffer& rx, uint32_t atMs) {
    const auto single = [&rx](uint16_t reg) {
        return std::bit_cast<float>(Pair(rx, reg::kPressureRangeBlock, reg));
    };
    s.settings.pressureAt4mA = Held<float>::Read(single(reg::kPressureAt4mA), atMs);
    s.settings.pressureAt20mA = Held<float>::Read(single(reg::kPressureAt20mA), atMs);
}

Held<uint16_t>* WordSetting(HeldSettings& h, HeldSetting setting) {
    switch (setting) {
        case HeldSetting::DigInInvertMask:
            return &h.digInInvertMask;
        case HeldSetting::DigOutInvertMask:
            return &h.digOutInvertMask;
        case HeldSetting::FwdRevTimeout:
            return &h.fwdRevTimeout;
        case HeldSetting::SlaveAddress:
            return &h.slaveAddress;
        case HeldSetting::Debounce:
            return &h.debounceMs;
        case HeldSetting::Baud422Code:
            return &h.baud422Code;
        case HeldSetting::PcorSource:
            return &h.pcorSource;
        case HeldSetting::PcorSlave:
            return &h.pcorSlave;
        case HeldSetting::PcorRegister:
            return &h.pcorRegister;
        case HeldSetting::PressureAt4mA:
        case HeldSetting::PressureAt20mA:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

std::string SerialNumberText(const FrameBuffer& rx) {
    std::string serial;
    for (int i = 0; i < 3; ++i)
        serial += WordToHex(Word(rx, reg::kInfoBlock, reg::kSerialNumber + i));
    return serial.insert(6, 1, '-');
}

UnitState AfterGoodRead(const UnitState& state, const FrameBuffer& rx, uint16_t blockStart,
                        uint8_t functionCode, uint16_t count, uint32_t atMs) {
    UnitState next = state;
    if (functionCode != kFnReadHolding) return next;
    switch (blockStart) {
        case reg::kInfoBlock:
            TakeInfoBlock(next, rx, atMs);
            break;
        case reg::kLiveBlock:
            TakeLiveBlock(next, rx, count, atMs);
            break;
        case reg::kPressureRangeBlock:
            TakePressureRange(next, rx, atMs);
            break;
        case reg::kFwdRevTimeout:
            next.settings.fwdRevTimeout =
                Held<uint16_t>::Read(Word(rx, blockStart, blockStart), atMs);
            break;
        case reg::kDebounce:
            next.settings.debounceMs = Held<uint16_t>::Read(Word(rx, blockStart, blockStart), atMs);
            break;
        default:
            break;
    }
    return next;
}

UnitState IdentityInDoubt(const UnitState& state) {
    UnitState next = state;
    next.identity.confirmed = false;
    return next;
}

UnitState AfterConfirmedWrite(const UnitState& state, HeldSetting setting, uint32_t registers,
                              uint32_t atMs) {
    UnitState next = state;
    HeldSettings& h = next.settings;
    if (setting == HeldSetting::PressureAt4mA || setting == HeldSetting::PressureAt20mA) {
        Held<float>& held =
            setting == HeldSetting::PressureAt4mA ? h.pressureAt4mA : h.pressureAt20mA;
        held = Held<float>::Confirmed(std::bit_cast<float>(registers), atMs);
    } else {
        *WordSetting(h, setting) =
            Held<uint16_t>::Confirmed(static_cast<uint16_t>(registers), atMs);
    }
    return next;
}
