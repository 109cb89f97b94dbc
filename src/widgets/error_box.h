// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <string>

#include "widgets/dialogs.h"

// Title of every error box: the executable's file name up to its first full
// stop, every letter after the first in lower case ("vantrel-tool").
std::string ApplicationTitle(const std::string& exeFileName);

// The message with a full stop added when its last character's code is above
// that of the full stop.
std::string ErrorBoxText(const std::string& message);

// What a box shows of a message: the tool's messages break their lines with a
// line feed, the closing confirmation with a carriage return alone; on screen
// either is one line break.
QString BoxText(const std::string& message);

// The real boxes, over QMessageBox.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(std::string applicationTitle);
    void ShowError(const std::string& message) override;
    bool ConfirmWarning(const std::string& message) override;
    void ShowWarning(const std::string& message) override;
    void ShowWarningBeside(const std::string& message) override;
    void CloseErrorBox() override;
    size_t Choose(const std::string& message, const std::vector<std::string>& buttons) override;

private:
    std::string title_;
    QPointer<QMessageBox> openErrorBox_;  // the innermost error box on screen
};
