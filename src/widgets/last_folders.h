// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>

class SettingsFile;

// The kinds of file the tool asks for, each with a folder of its own: unit
// reports (saved, and opened to put their settings back), value logs, and
// the trend's exports.
enum class FileKind { Report, Log, Export };

// Where the last file of each kind went, so that the next dialog of that kind
// opens there, also after the tool was started again: kept in the settings
// file under [FOLDERS] (REPORTS, LOGS, EXPORTS).
class LastFolders {
public:
    static constexpr const char* kSection = "FOLDERS";

    explicit LastFolders(const SettingsFile& settings) : settings_(settings) {}

    // The folder of the last file of this kind; the home folder before there
    // was one, or once that folder is gone.
    std::string FolderFor(FileKind kind) const;
    // `path`'s folder becomes the kind's. Where the settings file cannot be
    // written, it is remembered until the tool ends.
    void Remember(FileKind kind, const std::string& path);

    static const char* KeyOf(FileKind kind);

private:
    const SettingsFile& settings_;
    std::array<std::optional<std::string>, 3> thisRun_;
};
