// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "widgets/dialogs.h"

// Records every error box and question instead of showing it. Questions are
// answered from `answers` in turn, then with `defaultAnswer`.
class FakeDialogs : public Dialogs {
public:
    void ShowError(const std::string& message) override;
    bool ConfirmWarning(const std::string& message) override;
    void ShowWarning(const std::string& message) override { warnings.push_back(message); }
    // Recorded with the modal warnings, and apart.
    void ShowWarningBeside(const std::string& message) override {
        warnings.push_back(message);
        warningsBeside.push_back(message);
    }
    // Counts a close only while an error box is "open", that is while
    // `onError` runs.
    void CloseErrorBox() override;
    // Answered from `choices` in turn, then with the last button.
    size_t Choose(const std::string& message, const std::vector<std::string>& buttons) override;

    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::vector<std::string> warnings;
    std::vector<std::string> warningsBeside;  // not modal
    std::deque<bool> answers;
    std::vector<std::string> choiceQuestions;
    std::deque<std::string> choices;  // the text of the button pressed
    bool defaultAnswer = false;
    // Runs while an error box would be open, to look at the state then.
    std::function<void(const std::string&)> onError;
    int errorBoxesClosed = 0;  // by CloseErrorBox, not by the operator
    bool errorBoxOpen = false;
};
