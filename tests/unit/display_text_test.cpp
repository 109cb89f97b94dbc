// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/display_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

// One call of FormatReal and the text it must give. The width is a minimum, and decimals 0 asks
// for a number of decimals chosen by magnitude, not for none.
struct RealCase {
    unsigned width;
    unsigned decimals;
    double x;
    const char* text;
};

void ExpectTexts(const std::vector<RealCase>& cases) {
    for (const auto& c : cases) {
        // Rows are compared as whole strings, so padding and trailing zeros count. A failed row
        // does not stop the loop, and the streamed arguments tell which one it was.
        EXPECT_EQ(FormatReal(c.width, c.decimals, c.x), c.text)
            << "width " << c.width << ", decimals " << c.decimals << ", x " << c.x;
    }
}

}  // namespace

TEST(FormatReal, FrequenciesKeepSevenCharactersOverTheRegisterRange) {
    // Five decimals below 10, then one fewer for each further digit before the point, down to one
    // from 10000 on. That keeps seven characters: 1234.56789 has four leading digits and gets two
    // decimals, "1234.57". The last row is the largest 32-bit register value divided by 100000.
    ExpectTexts({
        {7, 0, 0, "0.00000"},
        {7, 0, 1.5, "1.50000"},
        {7, 0, 50, "50.0000"},
        {7, 0, 123.45678, "123.457"},
        {7, 0, 1234.56789, "1234.57"},
        {7, 0, 20000, "20000.0"},
        {7, 0, 4294967295 / 100000.0, "42949.7"},
    });
}

TEST(FormatReal, DecimalsFollowTheMagnitudeBeforeRounding) {
    // The decimals are picked from the unrounded value, so a carry can lengthen the text: 999.9996
    // is below 1000, gets three decimals and becomes "1000.000", eight characters rather than
    // seven.
    ExpectTexts({
        {1, 0, 9.999996, "10.00000"},  // below 10, so 5 decimals, even though it rounds to 10
        {1, 0, 10, "10.0000"},
        {1, 0, 99.99996, "100.0000"},
        {1, 0, 999.9996, "1000.000"},
        {1, 0, 9999.996, "10000.00"},
        {1, 0, 10000, "10000.0"},
        {1, 0, -12345.678, "-12345.67800"},  // a negative value counts as below 10
    });
}

TEST(FormatReal, ExactHalvesRoundAwayFromZeroAndNearHalvesByTheirExactValue) {
    // Only a value whose binary form is exactly half-way counts as a tie. 23.25 is one and goes
    // up, whereas the double written 23.45 lies just below the half and goes down; scaling by a
    // power of ten before rounding could lose that difference.
    ExpectTexts({
        {1, 1, 23.25, "23.3"},  // exactly half-way
        {1, 1, 23.45, "23.4"},  // 23.449999999999999289... as a double
        {1, 1, 23.35, "23.4"},  // 23.350000000000001421...
        {1, 2, 0.125, "0.13"},  // exact tie, where round-half-even would give 0.12
        {1, 2, -0.125, "-0.13"},
        {1, 1, 0.25, "0.3"},
        {1, 2, 1.005, "1.00"},       // 1.00499999999999989...
        {1, 4, 9.99995, "10.0000"},  // carry through every digit into a new one
        {1, 1, 99999.95, "99999.9"},
        {1, 2, 999.995, "1000.00"},  // 999.995000000000004547...
    });
}

TEST(FormatReal, PadsOnTheLeftAndNeverCuts) {
    ExpectTexts({
        {4, 1, 5.12, " 5.1"},
        {10, 2, 3.14159, "      3.14"},
        {2, 3, 123.456, "123.456"},
        {0, 4, 4.0, "4.0000"},
        {6, 3, -2, "-2.000"},
        {8, 3, -2, "  -2.000"},
    });
}

TEST(FormatReal, SignAndExtremes) {
    ExpectTexts({
        {1, 3, -0.0, "0.000"},      // minus zero is not negative
        {1, 3, -0.0001, "-0.000"},  // a negative value keeps its sign, even rounded to zero
        {1, 5, 5e-324, "0.00000"},  // the smallest subnormal
        {1, 3, std::numeric_limits<double>::quiet_NaN(), "Nan"},
        {1, 3, std::numeric_limits<double>::infinity(), "+Inf"},
        {1, 3, -std::numeric_limits<double>::infinity(), "-Inf"},
        {6, 3, std::numeric_limits<double>::quiet_NaN(), "   Nan"},
    });
    const std::string largest = FormatReal(1, 1, DBL_MAX);
    // DBL_MAX has 309 digits before the point; the point and one decimal make 311. Index 309 is
    // therefore where ".0" begins.
    EXPECT_EQ(largest.size(), 311u);
    EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
    EXPECT_EQ(largest.substr(309), ".0");
}

