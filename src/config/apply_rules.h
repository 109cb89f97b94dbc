// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "unit/settings_catalogue.h"
#include "widgets/errors.h"

// The rules by which Apply turns the configuration tab into register values,
// without any widget: which outputs a new inversion would close, the question
// that asks about them, and the conversions of the operator's entries.

// The outputs (bit j-1 for DigOut j) whose contact is open now, by the drive
// in savedOutputs under the previous inversion mask, and closes under the new
// one: those whose inversion bit changes and whose drive bit equals the old
// inversion bit.
uint16_t ClosingSet(uint16_t previousMask, uint16_t newMask, uint16_t savedOutputs);

// The warning that lists the closing outputs in ascending order, lines ended
// by a carriage return only.
std::string ClosingConfirmation(uint16_t closingSet);
// What the operator is told after answering No to that warning.
std::string ClosingDeclinedNotice(uint16_t closingSet);

// The slave address entered is written only when it is one the unit accepts
// and not the one the unit already answers with.
bool SlaveAddressNeedsWrite(uint16_t newAddress, uint16_t replyAddress);

// Entries that would not fit their register. Its message names the field as
// the operator sees it and the range it takes.
ConversionError OutOfRange(const std::string& field, int32_t low, int32_t high,
                           const std::string& unit = "");

// The forward/reverse timeout text in whole seconds, as hundredths for
// register 1006. Throws the integer conversion error for text that is no
// integer and OutOfRange beyond 0..655 seconds.
uint16_t FwdRevTimeoutHundredths(const std::string& secondsText);

// A 16-bit register value entered as a decimal integer in `field`. Throws the
// integer conversion error, or OutOfRange beyond 0..65535.
uint16_t RegisterWordFromText(const std::string& text, const std::string& field);

// A real number as the display writes it, whatever the locale: blanks around
// it, an optional sign, digits with at most one full stop, an optional
// exponent after E or e. Converted to the nearest single-precision number; a
// value too small for one gives zero. Any other text, "Nan" and "+Inf"
// included, and a value too large for a single throw
// "'%s' is not a valid floating point value".
float StrToFloat(const std::string& text);
