// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// "Unable to write to <path>"
class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tool's INI file. Every call opens the file anew, so a change made to it
// while the tool runs is seen by the next read; writes keep every other line
// and comment of the file and never leave it half-written.
class SettingsFile {
public:
    explicit SettingsFile(std::string iniPath);

    // The default when the file, the section or the key is missing.
    std::string IniReadString(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const;
    // Throws SettingsWriteError when the file cannot be written.
    void IniWriteString(const std::string& section, const std::string& key,
                        const std::string& value) const;
    // The settings integer rule applied to the key's text.
    int32_t IniReadInteger(const std::string& section, const std::string& key,
                           int32_t defaultValue) const;

    const std::string& Path() const { return iniPath_; }

private:
    std::string iniPath_;
};

// The settings file as it was read once, for reading many keys at a time:
// the start-up reads a dozen keys, and reading a file of many megabytes anew
// for each would multiply the wait. A missing or unreadable file reads as empty.
class SettingsSnapshot {
public:
    explicit SettingsSnapshot(const std::string& iniPath);
    ~SettingsSnapshot();

    std::string IniReadString(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const;
    int32_t IniReadInteger(const std::string& section, const std::string& key,
                           int32_t defaultValue) const;

private:
    struct Parsed;
    std::unique_ptr<Parsed> parsed_;
};

// Decimal with an optional sign within the signed 32-bit range, or "0x"/"$"
// hexadecimal of at most eight digits taken as a 32-bit pattern; any other
// text gives the default.
int32_t SettingsInteger(const std::string& text, int32_t defaultValue);
