// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/baud_rate.h"

#include <gtest/gtest.h>

TEST(BaudRate, NamesRoundTripInTheirFixedOrder) {
    // The index is cast to the enum, so the names must stand in the order of the enumerators.
    for (size_t i = 0; i < kBaudRateNames.size(); ++i) {
        auto rate = static_cast<BaudRate>(i);
        EXPECT_EQ(StrToBaudRate(BaudRateToStr(rate)), rate) << kBaudRateNames[i];
    }
    // Two swapped names would still survive the round trip, so one name is tied to its enumerator
    // here.
    EXPECT_EQ(BaudRateToStr(BaudRate::br57600), "57600");
}

// Blanks are not trimmed: "115200 " is unknown text and gives 9600.
TEST(BaudRate, TextIsComparedWithoutCaseAndUnknownTextGives9600) {
    struct Case { const char* text; BaudRate rate; };
    const Case cases[] = {
        {"19200", BaudRate::br19200}, {"56000", BaudRate::br56000}, {"custom", BaudRate::Custom},
        {"CUSTOM", BaudRate::Custom}, {"1000", BaudRate::br9600},   {"", BaudRate::br9600},
        {" 9600", BaudRate::br9600},  {"115200 ", BaudRate::br9600},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToBaudRate(c.text), c.rate) << '"' << c.text << '"';
    EXPECT_EQ(BaudRateFromNumber(19200), BaudRate::br19200);
    EXPECT_EQ(BaudRateFromNumber(-9600), BaudRate::br9600);
}

TEST(BaudRate, ValueOnTheWire) {
    EXPECT_EQ(BaudRateValue(BaudRate::br110), 110u);
    EXPECT_EQ(BaudRateValue(BaudRate::br256000), 256000u);
    // Custom carries no number of its own and runs at 9600.
    EXPECT_EQ(BaudRateValue(BaudRate::Custom), 9600u);
}
