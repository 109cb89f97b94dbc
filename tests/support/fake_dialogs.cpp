// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_dialogs.h"

#include <algorithm>

// Records every call first, then answers it from a queue the test fills, taking the front entry,
// with a fallback once that queue is empty. The error box counts as open just while onError runs,
// so CloseErrorBox normally counts only when called from inside that callback.
void FakeDialogs::ShowError(const std::string& message) {
    errors.push_back(message);
    errorBoxOpen = true;
    if (onError) onError(message);
    errorBoxOpen = false;
}

void FakeDialogs::CloseErrorBox() {
    if (errorBoxOpen) ++errorBoxesClosed;
}

bool FakeDialogs::ConfirmWarning(const std::string& message) {
    questions.push_back(message);
    if (answers.empty()) return defaultAnswer;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

size_t FakeDialogs::Choose(const std::string& message, const std::vector<std::string>& buttons) {
    choiceQuestions.push_back(message);
    if (choices.empty()) return buttons.size() - 1;
    const std::string choice = choices.front();
    choices.pop_front();
    const auto found = std::find(buttons.begin(), buttons.end(), choice);
    // A text that matches no button falls back to the last one: with three buttons, to index 2.
    return found == buttons.end() ? buttons.size() - 1 : static_cast<size_t>(found - buttons.begin());
}
