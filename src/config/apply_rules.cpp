// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/apply_rules.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "unit/register_map.h"

namespace {

// One bit for each of five outputs. The complement in ClosingSet can also set the bits above them,
// so without this mask a change to a higher mask bit could count as a closing contact.
constexpr uint16_t kOutputBits = 0x1F;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Moves `at` past a run of digits; true when there was at least one.
bool SkipDigits(std::string_view text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at > start;
}

// Sign, digits with at most one full stop (at least one digit in all), and
// an optional exponent: the only forms a real number may take.
bool IsRealNumberForm(std::string_view number) {
    size_t at = 0;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
    bool digits = SkipDigits(number, at);
    if (at < number.size() && number[at] == '.') {
        ++at;
        // SkipDigits stands first so that it runs even when digits were found before the stop.
        // With the operands swapped, `||` would skip the call, and "1.5" would fail the end check
        // with its 5 unread.
        digits = SkipDigits(number, at) || digits;
    }
    // Refuses empty text, a lone sign and a lone stop, so a number that passes has at least one
    // character.
    if (!digits) return false;
    if (at < number.size() && (number[at] == 'E' || number[at] == 'e')) {
        ++at;
        if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
        if (!SkipDigits(number, at)) return false;
    }
    // Anything left over fails the form: "1.2.3" stops at its second stop.
    return at == number.size();
}

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // The last non-blank exists because a first one was found. Only spaces are trimmed; a tab
    // stays and fails the form check.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

uint16_t ClosingSet(uint16_t previousMask, uint16_t newMask, uint16_t savedOutputs) {
    // With previousMask 00001, newMask 00011 and savedOutputs 00000, the complement keeps 11110
    // (contacts open now) and the changed bits are 00010, so only DigOut2 closes.
    return static_cast<uint16_t>(~(savedOutputs ^ previousMask) & kOutputBits &
                                 (newMask ^ previousMask));
}

std::string ClosingConfirmation(uint16_t closingSet) {
    std::string message =
        "The Digital Output Inversion selections made will cause\r"
        "the following DigOut \"contacts\" to close:\r\r";
    for (int output = 1; output <= reg::kDigitalOutputs; ++output) {
        if (closingSet & (1u << (output - 1))) message += "DigOut" + std::to_string(output) + "\r";
    }
    message += "\rOk to apply Output changes?";
    return message;
}

// Expects at least one bit set: OutputInversionAgreed returns before this when nothing would
// close.
std::string ClosingDeclinedNotice(uint16_t closingSet) {
    std::string outputs;
    for (int output = 1; output <= reg::kDigitalOutputs; ++output) {
        if ((closingSet & (1u << (output - 1))) == 0) continue;
        outputs += (outputs.empty() ? "DigOut" : ", DigOut") + std::to_string(output);
    }
    return "Digital Output Inversion not written: it would have closed " + outputs +
           ".";
}

bool SlaveAddressNeedsWrite(uint16_t newAddress, uint16_t replyAddress) {
    return IsSlaveAddress(newAddress) && newAddress != replyAddress;
}

ConversionError OutOfRange(const std::string& field, int32_t low, int32_t high,
                           const std::string& unit) {
    std::string message =
        field + " must be between " + std::to_string(low) + " and " + std::to_string(high);
    if (!unit.empty()) message += " " + unit;
    return ConversionError(message);
}

uint16_t FwdRevTimeoutHundredths(const std::string& secondsText) {
    const int32_t seconds = StrToInt(secondsText);
    if (seconds < 0 || seconds > kMaxFwdRevTimeoutSeconds)
        throw OutOfRange("Fwd/Rev Timeout", 0, kMaxFwdRevTimeoutSeconds, "seconds");
    // The range check has to come first: 655 seconds give 65500, which fits 16 bits, while 656
    // would give 65600 and wrap.
    return static_cast<uint16_t>(seconds * kHundredthsPerSecond);
}

uint16_t RegisterWordFromText(const std::string& text, const std::string& field) {
    const int32_t value = StrToInt(text);
    constexpr int32_t kMaxWord = std::numeric_limits<uint16_t>::max();
    // Compared while still signed and 32 bits wide, since the cast would turn -1 into 65535 and
    // 65536 into 0.
    if (value < 0 || value > kMaxWord) throw OutOfRange(field, 0, kMaxWord);
    return static_cast<uint16_t>(value);
}

float StrToFloat(const std::string& text) {
    std::string_view number = TrimBlanks(text);
    // from_chars would itself accept "nan" and "inf", so the form is checked before it. Passing
    // also means that front() below has a character to read.
    if (!IsRealNumberForm(number)) throw InvalidFloat(text);
    // from_chars takes no '+' and ignores the locale.
    if (number.front() == '+') number.remove_prefix(1);
    const char* first = number.data();
    const char* last = first + number.size();

    float value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && end == last) return value;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a single rounds to zero; too large has no nearest single.
        long double wide = 0;
        // Reading again in a wider type tells the two range errors apart: "1e-50" is below 1 in
        // size and gives zero, with copysign keeping a minus sign, while "1e50" falls through to
        // the throw.
        const auto [wideEnd, wideEc] = std::from_chars(first, last, wide);
        if (wideEc == std::errc() && wideEnd == last && std::fabs(wide) < 1)
            return std::copysign(0.0f, static_cast<float>(wide));
    }
    throw InvalidFloat(text);
}
