// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>

#include "session/link_status.h"

// The line at the bottom of the main window that says, without a click,
// whether the unit answers: port and line speed, what the tool is doing and
// the link's state, the unit's type, the time of the last good reply, the
// line's statistics (the counts of each outcome in the counters' tooltip) and
// what the last AutoBaud found. When the port does not exist, a button next to
// the state opens the port setup.
class StatusLine final : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    // nowTickMs, the link clock now, ends the minute of the error rate. The
    // counters move on with every poll; they are drawn again once a second
    // (CountsEveryMs), and at once with a new state, so the eye can follow
    // them and a poll costs the window no new layout of the line.
    void Show(const LinkStatus& status, uint32_t nowTickMs);
    static constexpr uint32_t CountsEveryMs = 1000;
    // The counters now, whenever they were drawn last: after a reset.
    void ShowCounts(const LinkStatus& status, uint32_t nowTickMs);
    // A second has passed since the counters were drawn, or they never were.
    bool CountsDue(uint32_t nowTickMs) const {
        return !countsShownAt_ || nowTickMs - *countsShownAt_ >= CountsEveryMs;
    }
    // Words that stay for noticeMs, then go: what a command just did.
    static constexpr int NoticeMs = 8000;
    void ShowNotice(const QString& text);

    // The unit's type is greyed while the unit on the line is not confirmed:
    // it may be another than the one last read.
    void ShowUnitConfirmed(bool confirmed) { unit_->setEnabled(confirmed); }
    // A unit with another serial number than the one shown before was
    // confirmed on the line: "Another unit: S/No 001234-56789A", as a notice.
    void ShowAnotherUnit(const std::string& serial);

    QLabel* PortLabel() const { return port_; }
    QLabel* StateLabel() const { return state_; }
    QLabel* UnitLabel() const { return unit_; }
    QLabel* LastGoodLabel() const { return lastGood_; }
    QLabel* CountersLabel() const { return counters_; }
    QLabel* DetectionLabel() const { return detection_; }
    QLabel* NoticeLabel() const { return notice_; }
    QPushButton* SetupButton() const { return setup_; }

    // What the technician takes home: the value log's state and where the
    // last report went; the report's row goes after NoticeMs or when the
    // link's state changes, whichever comes first.
    void ShowLogState(const std::string& text);
    void ShowReportState(const std::string& text);
    QLabel* LogLabel() const { return log_; }
    // "Outputs of 001234-56789A not restored" while the output test's
    // restore is owed to that unit.
    void ShowOutputsNotRestored(bool owed, const std::string& owedTo);
    QLabel* OutputsLabel() const { return outputs_; }
    QLabel* ReportLabel() const { return report_; }

private:
    // `label`, or a plain one when none is given, named and set for plain text.
    QLabel* AddLabel(const char* name, QLabel* label = nullptr);
    // True when the state's words changed.
    bool ShowState(const LinkStatus& status);
    static QString StateHint(const LinkStatus& status);

    QLabel* port_;
    QLabel* state_;
    QLabel* unit_;
    QLabel* lastGood_;
    QLabel* counters_;
    QLabel* detection_;
    QLabel* notice_;
    QTimer noticeTimer_;
    QLabel* log_;
    QLabel* report_;
    QTimer reportTimer_;
    QLabel* outputs_;
    QPushButton* setup_;
    std::optional<uint32_t> countsShownAt_;  // link clock
};
