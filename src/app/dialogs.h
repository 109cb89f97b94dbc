#pragma once

#include <string>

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
};
