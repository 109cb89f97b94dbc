// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The texts in which the information tab shows numbers.

// x in fixed-point form with `decimals` decimals, '.' as separator whatever the
// locale, '-' before a negative value, no grouping, no exponent; padded on the
// left with spaces to `width`, never cut. Decimals 0 picks them from the
// magnitude of x: 5 below 10, 4 below 100, 3 below 1000, 2 below 10000, else 1.
// The exact value of the double is rounded to the nearest, a half away from
// zero: 23.25 gives 23.3, while 23.45 (just below the half as a double) gives
// 23.4. Not-a-number and the infinities read "Nan", "+Inf" and "-Inf".
std::string FormatReal(unsigned width, unsigned decimals, double x);

// A single-precision value read from the unit, as FormatReal shows it, except
// that a magnitude of 1e35 or more, whose fixed-point text would run to some
// forty digits, is shown in exponent form with the fewest digits that give
// back the same single ("3.4E+38"); the real-number conversion of Apply reads
// that form.
std::string FormatSingle(unsigned width, unsigned decimals, float x);

// The firmware version of register pair 1100..1101: its decimal digits with
// "v" before the second and "r" before the fifth character, appended where the
// text is too short: 10105 -> "1v01r05", 123 -> "1v23r", 7 -> "7vr".
std::string FirmwareVersionText(uint32_t version);

// A single as a configuration field shows it: FormatSingle with three
// decimals when that text reads back as the same value, else the fewest
// digits that do ("0.0123456", "1E-05"), so that a field written back
// unchanged gives the unit the value it holds.
std::string SingleEditText(float x);

// Four upper-case hexadecimal digits, most significant first: 16170 -> "3F2A".
std::string WordToHex(uint16_t value);

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break.
std::string CsvField(const std::string& text);
