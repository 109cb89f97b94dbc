// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/errors.h"

#include <charconv>
#include <limits>

// Parses operator text strictly and words the conversion errors; StrToInt rejects through
// InvalidInteger with the untouched text, so a leading '+' still shows.
ConversionError InvalidInteger(const std::string& text) {
    return ConversionError("'" + text + "' is not a valid integer value");
}

ConversionError InvalidFloat(const std::string& text) {
    return ConversionError("'" + text + "' is not a valid floating point value");
}

int32_t StrToInt(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a '-' but no '+'; a '+' may stand only before a digit.
    if (first != last && *first == '+') {
        ++first;
        // Without the digit check "+-5" would pass, as from_chars accepts the '-'.
        if (first == last || *first < '0' || *first > '9') throw InvalidInteger(text);
    }
    int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // "abc" and 2147483648 set ec; "12x" leaves end short of last.
    if (ec != std::errc() || end != last || first == last) throw InvalidInteger(text);
    return value;
}
