// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(EqualIgnoringAsciiCase, OnlyLettersAtoZFoldAndEveryOtherByteMatchesExactly) {
    const struct {
        std::string_view a;
        std::string_view b;
        bool equal;
    } cases[] = {
        {"COMMS", "comms", true},
        {"RtuBaud", "rTUbAUD", true},
        {"", "", true},
        {"baud", "baud ", false},  // lengths differ
        {"baud", "bawd", false},
        // One bit apart from a letter, but no letters: '@' '`', '[' '{', '^' '~'.
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        // Latin-1 and UTF-8 accented letters are not folded.
        {"\xC9t\xE9", "\xE9t\xE9", false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},
        {"\xC3\xA9", "\xC3\xA9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal)
            << "'" << c.a << "' vs '" << c.b << "'";
        EXPECT_EQ(EqualIgnoringAsciiCase(c.b, c.a), c.equal)
            << "'" << c.b << "' vs '" << c.a << "'";
    }
}
