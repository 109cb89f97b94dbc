// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>

#include "unit/register_map.h"
#include "unit_model.h"

namespace {

// Tests UnitModel, the register map and behavior of the simulated unit, by direct calls without
// frames or a port. Read and Write act as requests: they return an ExceptionCode and count as
// packets, while Register and Pair look at the stored values without being a request. A
// configuration write is accepted only if the request just before it was the correct unlock, so
// call order matters throughout. Advance moves the unit's time and with it the live values. The
// small helpers here read a block, write one register and unlock with the default code.
std::vector<uint16_t> ReadAll(UnitModel& unit, uint16_t start, uint16_t count) {
    std::vector<uint16_t> values;
    EXPECT_EQ(unit.Read(start, count, values), ExceptionCode::None);
    return values;
}

// The braces make a list of one value, so this takes the same path as a longer write.
ExceptionCode WriteOne(UnitModel& unit, uint16_t number, uint16_t value) {
    return unit.Write(number, {value});
}

// Opens the way for the next request alone, so tests call it again before each configuration
// write. It works only on units that keep the default code.
ExceptionCode Unlock(UnitModel& unit) {
    return WriteOne(unit, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode);
}

TEST(SimUnitModel, PowersUpWithItsIdentityAndSettings) {
    UnitConfig config;
    config.unitType = 10007;
    config.serial = {0xABCD, 0xEF01, 0x2345};
    config.slaveAddress = 9;
    config.baudRate = 19200;
    config.digInInvertMask = 0x81;  // a bit above the seven inputs
    config.digOutInvertMask = 0x22;
    const UnitModel unit(config);
    EXPECT_EQ(unit.Register(reg::kDigInInvert), 0x81);
    // Pair joins two registers, high half first. The mask is 16 bits wide, so its pair reads
    // 0x00000081.
    EXPECT_EQ(unit.Pair(reg::kDigInInvertRead), 0x81u) << "reported in the live block";
    EXPECT_EQ(unit.Pair(reg::kDigOutInvertRead), 0x22u);
    EXPECT_EQ(unit.Register(reg::kSerialNumber), 0xABCD);
    EXPECT_EQ(unit.Register(reg::kSerialNumber + 2), 0x2345);
    EXPECT_EQ(unit.Register(reg::kUnitType), 10007);
    EXPECT_EQ(unit.Register(reg::kSlaveAddress), 9);
    EXPECT_EQ(unit.SlaveAddress(), 9);
    // The register holds the code for the rate, not the rate: 19200 is code 4.
    EXPECT_EQ(unit.Register(reg::kBaud422), 4);
    EXPECT_EQ(unit.LineRate(), 19200u);
    EXPECT_EQ(unit.Pair(reg::kVersion), 10105u);
    EXPECT_EQ(unit.Register(reg::kIoProfile), 0);
    EXPECT_EQ(unit.Register(reg::kIoProfile + 1), 2);
    // Pressures are kept as the bits of a 32-bit float over two registers. 25.0 is 0x41C80000, so
    // the first register holds 0x41C8 and the second 0.
    EXPECT_EQ(std::bit_cast<float>(unit.Pair(reg::kPressureAt20mA)), 25.0f);
}

TEST(SimUnitModel, ARateWithoutACodeStillRunsTheLine) {
    UnitConfig config;
    config.baudRate = 14400;
    const UnitModel unit(config);
    // Code 0 marks a rate that has no code of its own. The line rate therefore has to come from
    // the configured number and not from this register.
    EXPECT_EQ(unit.Register(reg::kBaud422), 0);
    EXPECT_EQ(unit.LineRate(), 14400u);
}

TEST(SimUnitModel, LiveValuesMoveWithTimeAndStayInTheirRanges) {
    UnitModel unit;
    const uint32_t freqBefore = unit.Pair(reg::kFrequency1);
    const uint32_t analogBefore = unit.Pair(reg::kAnalog1);
    const uint16_t inputsBefore = unit.Register(reg::kDigInState + 1);
    // Six seconds give 6000 / 50 = 120 updates. The first pulse counter should then be near 1234.5
    // * 6 = 7407, give or take 2 percent, or about 148.
    unit.Advance(6000);

    EXPECT_EQ(unit.Pair(reg::kTick), 6000u);
    EXPECT_EQ(unit.Pair(reg::kUpdateCount), 120u);  // one update every 50 ms
    EXPECT_NE(unit.Pair(reg::kFrequency1), freqBefore);
    EXPECT_NE(unit.Pair(reg::kAnalog1), analogBefore);
    EXPECT_NE(unit.Register(reg::kDigInState + 1), inputsBefore);
    EXPECT_EQ(unit.Register(reg::kDigInState), 0);  // only the low half carries the levels
    // About 1234.5 Hz for six seconds.
    EXPECT_NEAR(unit.Pair(reg::kPulseCount1), 1234.5 * 6, 1234.5 * 6 * 0.02);
    EXPECT_GT(unit.Pair(reg::kPulseCount1 + 2), 0u);

    for (int step = 0; step < 100; ++step) {
        // 997 is not a multiple of the 50 ms update period, so the samples fall at changing points
        // of it. The hundred steps cover 99.7 seconds.
        unit.Advance(997);
        const double celsius = unit.Pair(reg::kTemperature) / 100.0;
        EXPECT_NEAR(celsius, 23.47, 0.25);
        for (int i = 0; i < reg::kAnalogInputs; ++i) {
            // Currents are stored in millionths of a milliampere, two registers per input. The
            // limits of 4 and 20 mA are those of a standard current loop.
            const double mA = unit.Pair(reg::kAnalog1 + 2 * i) / 1e6;
            EXPECT_GE(mA, 4.0);
            EXPECT_LE(mA, 20.0);
        }
        EXPECT_NEAR(unit.Pair(reg::kPressureCorrection) / 1e6, 1.0, 0.003);
    }
}

TEST(SimUnitModel, PacketCountCountsEveryRequest) {
    UnitModel unit;
    std::vector<uint16_t> values;
    unit.Read(1000, 18, values);
    unit.Read(2000, 1, values);  // refused, still a request
    WriteOne(unit, reg::kOutputCommand, 1);
    // Refuse stands for a request turned down before it reaches Read or Write. It still counts,
    // which makes the total 4.
    unit.Refuse();
    EXPECT_EQ(unit.Pair(reg::kPacketCount), 4u);
}

TEST(SimUnitModel, ReadsInsideTheMapOnly) {
    UnitModel unit;
    std::vector<uint16_t> values;
    EXPECT_EQ(unit.Read(reg::kBaudProbe, 1, values), ExceptionCode::None);
    // 1200 + 36 - 1 = 1235 is the last register of the map. The reads from 999 and 1235 below each
    // cross an end by one register.
    EXPECT_EQ(unit.Read(1200, 36, values), ExceptionCode::None);
    EXPECT_EQ(values.size(), 36u);
    EXPECT_EQ(unit.Read(999, 2, values), ExceptionCode::IllegalDataAddress);
    EXPECT_EQ(unit.Read(1235, 2, values), ExceptionCode::IllegalDataAddress);
    EXPECT_EQ(unit.Read(1000, 0, values), ExceptionCode::IllegalDataValue);
    // Modbus allows at most 125 registers in one read. One more is reported as a bad value, not a
    // bad address, although 1000 to 1125 lies between the ends of the map.
    EXPECT_EQ(unit.Read(1000, 126, values), ExceptionCode::IllegalDataValue);
}

// Every register that takes a configuration write, with a value it accepts.
struct ConfigWrite {
    // The first register of the write; further values go to the registers after it.
    uint16_t number;
    std::vector<uint16_t> values;
};
// The values must differ from those at power-up, or the configuration CRC would not change as the
// unlocked test expects. The two pressures are floats sent as two registers in one request, so one
// unlock covers both: 0x41200000 is 10.0 and 0xC0000000 is -2.0.
const ConfigWrite kConfigWrites[] = {
    {reg::kDigInInvert, {0x05}},
    {reg::kDigOutInvert, {0x03}},
    {reg::kFwdRevTimeout, {1500}},
    {reg::kSlaveAddress, {42}},
    {reg::kPcorSource, {3}},
    {reg::kPcorSlave, {17}},
    {reg::kPcorRegister, {4001}},
    {reg::kBaud422, {3}},
    {reg::kDebounce, {120}},
    {reg::kPressureAt4mA, {0x4120, 0x0000}},
    {reg::kPressureAt20mA, {0xC000, 0x0000}},
};

TEST(SimUnitModel, AConfigurationWriteWithoutTheUnlockIsRefusedAndChangesNothing) {
    for (const auto& w : kConfigWrites) {
        // A new unit per row keeps an accepted or refused write from affecting the next row.
        UnitModel unit;
        const uint16_t before = unit.Register(w.number);
        const uint16_t crcBefore = unit.Register(reg::kConfigCrc);
        EXPECT_EQ(unit.Write(w.number, w.values), ExceptionCode::IllegalDataValue) << w.number;
        EXPECT_EQ(unit.Register(w.number), before) << w.number;
        // The CRC covers the configuration, so its staying the same shows that no other setting
        // moved either.
        EXPECT_EQ(unit.Register(reg::kConfigCrc), crcBefore) << w.number;
    }
}

TEST(SimUnitModel, AConfigurationWriteRightAfterTheUnlockIsTaken) {
    for (const auto& w : kConfigWrites) {
        UnitModel unit;
        const uint16_t crcBefore = unit.Register(reg::kConfigCrc);
        ASSERT_EQ(Unlock(unit), ExceptionCode::None);
        EXPECT_EQ(unit.Write(w.number, w.values), ExceptionCode::None) << w.number;
        for (size_t i = 0; i < w.values.size(); ++i)
            EXPECT_EQ(unit.Register(w.number + i), w.values[i]) << w.number;
        EXPECT_NE(unit.Register(reg::kConfigCrc), crcBefore) << w.number;
    }
}

TEST(SimUnitModel, OneUnlockOpensOnlyTheNextRequest) {
    UnitModel unit;
    std::vector<uint16_t> values;

    Unlock(unit);
    EXPECT_EQ(WriteOne(unit, reg::kDebounce, 100), ExceptionCode::None);
    EXPECT_EQ(WriteOne(unit, reg::kDebounce, 200), ExceptionCode::IllegalDataValue);
    EXPECT_EQ(unit.Register(reg::kDebounce), 100);

    Unlock(unit);
    unit.Read(1000, 1, values);  // any request in between uses the unlock up
    EXPECT_EQ(WriteOne(unit, reg::kDebounce, 200), ExceptionCode::IllegalDataValue);

    // A wrong code is answered as success and opens nothing. The master learns of it only when its
    // next configuration write is refused.
    EXPECT_EQ(WriteOne(unit, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode + 1),
              ExceptionCode::None);
    EXPECT_EQ(WriteOne(unit, reg::kDebounce, 200), ExceptionCode::IllegalDataValue);
    EXPECT_EQ(unit.Register(reg::kDebounce), 100);
}

TEST(SimUnitModel, TheUnlockCodeIsTheUnitsOwn) {
    UnitConfig config;
    config.unlockCode = 0x1234;
    UnitModel unit(config);
    // The default code opens nothing on a unit configured with another one, though the write
    // itself raises no error.
    WriteOne(unit, reg::kWriteUnlock, reg::kDefaultWriteUnlockCode);
    EXPECT_EQ(WriteOne(unit, reg::kDigInInvert, 1), ExceptionCode::IllegalDataValue);
    WriteOne(unit, reg::kWriteUnlock, 0x1234);
    EXPECT_EQ(WriteOne(unit, reg::kDigInInvert, 1), ExceptionCode::None);
}

TEST(SimUnitModel, UnlockedWritesOutsideTheirRangeAreRefused) {
    struct Case {
        uint16_t number;
        uint16_t value;
    };
    // Each pair lies just outside a range: addresses run from 1 to 254 and baud codes from 1 to 7.
    const Case cases[] = {
        {reg::kSlaveAddress, 0}, {reg::kSlaveAddress, 255}, {reg::kBaud422, 0}, {reg::kBaud422, 8}};
    for (const auto& c : cases) {
        UnitModel unit;
        const uint16_t before = unit.Register(c.number);
        Unlock(unit);
        EXPECT_EQ(WriteOne(unit, c.number, c.value), ExceptionCode::IllegalDataValue) << c.value;
        EXPECT_EQ(unit.Register(c.number), before);
    }
}

TEST(SimUnitModel, RegistersThatTakeNoWriteAreRefused) {
    UnitModel unit;
    for (uint16_t number : {reg::kSerialNumber, reg::kUnitType, reg::kConfigCrc, uint16_t{1001},
                            reg::kDigOutState, uint16_t{1300}}) {
        // Unlocking first rules out a missing unlock as the reason. The refusal must then name the
        // address, where a locked configuration register would give IllegalDataValue.
        Unlock(unit);
        EXPECT_EQ(WriteOne(unit, number, 1), ExceptionCode::IllegalDataAddress) << number;
    }
    EXPECT_EQ(unit.Register(reg::kUnitType), 10008);
}

TEST(SimUnitModel, TheOutputCommandNeedsNoUnlockAndDrivesTheOutputs) {
    UnitModel unit;
    EXPECT_EQ(WriteOne(unit, reg::kOutputCommand, 0x15), ExceptionCode::None);
    EXPECT_EQ(unit.Register(reg::kDigOutState), 0);
    EXPECT_EQ(unit.Register(reg::kDigOutState + 1), 0x15);
    // The commanded outputs must survive the updates that Advance runs, unlike the live inputs,
    // which change with time.
    unit.Advance(1000);
    EXPECT_EQ(unit.Register(reg::kDigOutState + 1), 0x15);
}

TEST(SimUnitModel, InversionMasksReadBackInTheLiveBlock) {
    UnitModel unit;
    Unlock(unit);
    WriteOne(unit, reg::kDigInInvert, 0x41);
    // The first mask write used up the unlock, so the second needs its own.
    Unlock(unit);
    WriteOne(unit, reg::kDigOutInvert, 0x12);
    const auto live = ReadAll(unit, reg::kDigInInvertRead, 4);
    // The two masks sit next to each other in the live block, each as a pair with a high half of
    // 0.
    EXPECT_EQ(live, (std::vector<uint16_t>{0, 0x41, 0, 0x12}));
}

TEST(SimUnitModel, ANewSlaveAddressAndBaudCodeTakeHold) {
    UnitModel unit;
    Unlock(unit);
    WriteOne(unit, reg::kSlaveAddress, 42);
    EXPECT_EQ(unit.SlaveAddress(), 42);
    Unlock(unit);
    WriteOne(unit, reg::kBaud422, 7);
    // The model changes its rate as soon as the write is taken. Holding the old rate until the
    // reply has gone is the work of RtuSlave.
    EXPECT_EQ(unit.LineRate(), 115200u);
}

TEST(SimUnitModel, BaudCodesAndRates) {
    EXPECT_EQ(BaudCodeRate(1), 2400u);
    EXPECT_EQ(BaudCodeRate(6), 57600u);
    EXPECT_EQ(BaudCodeRate(7), 115200u);
    // A rate of 0 means that there is no such code. It is returned on both sides of the valid
    // range of 1 to 7.
    EXPECT_EQ(BaudCodeRate(0), 0u);
    EXPECT_EQ(BaudCodeRate(8), 0u);
    // Converting each valid code to its rate and back must give the same code, so no two codes may
    // share a rate.
    for (uint16_t code = 1; code <= 7; ++code) EXPECT_EQ(RateBaudCode(BaudCodeRate(code)), code);
    EXPECT_EQ(RateBaudCode(14400), 0);
}

}  // namespace
