// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ascii_case.h"

namespace {

// std::tolower would follow the C locale; this fixed range does not.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Equal lengths let the loop index b by a's size.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}
