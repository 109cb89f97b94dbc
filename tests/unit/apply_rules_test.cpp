// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/apply_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The message of the conversion error that `convert` throws.
template <typename Convert>
std::string ErrorOf(Convert&& convert) {
    // Catches only ConversionError, so any other exception type leaves the helper and fails the
    // test that called it.
    try {
        convert();
    } catch (const ConversionError& e) {
        return e.what();
    }
    // Returned when nothing was thrown. It equals none of the expected messages, so a conversion
    // that wrongly succeeds fails the comparison and shows this text.
    return "<converted>";
}

// The rows fit a contact that is closed when its drive bit in `saved` differs from its inversion
// bit, and the result holds those open under `previous` and closed under `next`. In the first row
// output 1 has drive 0, so inversion 0 to 1 closes it, while output 3 has drive 1, so the same
// change opens it and leaves the result 1.
TEST(ClosingSet, ListsOnlyOpenContactsThatWouldClose) {
    const struct {
        uint16_t previous, next, saved, closing;
    } cases[] = {
        {0, 5, 4, 1},  // the worked example: output 3 is closed now and opens
        {0, 5, 0, 5},  // both open now, both close
        {0x1F, 0, 0x1F, 0x1F}, {0x1F, 0, 0, 0},  // all closed now, all open
        {0x20, 0, 0, 0},                         // a bit above the outputs closes nothing
        {3, 3, 0, 0},                            // nothing changes
        {0, 1, 0xFFE0, 1},                       // drive bits above the outputs are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClosingSet(c.previous, c.next, c.saved), c.closing)
            << c.previous << " -> " << c.next << " with drive " << c.saved;
}

// Bit n stands for DigOut n+1, so 0x15 (bits 0, 2 and 4) lists outputs 1, 3 and 5. The comparison
// is exact: a line feed in place of a carriage return fails it.
TEST(ClosingConfirmation, ListsOutputsAscendingWithCarriageReturnsOnly) {
    EXPECT_EQ(ClosingConfirmation(0x15),
              "The Digital Output Inversion selections made will cause\r"
              "the following DigOut \"contacts\" to close:\r\r"
              "DigOut1\rDigOut3\rDigOut5\r\rOk to apply Output changes?");
}

TEST(ClosingDeclinedNotice, NamesTheChangeNotWrittenAndTheContacts) {
    EXPECT_EQ(ClosingDeclinedNotice(0x05),
              "Digital Output Inversion not written: it would have closed DigOut1, DigOut3.");
}

// 65535 would still fit the 16-bit result but is replaced too, and -1 must give 300 instead of
// wrapping round to 65535.
TEST(DebounceToWrite, ZeroAndFrom65535UpBecome300) {
    const struct {
        int32_t entered;
        uint16_t written;
    } cases[] = {{0, 300}, {1, 1}, {65534, 65534}, {65535, 300}, {99999, 300}, {-1, 300}};
    for (const auto& c : cases) EXPECT_EQ(DebounceToWrite(c.entered), c.written) << c.entered;
}

// The first argument is the entered address, the second the one in force. 0 and 255 differ from 1
// and still need no write, so the range decides there; 1 against 1 is refused for being equal.
TEST(SlaveAddressNeedsWrite, OnlyANewAddressFrom1To254) {
    EXPECT_TRUE(SlaveAddressNeedsWrite(2, 1));
    EXPECT_TRUE(SlaveAddressNeedsWrite(254, 1));
    EXPECT_FALSE(SlaveAddressNeedsWrite(1, 1));
    EXPECT_FALSE(SlaveAddressNeedsWrite(0, 1));
    EXPECT_FALSE(SlaveAddressNeedsWrite(255, 1));
}

TEST(StrToFloat, TakesTheFormsTheDisplayWrites) {
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1.5", 1.5f},
        {"-2", -2.0f},
        {"+3.25", 3.25f},
        {" 10.0 ", 10.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"2.5e1", 25.0f},
        {"1E-2", 0.01f},
        {"-1e+3", -1000.0f},
        {"0.1", 0.1f},
        {"3.4028235e38", 3.4028235e38f},
        {"1e-50", 0.0f},
    };
    // EXPECT_EQ compares floats without tolerance, so "0.1" has to give exactly the float nearest
    // to 0.1. A number too small for a float, such as 1e-50, becomes zero and is no error.
    for (const auto& c : cases) EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows that the minus survived the
    // underflow.
    EXPECT_TRUE(std::signbit(StrToFloat("-1e-50")));
}

// Too large is refused where too small is accepted: 3.5e38 lies just above the largest float.
// Spaces around a number are allowed but a tab is not, and the message quotes the text as given,
// blanks included.
TEST(StrToFloat, RefusesEverythingElseWithTheFloatMessage) {
    const char* texts[] = {"",     " ",   "abc",  "1,5",    "1.2.3", "1e",  "e5",
                           ".",    "--1", "+-1",  "1 2",    "0x10",  "Nan", "+Inf",
                           "-Inf", "inf", "1e50", "3.5e38", "1.5f",  "\t1"};
    for (const char* text : texts)
        EXPECT_EQ(ErrorOf([&] { StrToFloat(text); }),
                  "'" + std::string(text) + "' is not a valid floating point value");
}

// 1.5 has exponent field 127 and the top fraction bit set, which gives 0x3FC00000. The low half is
// zero in each of the three values, so swapped halves would not match.
TEST(SingleBits, HighWordFirst) {
    EXPECT_EQ(SingleBits(1.5f), 0x3FC00000u);
    EXPECT_EQ(SingleBits(10.0f), 0x41200000u);
    EXPECT_EQ(SingleBits(-2.0f), 0xC0000000u);
}

// The result is seconds times 100 and has to fit a 16-bit register: 655 gives 65500, while 656
// would give 65600, above 65535.
TEST(FwdRevTimeoutHundredths, WholeSecondsFrom0To655) {
    EXPECT_EQ(FwdRevTimeoutHundredths("0"), 0);
    EXPECT_EQ(FwdRevTimeoutHundredths("10"), 1000);
    EXPECT_EQ(FwdRevTimeoutHundredths("655"), 65500);
    // These parse as integers and fail on the range, whereas "1.5" below already fails as an
    // integer and gets the other message.
    for (const char* text : {"656", "999", "-1"})
        EXPECT_EQ(ErrorOf([&] { FwdRevTimeoutHundredths(text); }),
                  "Fwd/Rev Timeout must be between 0 and 655 seconds")
            << text;
    EXPECT_EQ(ErrorOf([] { FwdRevTimeoutHundredths("1.5"); }),
              "'1.5' is not a valid integer value");
}

TEST(RegisterWordFromText, SixteenBitsOrAnErrorNamingTheField) {
    EXPECT_EQ(RegisterWordFromText("65535", "Register"), 65535);
    EXPECT_EQ(RegisterWordFromText("0", "Register"), 0);
    // 2147483647 still fits a 32-bit int, so it reaches the range check, whose message names the
    // field. Empty text fails earlier, in the integer conversion, and that message has no field
    // name.
    for (const char* text : {"65536", "-1", "2147483647"})
        EXPECT_EQ(ErrorOf([&] { RegisterWordFromText(text, "Register"); }),
                  "Register must be between 0 and 65535")
            << text;
    EXPECT_EQ(ErrorOf([] { RegisterWordFromText("", "Register"); }),
              "'' is not a valid integer value");
}

}  // namespace
