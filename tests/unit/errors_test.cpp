// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/errors.h"

#include <gtest/gtest.h>

// Pins StrToInt to an optional sign followed by digits within the signed 32-bit range; other text
// must throw a ConversionError that quotes it.
TEST(StrToInt, AcceptsWholeSigned32BitDecimalsOnly) {
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("-12"), -12);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    for (const char* bad : {"", "abc", "12a", " 12", "12 ", "2147483648", "-", "+", "1.5", "+-1"}) {
        try {
            StrToInt(bad);
            // Reached only when nothing was thrown; ADD_FAILURE does not stop the loop, so the
            // remaining inputs are still tried.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(ConversionMessages, FloatMessageNamesTheText) {
    EXPECT_STREQ(InvalidFloat("abc").what(), "'abc' is not a valid floating point value");
}
