// SPDX-License-Identifier: GPL-3.0-or-later
// One word for each outcome, the same in every view that names one: the
// status line, the traffic view, the value log, the trend's export and
// Apply's message.

#include "unit/outcome_words.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <set>

#include "config/apply_plan.h"
#include "session/link_status.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"
#include "takehome/value_log.h"
#include "traffic/traffic_log.h"
#include "trend/trend_export.h"

namespace {

constexpr uint8_t kCode = 4;

// The Status cell of the value log's row for one read that got no good reply.
std::string LoggedGap(LinkOutcome outcome) {
    TempFolder folder;
    const std::string path = folder.PathOf("values.csv");
    {
        QFile file{QString::fromStdString(path)};
        if (!file.open(QIODevice::WriteOnly)) return "file not opened";
        FakeClock clock;
        ValueLog log{file, clock, QDateTime(QDate(2024, 5, 17), QTime(14, 0), QTimeZone(0)), "F"};
        log.AppendGap(outcome, kCode);
    }
    const QStringList lines =
        QString::fromStdString(TempFolder::ReadFile(path)).split('\n', Qt::SkipEmptyParts);
    return lines.size() < 2 ? "no row" : lines[1].split(',')[2].toStdString();
}

// The Status cell of the trend export's row for a read that got no good reply.
std::string ExportedGap(LinkOutcome outcome) {
    TrendBuffer buffer;
    buffer.AddBreak(1000, TrendBreak::NoGoodRead, outcome, kCode);
    const std::string csv = TrendCsv(buffer, TrendSignals("F"), {}, 0, 2000, QTimeZone(0));
    const QStringList lines = QString::fromStdString(csv.substr(3)).split('\n', Qt::SkipEmptyParts);
    return lines.size() < 2 ? "no row" : lines[1].split(',')[2].toStdString();
}

// The status line's state once a transaction ended so.
std::string StatusState(LinkOutcome outcome) {
    LinkStatus status;
    status.TransactionEnded(outcome, kCode, 0);
    return status.StateText();
}

// The traffic view's outcome for the frame that ends so.
std::string TrafficOutcome(LinkOutcome outcome) {
    const FrameKind kind = outcome == LinkOutcome::Good      ? FrameKind::Reply
                           : outcome == LinkOutcome::NoReply ? FrameKind::NoReply
                           : outcome == LinkOutcome::Damaged ? FrameKind::DamagedReply
                                                             : FrameKind::ExceptionReply;
    const LinkFrame frame{kind, 0, {}, kCode, DamageReason::Crc};
    return MakeTrafficRow(frame, 0).outcome;
}

// Apply's reason for a setting whose write ended so.
std::string ApplyReason(LinkOutcome outcome) {
    SettingResult result;
    result.write = {SettingId::SlaveAddress, 0, 1, 5, std::nullopt};
    result.unlock = LinkOutcome::Good;
    result.unlockSent = result.writeSent = true;
    result.written = outcome;
    result.writeException = kCode;
    ApplyReport report;
    report.settings.push_back(result);
    const std::string message = ApplyMessage(report);
    const std::string prefix = std::string(EntryOf(SettingId::SlaveAddress).name) + ": ";
    const auto at = message.find(prefix);
    if (at == std::string::npos) return message;
    const std::string reason = message.substr(at + prefix.size());
    return reason.substr(0, reason.find('\n'));  // a hint may follow on a line of its own
}

TEST(OutcomeWords, EveryViewNamesAnOutcomeWithTheTablesWord) {
    const LinkOutcome failed[] = {LinkOutcome::NoReply, LinkOutcome::Damaged,
                                  LinkOutcome::Exception};
    for (const LinkOutcome outcome : failed) {
        const std::string word = OutcomeWord(outcome, kCode);
        SCOPED_TRACE(word);
        EXPECT_EQ(StatusState(outcome), Capitalised(word)) << "status line";
        EXPECT_EQ(LoggedGap(outcome), word) << "value log";
        EXPECT_EQ(ExportedGap(outcome), word) << "trend export";
        EXPECT_EQ(ApplyReason(outcome), word) << "Apply's message";
        // The traffic view adds how many attempts, or why a reply was damaged.
        EXPECT_EQ(TrafficOutcome(outcome).rfind(word, 0), 0u)
            << "traffic view: " << TrafficOutcome(outcome);
    }
    EXPECT_EQ(TrafficOutcome(LinkOutcome::Good), OutcomeWord(LinkOutcome::Good));
    EXPECT_EQ(TrafficOutcome(LinkOutcome::Damaged), "damaged reply (bad CRC)");
    EXPECT_EQ(TrafficOutcome(LinkOutcome::NoReply), "no reply after 3 attempts");
}

TEST(OutcomeWords, EachOutcomeAndEachReasonHasAWordOfItsOwn) {
    std::set<std::string> outcomes;
    for (const LinkOutcome outcome : {LinkOutcome::Good, LinkOutcome::NoReply,
                                      LinkOutcome::Damaged, LinkOutcome::Exception})
        outcomes.insert(OutcomeWord(outcome, kCode));
    EXPECT_EQ(outcomes, (std::set<std::string>{"good", "no reply", "damaged reply",
                                               "exception 4"}));

    const DamageReason reasons[] = {DamageReason::CutShort,       DamageReason::Crc,
                                    DamageReason::WrongFunction,  DamageReason::WrongByteCount,
                                    DamageReason::WrongEcho,      DamageReason::TooLong};
    std::set<std::string> words;
    for (const DamageReason reason : reasons) {
        const std::string word = DamageWord(reason);
        EXPECT_FALSE(word.empty());
        words.insert(word);
        EXPECT_EQ(OutcomeWithReason(LinkOutcome::Damaged, 0, reason), "damaged reply (" + word + ")");
    }
    EXPECT_EQ(words.size(), std::size(reasons));
    EXPECT_EQ(OutcomeWithReason(LinkOutcome::Damaged, 0, DamageReason::None), "damaged reply");
}

}  // namespace
