// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// An operator's text that does not convert. Its message is what the standard
// error box shows.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "'abc' is not a valid integer value"
ConversionError InvalidInteger(const std::string& text);
// "'abc' is not a valid floating point value"
ConversionError InvalidFloat(const std::string& text);

// A decimal integer that fits a signed 32-bit number, the whole text and
// nothing else; otherwise throws InvalidInteger(text).
int32_t StrToInt(const std::string& text);
