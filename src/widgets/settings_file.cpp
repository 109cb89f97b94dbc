// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/settings_file.h"

// Only the 8-bit CSimpleIniA is used: the file's bytes are kept as they are,
// and keys and sections compare letters a to z without regard to case.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <optional>

#include "widgets/errors.h"
#include "widgets/ini_text.h"

namespace {

QString NativePath(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

// The whole file; nothing when it is missing or cannot be read.
std::optional<QByteArray> ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Opening for appending writes nothing, yet fails exactly where a write would:
// a read-only file, a folder, a file of another user. A read-only file must
// stay as it is even though a rename into its writable folder would succeed;
// QSaveFile refuses it as well, but the rule is ours to keep.
bool ExistingFileIsWritable(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

// The new text goes to a temporary file beside the old one, which then takes
// its place in one rename: a failure at any point leaves the old file whole.
bool ReplaceFileContents(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() &&
           file.commit();
}

// Hexadecimal after "0x", "0X" or "$", one to eight digits, as a 32-bit
// pattern: "0xFFFFFFFF" is -1.
std::optional<int32_t> HexPattern(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    } else if (text.starts_with("$")) {
        text.remove_prefix(1);
    } else {
        return std::nullopt;
    }
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t pattern = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pattern, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<int32_t>(pattern);
}

}  // namespace

SettingsFile::SettingsFile(std::string iniPath) : iniPath_(std::move(iniPath)) {}

std::string SettingsFile::IniReadString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) const {
    return SettingsSnapshot(iniPath_).IniReadString(section, key, defaultValue);
}

void SettingsFile::IniWriteString(const std::string& section, const std::string& key,
                                  const std::string& value) const {
    const QString path = NativePath(iniPath_);
    const SettingsWriteError failure("Unable to write to " + iniPath_);
    const bool exists = QFileInfo::exists(path);
    if (exists && !ExistingFileIsWritable(path)) throw failure;
    // An existing file that cannot be read must not be replaced by one key.
    const std::optional<QByteArray> old = exists ? ReadWholeFile(path) : QByteArray();
    if (!old) throw failure;
    const std::string updated =
        WithIniValue(std::string_view(old->constData(), old->size()), section, key, value);
    if (!ReplaceFileContents(path, QByteArray::fromStdString(updated))) throw failure;
}

int32_t SettingsFile::IniReadInteger(const std::string& section, const std::string& key,
                                     int32_t defaultValue) const {
    return SettingsSnapshot(iniPath_).IniReadInteger(section, key, defaultValue);
}

struct SettingsSnapshot::Parsed {
    CSimpleIniA ini;
};

SettingsSnapshot::SettingsSnapshot(const std::string& iniPath) : parsed_(new Parsed) {
    const std::optional<QByteArray> contents = ReadWholeFile(NativePath(iniPath));
    if (contents && parsed_->ini.LoadData(contents->constData(), contents->size()) < 0) {
        parsed_->ini.Reset();  // what a failed load left is not the file
    }
}

SettingsSnapshot::~SettingsSnapshot() = default;

std::string SettingsSnapshot::IniReadString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue) const {
    return parsed_->ini.GetValue(section.c_str(), key.c_str(), defaultValue.c_str());
}

int32_t SettingsSnapshot::IniReadInteger(const std::string& section, const std::string& key,
                                         int32_t defaultValue) const {
    return SettingsInteger(IniReadString(section, key, ""), defaultValue);
}

int32_t SettingsInteger(const std::string& text, int32_t defaultValue) {
    if (const auto pattern = HexPattern(text)) return *pattern;
    try {
        return StrToInt(text);
    } catch (const ConversionError&) {
        return defaultValue;
    }
}
