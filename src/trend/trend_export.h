// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trend/trend_buffer.h"

// The trend's entries from fromMs to toMs as CSV, for a ticket, in the value
// log's words: a UTF-8 byte order mark (a spreadsheet then shows "°" as it
// is), a header row naming the time, the status and each chosen value with
// its unit, then one row per entry, its time stamp with the offset from UTC
// of `zone` and again in the form spreadsheets read as a time. A good read is
// "good", its inputs and outputs named as the panels name them ("ON-LO",
// "CLOSED"); a break is a row that says why ("no reply", "damaged reply",
// "port lost", "port back", "polling paused", "no read") with no values.
std::string TrendCsv(const TrendBuffer& buffer, const std::vector<TrendSignal>& catalogue,
                     const std::vector<std::size_t>& chosen, int64_t fromMs, int64_t toMs,
                     const QTimeZone& zone = QTimeZone::systemTimeZone());

// A value as the export writes it, with the decimals its register carries.
std::string TrendValueText(const TrendSignal& signal, double value);

// The words of a row's status.
std::string TrendStatusText(const TrendPoint& point);
// One value of a row as the export writes it; empty where the entry has none.
std::string TrendCellText(const TrendSignal& signal, std::size_t index, const TrendPoint& point);
