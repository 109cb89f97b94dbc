// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_export.h"

#include <QDateTime>
#include <QString>
#include <cmath>

#include "unit/display_text.h"
#include "unit/outcome_words.h"
#include "unit/time_stamp.h"
#include "unit/unit_texts.h"

// Turns buffered trend points into CSV text, one row for each point inside the asked time range.
// TrendCsv writes the header, walks the buffer from index 0, and takes the status from
// TrendStatusText and the cells from TrendCellText, which ends in TrendValueText for plain
// numbers. One index picks both the catalogue entry and the point's value, so the two must keep
// the same order. Nothing is kept between calls.
std::string TrendValueText(const TrendSignal& signal, double value) {
    return QString::number(value, 'f', signal.decimals).toStdString();
}

// The words of the value log: the outcome of the read, or the mark.
std::string TrendStatusText(const TrendPoint& point) {
    if (!point.gap) return OutcomeWord(LinkOutcome::Good);
    switch (*point.gap) {
        case TrendBreak::NoGoodRead:
            return OutcomeWord(point.outcome, point.exceptionCode);
        case TrendBreak::PortLost:
            return kPortLostWord;
        case TrendBreak::PortBack:
            return kPortBackWord;
        case TrendBreak::Silence:
            return kNoReadWord;
        case TrendBreak::AnotherUnit:
            return kAnotherUnitWord;
        case TrendBreak::PollingPaused:
            return kPollingPausedWord;
    }
    return kNoReadWord;
}

// An input as the panels name it by level and inversion ("ON-LO"), an output
// "CLOSED" or "OPEN", the pressure correction off at its source "Disabled";
// any other value as a number.
std::string TrendCellText(const TrendSignal& signal, std::size_t index, const TrendPoint& point) {
    const double value = point.values.at(index);
    // Tested before the NaN check, so the word is written whatever number the point holds.
    if (index == kTrendPressureCorrection && point.words.pressureCorrectionDisabled)
        return kPressureCorrectionDisabled;
    if (std::isnan(value)) return {};
    const bool on = value != 0;
    if (index >= kTrendDigIn1 && index < kTrendDigOut1) {
        // Bit 0 of the mask belongs to the first digital input. With the mask 0b10 the second
        // input is inverted: its value 1 gives on != inverted = false, so the look is asked for
        // false and inverted.
        const bool inverted = (point.words.inputInversion >> (index - kTrendDigIn1) & 1u) != 0;
        return InputLookOf(on != inverted, inverted).text;
    }
    if (index >= kTrendDigOut1 && index < kTrendSignalCount) return OutputLookOf(on).text;
    return TrendValueText(signal, value);
}

std::string TrendCsv(const TrendBuffer& buffer, const std::vector<TrendSignal>& catalogue,
                     const std::vector<std::size_t>& chosen, int64_t fromMs, int64_t toMs,
                     const QTimeZone& zone) {
    std::string csv = "\xEF\xBB\xBF" + std::string(kTimeColumns) + ",Status";
    for (std::size_t s : chosen) {
        const TrendSignal& signal = catalogue.at(s);
        csv += "," + CsvField(signal.name + (signal.unit.empty() ? "" : " (" + signal.unit + ")"));
    }
    csv += "\n";
    for (std::size_t i = 0; i < buffer.Size(); ++i) {
        const TrendPoint& point = buffer.At(i);
        // Both ends count: a point exactly at fromMs or toMs gets a row.
        if (point.timeMs < fromMs || point.timeMs > toMs) continue;
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(point.timeMs, zone);
        csv += TimeStampText(moment) + "," + SpreadsheetTimeText(moment) + "," +
               CsvField(TrendStatusText(point));
        // Runs over the same list as the header loop, so cells and column titles stay in step.
        for (std::size_t s : chosen) csv += "," + TrendCellText(catalogue.at(s), s, point);
        csv += "\n";
    }
    return csv;
}
