// SPDX-License-Identifier: GPL-3.0-or-later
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
        int64_t us;
    };
    const Case cases[] = {
        {0, BaudRate::br9600, eightN1, 0},  // nothing to carry
        {-3, BaudRate::br9600, eightN1, 0},
        {1, BaudRate::br9600, eightN1, 1041},          // 10 bits: 1041.7 us
        {173, BaudRate::br9600, eightN1, 180208},      // 1730 bits
        {173, BaudRate::br115200, eightN1, 15017},     // 15017.4 us
        {4, BaudRate::br115200, eightN1, 347},         // 347.2 us
        {96, BaudRate::br9600, eightE1, 110000},       // 11 bits each: exactly 110 ms
        {96, BaudRate::br9600, sevenO2, 110000},       // 1 + 7 + 1 + 2 bits
        {64, BaudRate::br1200, fiveN15, 400000},       // 7.5 bits each: 480 bits
        {1, BaudRate::Custom, eightN1, 1041},          // the custom rate runs at 9600
        {255, BaudRate::br110, eightN1, 23181818},     // the slowest rate, the longest frame
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineTime(c.bytes, c.rate, c.settings).count(), c.us)
            << c.bytes << " bytes at " << BaudRateValue(c.rate);
    }
}
