// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QRect>
#include <QString>
#include <vector>

// What the operator saw in a message box.
struct MessageBoxSeen {
    bool opened = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    std::vector<QString> buttons;  // as they stand from left to right
    QString defaultButton;
    QRect frame;  // on the screen
};

// Once the next message box is open, notes what it shows in `seen` and
// presses `answer`. Gives up after a few seconds without a box; `seen` must
// outlive the box.
void WhenMessageBoxOpens(MessageBoxSeen& seen, QMessageBox::StandardButton answer);
