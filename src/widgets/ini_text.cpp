// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ini_text.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/ascii_case.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

// One line of the text: its content and the line break that ends it (empty on
// a last line without one).
struct Line {
    size_t begin;
    size_t end;       // end of the content
    size_t breakEnd;  // end of the line break
};

std::vector<Line> SplitLines(std::string_view text, size_t start) {
    std::vector<Line> lines;
    size_t pos = start;
    while (pos < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        size_t breakEnd = end;
        if (breakEnd < text.size()) {
            breakEnd += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        }
        lines.push_back({pos, end, breakEnd});
        pos = breakEnd;
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The name before the first ']' of the text, blanks around it dropped;
// nothing when there is no ']'.
std::optional<std::string_view> NameBeforeBracket(std::string_view text) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trimmed(text.substr(0, close));
}

// A "KEY = value" line: the key and where its value starts (after the equals
// sign and the blanks after it). Comments and lines that hold no key are no
// entry; section lines are looked at before.
struct Entry {
    std::string_view key;
    size_t valueStart;
};

std::optional<Entry> ParseEntry(std::string_view content) {
    const size_t first = content.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::nullopt;
    if (content[first] == ';' || content[first] == '#') return std::nullopt;
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos || equals == first) return std::nullopt;
    const size_t value = content.find_first_not_of(kBlanks, equals + 1);
    return Entry{Trimmed(content.substr(0, equals)),
                 value == std::string_view::npos ? content.size() : value};
}

// The line whose value is to change, and the last section or entry line of
// the section, after which a new key goes (comments that follow it may belong
// to the next section). A lone "[" at the end would take a new section's
// line as its name, so a new section goes before it.
struct KeyPlace {
    std::optional<Line> keyLine;
    size_t keyValueStart = 0;
    std::optional<Line> lastSectionLine;
    std::optional<size_t> loneBracketAtEnd;  // where that line begins
};

// A line that starts with '[' is a section line, as SimpleIni reads it. It
// looks for the name past blanks and line breaks after the '[', so a line of
// only "[" takes the next line that is not blank as its name. Without a ']'
// to end the name, SimpleIni still leaves the section it was in, for one
// that no key can name.
KeyPlace FindKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key) {
    const auto content = [&](size_t i) {
        return text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    };
    KeyPlace place;
    bool inSection = section.empty();  // keys before any section belong to ""
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trimmed(content(i));
        if (line.starts_with('[')) {
            std::string_view nameText = line.substr(1);
            if (nameText.empty()) {
                const size_t bracket = i;
                while (++i < lines.size() && Trimmed(content(i)).empty()) {
                }
                if (i == lines.size()) {
                    place.loneBracketAtEnd = lines[bracket].begin;
                    break;
                }
                nameText = content(i);
            }
            const std::optional<std::string_view> name = NameBeforeBracket(nameText);
            inSection = name && EqualIgnoringAsciiCase(*name, section);
            if (inSection) place.lastSectionLine = lines[i];
            continue;
        }
        const auto entry = ParseEntry(content(i));
        if (!inSection || !entry) continue;
        place.lastSectionLine = lines[i];
        if (EqualIgnoringAsciiCase(entry->key, key)) {
            place.keyLine = lines[i];
            place.keyValueStart = lines[i].begin + entry->valueStart;
        }
    }
    return place;
}

}  // namespace

std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
    // SimpleIni reads a file only up to its first NUL byte; what follows is
    // kept as it is but holds no settings, so a new key goes before it.
    const std::string_view readable = text.substr(0, std::min(text.find('\0'), text.size()));
    const size_t start = readable.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    const std::vector<Line> lines = SplitLines(readable, start);
    const KeyPlace place = FindKey(readable, lines, section, key);
    // New lines follow the file's own line breaks.
    const std::string_view lineBreak =
        readable.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    std::string result;
    if (place.keyLine) {
        result.append(text.substr(0, place.keyValueStart));
        result.append(value);
        result.append(text.substr(place.keyLine->end));
    } else if (place.lastSectionLine) {
        const Line& after = *place.lastSectionLine;
        result.append(text.substr(0, after.breakEnd));
        if (after.breakEnd == after.end) result.append(lineBreak);
        result.append(keyLine).append(lineBreak);
        result.append(text.substr(after.breakEnd));
    } else {
        const size_t at = place.loneBracketAtEnd.value_or(readable.size());
        result.append(text.substr(0, at));
        const bool lastLineUnfinished = !lines.empty() && lines.back().breakEnd == lines.back().end;
        if (!place.loneBracketAtEnd && lastLineUnfinished) result.append(lineBreak);
        result.append("[").append(section).append("]").append(lineBreak);
        result.append(keyLine).append(lineBreak);
        result.append(text.substr(at));
    }
    return result;
}
