// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/baud_rate.h"

#include "platform/ascii_case.h"

// Converts rates between enumerator, name and number; enumerators serve as indexes into
// kBaudRateNames, so both must keep the same order.
std::string BaudRateToStr(BaudRate rate) {
    return std::string(kBaudRateNames[static_cast<size_t>(rate)]);
}

BaudRate StrToBaudRate(std::string_view text) {
    for (size_t i = 0; i < kBaudRateNames.size(); ++i) {
        if (EqualIgnoringAsciiCase(kBaudRateNames[i], text)) return static_cast<BaudRate>(i);
    }
    return BaudRate::br9600;
}

BaudRate BaudRateFromNumber(int64_t number) { return StrToBaudRate(std::to_string(number)); }

uint32_t BaudRateValue(BaudRate rate) {
    // Handled first, because std::stoul throws on the text "Custom".
    if (rate == BaudRate::Custom) return kCustomBaudValue;
    return static_cast<uint32_t>(std::stoul(BaudRateToStr(rate)));
}
