// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "comms/link_tally.h"
#include "comms/link_view.h"

// View > Link: a window beside the main window, not modal, that shows the
// adapter, its latency timer, the control lines and line settings, the
// replies' timing over the last minute against the time-outs, what came
// besides good replies, and the likely causes of trouble with their fixes.
// It reads the port's facts and the tallies once a second while it is open,
// and not at all while it is closed.
class LinkWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 1000;

    // facts gives the port's facts (any thread may ask); nowMs the link clock.
    LinkWindow(std::function<PortFacts()> facts, LinkTally& tally, std::function<uint32_t()> nowMs,
               QWidget* parent = nullptr);

    void Refresh();
    const QTimer& RefreshTimer() const { return refresh_; }
    // The label of a row, by its object name ("Ladapter", "Ldamaged", ...).
    QLabel* Row(const char* name) const;
    // The likely causes as shown, each with its fix.
    QString Causes() const { return causes_->toPlainText(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* AddRow(class QFormLayout* form, const char* name, const QString& caption);
    void Show(const LinkViewTexts& texts);

    std::function<PortFacts()> facts_;
    LinkTally& tally_;
    std::function<uint32_t()> nowMs_;
    QPlainTextEdit* causes_ = nullptr;
    QTimer refresh_;
};
