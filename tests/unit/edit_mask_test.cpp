// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/edit_mask.h"

#include <gtest/gtest.h>

namespace {

TEST(EditMaskTest, RequiredPositionsSkipModifiersAndCountEscapedLiterals) {
    struct Case {
        const char* mask;
        std::vector<int> required;
    };
    // Positions count characters of the edited text, not of the mask. In ">AA-99;_" the '>' takes
    // no place, so the letters are 0 and 1, the dash 2 and the digits 3 and 4. In the escaped row
    // the literals 9 and A fill 0 and 1, leaving the last 9 at 2.
    const Case cases[] = {
        {"900.900.900.900; ", {0, 4, 8, 12}},
        {"900.900.900.900", {0, 4, 8, 12}},
        {"000.000", {}},
        {">AA-99;_", {0, 1, 3, 4}},
        {"\\9\\A9", {2}},
        {"NnXxDdHhBb", {0, 2, 4, 6, 8}},
    };
    for (const Case& c : cases) EXPECT_EQ(RequiredMaskPositions(c.mask), c.required) << c.mask;
}

TEST(EditMaskTest, BlankCharacterComesAfterTheSemicolon) {
    EXPECT_EQ(MaskBlankChar("900.900.900.900; "), ' ');
    EXPECT_EQ(MaskBlankChar("999;_"), '_');
    EXPECT_EQ(MaskBlankChar("999"), ' ');
    EXPECT_EQ(MaskBlankChar("999;"), ' ');
}

TEST(EditMaskTest, FirstBlankPositionFindsTheFirstUnfilledRequiredPosition) {
    const std::vector<int> address = {0, 4, 8, 12};
    struct Case {
        const char* text;
        int expected;
    };
    // Only the required place of each group counts. In "10 . 0 .0  .1  " the second group has its
    // digit at 5, but 4 is blank, so 4 is the answer; -1 means that nothing is missing.
    const Case cases[] = {
        {"192.168.1  .10 ", -1},
        {"1  .2  .3  .4  ", -1},
        {"   .   .   .   ", 0},
        {"10 . 0 .0  .1  ", 4},
        {"10 .0  .0  . 1 ", 12},
        {"10 .0  .0  .", 12},  // cut short: the missing position is unfilled
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstBlankPosition(c.text, address, ' '), c.expected) << c.text;
    EXPECT_EQ(FirstBlankPosition("__1", {0, 2}, '_'), 0);
}

}  // namespace
