// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/masked_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "config/edit_mask.h"

namespace {

// The focus moves between controls of the window, rather than the window
// losing or regaining activation (an error box, a menu, another program).
bool MovesWithinWindow(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

}  // namespace

MaskedEdit::MaskedEdit(QWidget* parent, const QString& name, const QString& mask, Dialogs& dialogs)
    : QLineEdit(parent), dialogs_(dialogs) {
    setObjectName(name);
    setInputMask(mask);
    // The empty mask as first shown is the starting text, held until the first entry replaces it.
    textOnEnter_ = EditText();
}

void MaskedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Focus that comes back after an error box or another window finds entered_ still true, so the
    // text Esc restores and the changed state survive the interruption.
    if (entered_) return;
    entered_ = true;
    textOnEnter_ = EditText();
    setModified(false);
}

void MaskedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!MovesWithinWindow(event->reason())) return;
    entered_ = false;
    ValidateEdit();
}

void MaskedEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter ends here whether the check passes or not: QLineEdit never sees the key, so
            // returnPressed is not emitted.
            ValidateEdit();
            event->accept();
            return;
        case Qt::Key_Escape:
            if (isModified()) {
                setText(textOnEnter_);  // also clears the changed state
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

bool MaskedEdit::ValidateEdit() {
    if (!isModified()) return true;
    const std::string mask = inputMask().toStdString();
    const int blank = FirstBlankPosition(EditText().toStdString(), RequiredMaskPositions(mask),
                                         MaskBlankChar(mask));
    if (blank < 0) return true;
    QApplication::beep();
    // Must come before setFocus: otherwise focusInEvent would take the incomplete text as the one
    // Esc restores and clear the changed state.
    entered_ = true;
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    setCursorPosition(blank);
    dialogs_.ShowError(InvalidInputMessage);
    return false;
}
