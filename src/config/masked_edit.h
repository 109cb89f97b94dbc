// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

#include "widgets/dialogs.h"

// An edit with an input mask that checks its text when the operator is done
// with it. Once the text was changed since the edit got the focus, leaving
// it for another control of the window, or pressing Enter, checks that every
// required position of the mask is filled: if one is not, the computer
// beeps, the focus stays in the edit with the cursor on the first unfilled
// position, and the standard error box shows InvalidInputMessage. Esc in a
// changed edit restores the text it had when it got the focus.
class MaskedEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr const char* InvalidInputMessage =
        "Invalid input value.  Use escape key to abandon changes";

    MaskedEdit(QWidget* parent, const QString& name, const QString& mask, Dialogs& dialogs);

    // The text as shown: separators in place and blanks where nothing was typed.
    QString EditText() const { return displayText(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // False, after reporting, when a required position is unfilled.
    bool ValidateEdit();

    Dialogs& dialogs_;
    QString textOnEnter_;
    // The operator is in the edit: entered from another control and not yet
    // left for one. The focus coming back with the window's activation, or
    // after a failed check, is no new entry.
    bool entered_ = false;
};
