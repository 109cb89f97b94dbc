// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/unit_state.h"

#include "unit/display_text.h"
#include <bit>

namespace {

// Builds the next unit state from a good reply or a confirmed write. Each step copies the state it
// is given, changes the copy and returns it, so the caller's own state stays as it was until the
// result is stored. AfterGoodRead picks the info or live decoder by starting register, then has
// TakeSettings walk the catalogue for settings read from that same block. The info decoder must
// run first: on a new serial number it empties the settings, and settings taken before it would be
// lost.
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

void TakeInfoBlock(UnitState& s, const FrameBuffer& rx) {
    constexpr uint16_t block = reg::kInfoBlock;
    UnitIdentity& id = s.identity;
    const std::string serial = SerialNumberText(rx);
    const uint16_t unitType = Word(rx, block, reg::kUnitType);
    // Read alike twice: this read agrees with the one before it.
    const bool alike = id.serialNumber == serial && id.unitType == unitType;
    // With no serial held yet there is nothing to forget, and the settings stay. A changed type
    // alone also keeps them and only leaves the identity unconfirmed.
    if (id.serialNumber && *id.serialNumber != serial) {
        // Another unit: nothing held of the one before is its.
        s.settings = HeldSettings{};
        // The version comes from the live block, so the old unit's would otherwise stand beside
        // the new serial until the next live read.
        id.firmwareVersion.reset();
    }
    id.serialNumber = serial;
    id.unitType = unitType;
    id.confirmed = alike;
    // On a mismatch the confirmed pair keeps its old values, so NamedUnit goes on naming the
    // earlier unit until two reads agree.
    if (alike) {
        id.confirmedSerial = serial;
        id.confirmedType = unitType;
    }
    id.configCrc = Word(rx, block, reg::kConfigCrc);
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
        // Values are pairs, so channel i sits 2 * i registers on. A raw 150000 becomes 1.5 Hz.
        v.frequencyHz[i] = Pair(rx, block, reg::kFrequency1 + 2 * i) / 100000.0;
        v.pulseCount[i] = Pair(rx, block, reg::kPulseCount1 + 2 * i);
    }
    for (int i = 0; i < reg::kAnalogInputs; ++i)
        v.analogMa[i] = Pair(rx, block, reg::kAnalog1 + 2 * i) / 1e6;
    v.temperatureCelsius = Pair(rx, block, reg::kTemperature) / 100.0;
    v.digInState = LowHalf(rx, block, reg::kDigInState);
    v.digOutState = LowHalf(rx, block, reg::kDigOutState);
    // Both registers of the pair must lie within the reply: from 1100, a count of 86 ends exactly
    // on its second one. A shorter read empties the value instead of keeping an older one.
    const bool reachesCorrection = count >= reg::kPressureCorrection + 2 - block;
    v.pressureCorrection =
        reachesCorrection ? std::optional<double>(Pair(rx, block, reg::kPressureCorrection) / 1e6)
                          : std::nullopt;
}

// Every setting the read carries, where the catalogue puts it: a single over
// two registers, a mask as the low word of a pair, any other in one register.
void TakeSettings(UnitState& s, const FrameBuffer& rx, uint16_t blockStart, uint32_t atMs) {
    for (const SettingEntry& entry : kSettings) {
        const ReadPlace& read = entry.read;
        if (read.block != blockStart) continue;
        const uint32_t value = entry.width == RegisterWidth::Single ? Pair(rx, blockStart, read.reg)
                               : read.count == 2 ? LowHalf(rx, blockStart, read.reg)
                                                 : Word(rx, blockStart, read.reg);
        // A later read also replaces a Confirmed value, and its origin becomes Read.
        s.settings[entry.id] = Held<uint32_t>::Read(value, atMs);
    }
}

}  // namespace

std::string SerialNumberText(const FrameBuffer& rx) {
    std::string serial;
    // Words 0012, 3456 and 789A join to 00123456789A, and the dash at position 6 gives
    // 001234-56789A.
    for (int i = 0; i < 3; ++i)
        serial += WordToHex(Word(rx, reg::kInfoBlock, reg::kSerialNumber + i));
    return serial.insert(6, 1, '-');
}

std::optional<UnitKey> NamedUnit(const UnitIdentity& identity) {
    if (!identity.confirmedSerial || !identity.confirmedType) return std::nullopt;
    return UnitKey{*identity.confirmedSerial, *identity.confirmedType};
}

UnitState AfterGoodRead(const UnitState& state, const FrameBuffer& rx, uint16_t blockStart,
                        uint8_t functionCode, uint16_t count, uint32_t atMs) {
    UnitState next = state;
    if (functionCode != kFnReadHolding) return next;
    if (blockStart == reg::kInfoBlock) TakeInfoBlock(next, rx);
    if (blockStart == reg::kLiveBlock) TakeLiveBlock(next, rx, count, atMs);
    // Runs for every starting register, since blocks without a decoder above can still carry
    // settings.
    TakeSettings(next, rx, blockStart, atMs);
    return next;
}

UnitState IdentityInDoubt(const UnitState& state) {
    UnitState next = state;
    // Only the flag falls; serial, type and settings stay held.
    next.identity.confirmed = false;
    return next;
}

// Nothing is compared here: the caller must already have seen the value read back alike.
UnitState AfterConfirmedWrite(const UnitState& state, SettingId setting, uint32_t registers,
                              uint32_t atMs) {
    UnitState next = state;
    next.settings[setting] = Held<uint32_t>::Confirmed(registers, atMs);
    return next;
}
