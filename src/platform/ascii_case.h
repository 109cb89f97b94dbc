// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Letters a to z in either case are equal; every other character, accented
// letters included, must match exactly. The same in every locale, as names of
// files, baud rates and settings are compared on both systems.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
