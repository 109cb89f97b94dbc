// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The sixteen named rates of the serial port, in their fixed order. The name
// is what the settings file stores under RTUBAUD.
enum class BaudRate {
    Custom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400,
    br19200, br38400, br56000, br57600, br115200, br128000, br256000
};

inline constexpr std::array<std::string_view, 16> kBaudRateNames = {
    "Custom", "110",   "300",   "600",   "1200",   "2400",   "4800",   "9600",
    "14400",  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};

// The "Custom" rate runs the line at this rate; the tool never changes it.
inline constexpr uint32_t kCustomBaudValue = 9600;

std::string BaudRateToStr(BaudRate rate);
// Compares the text, ignoring letter case, with each name in turn; a text that
// names no rate gives the 9600 rate.
BaudRate StrToBaudRate(std::string_view text);
// A number turned into a named rate through its decimal text.
BaudRate BaudRateFromNumber(int64_t number);
// Bits per second on the wire.
uint32_t BaudRateValue(BaudRate rate);