// glibc prints the exact value of a double when asked for enough digits, and
// otherwise rounds to the nearest; only exact ties may (and must) differ.
TEST(FormatReal, AgreesWithCorrectRoundingAndBreaksTiesAwayFromZero) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<uint32_t> registers;
    const double scales[] = {100.0, 100000.0, 1e6, 1.0 / 1024};
    int ties = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = registers(random) / scales[i % 4] * (i % 3 == 0 ? -1 : 1);
        const unsigned decimals = 1 + i % 6;
        char nearest[400];
        std::snprintf(nearest, sizeof nearest, "%.*f", static_cast<int>(decimals), x);
        const std::string ours = FormatReal(0, decimals, x);
        // Ties can agree as well: at one decimal a value ending in .75 gives .8 under both rules.
        // One ending in .25 gives .2 from round-half-even but .3 here, and goes on to the checks
        // below.
        if (ours == nearest) continue;
        static char exact[1200];
        // A double has at most 1074 digits after the point, so 1100 show its exact value with
        // nothing rounded away.
        std::snprintf(exact, sizeof exact, "%.1100f", x);
        const std::string expansion = exact;
        // Index of the first digit that rounding drops. For "0.125" at two decimals the point is
        // at 1, so cut is 1 + 1 + 2 = 4, the '5'. A tie needs a 5 there and nothing but zeros
        // after it.
        const size_t cut = expansion.find('.') + 1 + decimals;
        ASSERT_EQ(expansion.find_first_not_of('0', cut + 1), std::string::npos) << x;
        ASSERT_EQ(expansion[cut], '5') << x;
        ASSERT_GT(std::fabs(std::strtod(ours.c_str(), nullptr)), std::fabs(x)) << x;
        ++ties;
    }
    EXPECT_GT(ties, 0);  // the 1/1024 scale makes exact ties
}

TEST(FormatSingle, SmallMagnitudesAsFormatRealLargeOnesInShortestExponentForm) {
    // The switch to exponent form lies at a magnitude of 1e35: 9.9e34 still matches FormatReal,
    // and -1e35 no longer does. The exponent form ignores the three decimals asked for but still
    // pads to the width.
    EXPECT_EQ(FormatSingle(1, 3, 10.0f), "10.000");
    EXPECT_EQ(FormatSingle(1, 3, -2.0f), "-2.000");
    EXPECT_EQ(FormatSingle(1, 3, 9.9e34f), FormatReal(1, 3, 9.9e34f));
    EXPECT_EQ(FormatSingle(1, 3, 3.4e38f), "3.4E+38");
    EXPECT_EQ(FormatSingle(1, 3, -1e35f), "-1E+35");
    EXPECT_EQ(FormatSingle(1, 3, FLT_MAX), "3.4028235E+38");
    EXPECT_EQ(FormatSingle(9, 3, 3.4e38f), "  3.4E+38");
    EXPECT_EQ(FormatSingle(1, 3, std::numeric_limits<float>::infinity()), "+Inf");
}

// Apply converts the text to a double and that to the nearest single.
TEST(FormatSingle, LargeMagnitudesReadBackAsTheSameSingle) {
    // The bit patterns of positive singles rise in the same order as their values, so stepping
    // through the integers samples the whole range from 1e35 to FLT_MAX.
    const uint32_t from = std::bit_cast<uint32_t>(1e35f);
    const uint32_t to = std::bit_cast<uint32_t>(FLT_MAX);
    for (uint32_t bits = from; bits <= to && bits >= from; bits += 7919) {
        for (float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            const std::string text = FormatSingle(1, 3, x);
            ASSERT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), x) << text;
        }
    }
}

TEST(SingleEditText, ThreeDecimalsWhenTheyHoldTheValueElseEveryDigitNeeded) {
    // 25 is exact at three decimals and keeps them. 2.0005 would read back as another value from
    // three decimals, so it gets the digits it needs.
    const std::pair<float, const char*> cases[] = {
        {25.0f, "25.000"},     {-1.5f, "-1.500"},  {0.0123456f, "0.0123456"}, {1e-5f, "1E-05"},
        {2.0005f, "2.0005"},   {3.4e38f, "3.4E+38"}, {std::nanf(""), "Nan"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(SingleEditText(x), text) << x;
}

// Apply reads a field with from_chars into the nearest single.
TEST(SingleEditText, EverySingleReadsBackAsItself) {
    // 0x7F800000 is the pattern of infinity, so the loop covers finite values only, from zero
    // through the subnormals upwards.
    for (uint32_t bits = 0; bits < 0x7F800000u; bits += 104729) {
        for (float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            const std::string text = SingleEditText(x);
            // from_chars leaves its target alone when it cannot parse, so a bad text leaves 0 here
            // and fails the comparison for every sample except zero.
            float back = 0;
            std::from_chars(text.data(), text.data() + text.size(), back);
            ASSERT_EQ(back, x) << text;
        }
    }
}

TEST(WordToHex, FourUpperCaseDigitsWithLeadingZeros) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0, "0000"}, {16170, "3F2A"}, {0x00A0, "00A0"}, {0xFFFF, "FFFF"}, {0x0012, "0012"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(WordToHex(value), text);
}
