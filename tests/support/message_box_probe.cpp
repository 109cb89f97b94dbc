// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/message_box_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kPollMs = 10;
// 300 polls of 10 ms give up after about 3 seconds.
constexpr int kMaxPolls = 300;

void Note(MessageBoxSeen& seen, QMessageBox& box) {
    seen.opened = true;
    seen.icon = box.icon();
    seen.title = box.windowTitle();
    seen.text = box.text();
    QList<QAbstractButton*> buttons = box.buttons();
    // The order of buttons() need not be the order on screen, so they are sorted by x, mapped to
    // the box because a button's own position is relative to its direct parent.
    std::sort(buttons.begin(), buttons.end(), [&box](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(&box, QPoint(0, 0)).x() < b->mapTo(&box, QPoint(0, 0)).x();
    });
    for (const QAbstractButton* button : buttons) seen.buttons.push_back(button->text());
    if (box.defaultButton() != nullptr) seen.defaultButton = box.defaultButton()->text();
    seen.frame = box.frameGeometry();
}

void Poll(MessageBoxSeen& seen, QMessageBox::StandardButton answer, int pollsLeft) {
    // A modal widget of another kind also gives null here and counts as no box yet.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
        if (pollsLeft > 0) {
            // Rescheduling instead of looping lets the event loop run, so the box can open.
            QTimer::singleShot(kPollMs,
                               [&seen, answer, pollsLeft] { Poll(seen, answer, pollsLeft - 1); });
        }
        return;
    }
    // Read before the click, which closes the box.
    Note(seen, *box);
    if (QAbstractButton* button = box->button(answer)) {
        button->click();
    } else {
        // Without the wanted button the box is still closed, so a blocking exec() returns.
        box->reject();
    }
}

}  // namespace

void WhenMessageBoxOpens(MessageBoxSeen& seen, QMessageBox::StandardButton answer) {
    QTimer::singleShot(0, [&seen, answer] { Poll(seen, answer, kMaxPolls); });
}
