// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trend/trend_buffer.h"

// The trend's entries from fromMs to toMs as CSV, for a ticket: a UTF-8 byte
// order mark (a spreadsheet then shows "°" as it is), a header row naming the
// time, the status and each chosen value with its unit, then one row per
// entry, its time stamp with the offset from UTC of `zone`. A break is a row
// that says why ("no good read", "port lost", "no read") with no values.
std::string TrendCsv(const TrendBuffer& buffer, const std::vector<TrendSignal>& catalogue,
                     const std::vector<std::size_t>& chosen, int64_t fromMs, int64_t toMs,
                     const QTimeZone& zone = QTimeZone::systemTimeZone());

// A value as the export writes it, with the decimals its register carries.
std::string TrendValueText(const TrendSignal& signal, double value);

// The words of a row's status.
std::string TrendStatusText(const TrendPoint& point);
