// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_export.h"

#include <QDateTime>
#include <QString>
#include <cmath>

#include "unit/display_text.h"
#include "unit/outcome_words.h"
#include "unit/time_stamp.h"

std::string TrendValueText(const TrendSignal& signal, double value) {
    return QString::number(value, 'f', signal.decimals).toStdString();
}

std::string TrendStatusText(const TrendPoint& point) {
    if (!point.gap) return "ok";
    switch (*point.gap) {
        case TrendBreak::NoGoodRead:
            return "no good read";
        case TrendBreak::PortLost:
            return kPortLostWord;
        case TrendBreak::Silence:
            return "no read";
        case TrendBreak::AnotherUnit:
            return kAnotherUnitWord;
    }
    return "no read";
}

std::string TrendCsv(const TrendBuffer& buffer, const std::vector<TrendSignal>& catalogue,
                     const std::vector<std::size_t>& chosen, int64_t fromMs, int64_t toMs,
                     const QTimeZone& zone) {
    std::string csv = "\xEF\xBB\xBF" "Time,Status";
    for (std::size_t s : chosen) {
        const TrendSignal& signal = catalogue.at(s);
        csv += "," + CsvField(signal.name + (signal.unit.empty() ? "" : " (" + signal.unit + ")"));
    }
    csv += "\n";
    for (std::size_t i = 0; i < buffer.Size(); ++i) {
        const TrendPoint& point = buffer.At(i);
        if (point.timeMs < fromMs || point.timeMs > toMs) continue;
        csv += TimeStampText(QDateTime::fromMSecsSinceEpoch(point.timeMs, zone)) + "," +
               CsvField(TrendStatusText(point));
        for (std::size_t s : chosen) {
            const double value = point.values.at(s);
            csv += ",";
            if (!std::isnan(value)) csv += TrendValueText(catalogue.at(s), value);
        }
        csv += "\n";
    }
    return csv;
}
