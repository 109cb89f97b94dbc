#include "modbus/line_time.h"

#include <gtest/gtest.h>

TEST(LineTime, CountsEveryBitOfEachCharacterAndRoundsDown) {
    const LineSettings eightN1;
    LineSettings eightE1;
    eightE1.parity = Parity::Even;
    LineSettings sevenO2;
    sevenO2.dataBits = DataBits::Seven;
    sevenO2.parity = Parity::Odd;
    sevenO2.stopBits = StopBits::Two;
    LineSettings fiveN15;
    fiveN15.dataBits = DataBits::Five;
    fiveN15.stopBits = StopBits::OnePointFive;
    struct Case {
        int bytes;
        BaudRate rate;
        LineSettings settings;
        uint32_t ms;
    };
    const Case cases[] = {
        {0, BaudRate::br9600, eightN1, 0},        // nothing to carry
        {-3, BaudRate::br9600, eightN1, 0},
        {1, BaudRate::br9600, eightN1, 1},        // 10 bits: 1.04 ms
        {173, BaudRate::br9600, eightN1, 180},    // 1730 bits: 180.2 ms
        {173, BaudRate::br115200, eightN1, 15},   // 15.02 ms
        {4, BaudRate::br115200, eightN1, 0},      // 0.35 ms
        {96, BaudRate::br9600, eightE1, 110},     // 11 bits each: exactly 110 ms
        {96, BaudRate::br9600, sevenO2, 110},     // 1 + 7 + 1 + 2 bits
        {64, BaudRate::br1200, fiveN15, 400},     // 7.5 bits each: 480 bits, exactly 400 ms
        {1, BaudRate::Custom, eightN1, 1},        // the custom rate runs at 9600
        {255, BaudRate::br110, eightN1, 23181},   // the slowest rate, the longest frame
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineTimeMs(c.bytes, c.rate, c.settings), c.ms)
            << c.bytes << " bytes at " << BaudRateValue(c.rate);
    }
}
