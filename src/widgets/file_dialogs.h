// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

class QWidget;

// The file choices of the File menu go through here, so tests can choose the
// file without a dialog on the screen.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The path the operator chose to write to, starting from `suggested`;
    // empty when the operator cancelled.
    virtual std::optional<std::string> AskSaveFile(const std::string& title,
                                                   const std::string& suggested,
                                                   const std::string& filter) = 0;
    // The path of an existing file the operator chose, starting in `folder`;
    // empty when cancelled.
    virtual std::optional<std::string> AskOpenFile(const std::string& title,
                                                   const std::string& folder,
                                                   const std::string& filter) = 0;
};

// The platform's own file dialogs, over `parent`.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> AskSaveFile(const std::string& title, const std::string& suggested,
                                           const std::string& filter) override;
    std::optional<std::string> AskOpenFile(const std::string& title, const std::string& folder,
                                           const std::string& filter) override;

private:
    QWidget* parent_;
};
