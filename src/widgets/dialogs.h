// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <string>
#include <vector>

// Every modal question and error box of the tool goes through here, so tests
// can answer the questions and read what the operator would have seen.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The application's standard error box: error icon, one OK button, the
    // application title, the message with its full stop rule.
    virtual void ShowError(const std::string& message) = 0;
    // Warning icon, title "Warning", Yes and No with No the default.
    // True only for Yes.
    virtual bool ConfirmWarning(const std::string& message) = 0;
    // Warning icon, title "Warning", one OK button: news the operator should
    // act on that is not an error of the tool.
    virtual void ShowWarning(const std::string& message) = 0;
    // The same warning, but not modal: it returns at once and the box stays
    // on screen beside the window, which goes on working (polling included)
    // until the operator closes it.
    virtual void ShowWarningBeside(const std::string& message) = 0;
    // Closes the error box open now, as its OK button would: its news has
    // stopped being true (the port it named is back). The box's caller goes
    // on as after OK. Does nothing when no error box is open.
    virtual void CloseErrorBox() {}
    // Warning icon, title "Warning", one button for each of `buttons` in
    // that order, the last the default and the answer to Escape. Returns
    // the index of the button pressed.
    virtual size_t Choose(const std::string& message, const std::vector<std::string>& buttons) = 0;
};

// Runs an event handler. An error raised in it ends the handler and is shown
// in the standard error box; the program goes on with the next event, and no
// exception crosses the event loop.
template <typename Handler>
void RunHandler(Dialogs& dialogs, Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs.ShowError(e.what());
    }
}
