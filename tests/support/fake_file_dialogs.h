// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "widgets/file_dialogs.h"

// Chooses the files a test names instead of showing a dialog, and keeps what
// each dialog would have suggested.
class FakeFileDialogs final : public FileDialogs {
public:
    std::optional<std::string> AskSaveFile(const std::string& title, const std::string& suggested,
                                           const std::string&) override {
        saveTitles.push_back(title);
        suggestions.push_back(suggested);
        return saveAs;
    }
    std::optional<std::string> AskOpenFile(const std::string& title, const std::string& folder,
                                           const std::string&) override {
        openTitles.push_back(title);
        openFolders.push_back(folder);
        return open;
    }

    std::optional<std::string> saveAs;  // empty: the operator cancels
    std::optional<std::string> open;
    std::vector<std::string> saveTitles;
    std::vector<std::string> suggestions;
    std::vector<std::string> openTitles;
    std::vector<std::string> openFolders;
};
