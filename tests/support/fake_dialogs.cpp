#include "support/fake_dialogs.h"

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
