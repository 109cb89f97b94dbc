// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/display_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Fraction digits of the exact decimal expansion of the smallest subnormal, 2^-1074.
constexpr int kMaxFractionDigits = 1074;
constexpr double kExponentFormFrom = 1e35;

unsigned DecimalsForMagnitude(double x) {
    if (x < 10) return 5;
    if (x < 100) return 4;
    if (x < 1000) return 3;
    if (x < 10000) return 2;
    return 1;
}

// Every digit of a finite, non-negative double: a double is an integer times a
// power of two, so its decimal expansion ends, after at most 1074 fraction digits.
std::string ExactDecimal(double magnitude) {
    int exponent = 0;
    std::frexp(magnitude, &exponent);  // magnitude = f * 2^exponent, 0.5 <= f < 1
    // 53 significant bits put the lowest one at 2^(exponent - 53) or above.
    const int fractionDigits = std::clamp(53 - exponent, 0, kMaxFractionDigits);
    char buffer[kMaxFractionDigits + 330];  // 309 integer digits at most
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::fixed, fractionDigits);
    return std::string(buffer, result.ptr);
}

// Rounds a plain decimal text ("123.4567") to `decimals` fraction digits,
// a half away from zero. Looking at the first dropped digit is enough: the
// text is exact, so a 5 there means the half or more.
std::string RoundDecimalText(const std::string& exact, unsigned decimals) {
    const size_t point = std::min(exact.find('.'), exact.size());
    std::string digits = exact.substr(0, point);
    if (point < exact.size()) digits += exact.substr(point + 1);
    const size_t kept = point + decimals;
    const bool roundUp = digits.size() > kept && digits[kept] >= '5';
    digits.resize(kept, '0');

    size_t integerDigits = point;
    if (roundUp) {
        size_t i = kept;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            digits.insert(digits.begin(), '1');
            ++integerDigits;
        }
    }
    if (decimals > 0) digits.insert(integerDigits, 1, '.');
    return digits;
}

std::string PadLeft(std::string text, unsigned width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string NonFiniteText(double x) {
    if (std::isnan(x)) return "Nan";
    return x > 0 ? "+Inf" : "-Inf";
}

}  // namespace

std::string FormatReal(unsigned width, unsigned decimals, double x) {
    if (!std::isfinite(x)) return PadLeft(NonFiniteText(x), width);
    if (decimals == 0) decimals = DecimalsForMagnitude(x);
    std::string text = RoundDecimalText(ExactDecimal(std::fabs(x)), decimals);
    if (x < 0) text.insert(0, 1, '-');
    return PadLeft(std::move(text), width);
}

std::string FormatSingle(unsigned width, unsigned decimals, float x) {
    if (!std::isfinite(x) || std::fabs(x) < kExponentFormFrom)
        return FormatReal(width, decimals, x);
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    std::replace(text.begin(), text.end(), 'e', 'E');
    return PadLeft(std::move(text), width);
}

std::string SingleEditText(float x) {
    const std::string threeDecimals = FormatSingle(1, 3, x);
    if (!std::isfinite(x)) return threeDecimals;
    float back = 0;
    const char* end = threeDecimals.data() + threeDecimals.size();
    const auto [stop, ec] = std::from_chars(threeDecimals.data(), end, back);
    if (ec == std::errc() && stop == end && back == x) return threeDecimals;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    std::string text(buffer, result.ptr);
    std::replace(text.begin(), text.end(), 'e', 'E');
    return text;
}

std::string WordToHex(uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
    return text;
}

std::string FirmwareVersionText(uint32_t version) {
    std::string text = std::to_string(version);
    text.insert(std::min<size_t>(1, text.size()), 1, 'v');
    text.insert(std::min<size_t>(4, text.size()), 1, 'r');
    return text;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
