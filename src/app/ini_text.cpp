#include "app/ini_text.h"

#include <algorithm>
#include <optional>
#include <vector>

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

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// The section name of a "[NAME]" line; nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
    const std::string_view line = Trimmed(content);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trimmed(line.substr(1, close - 1));
}

// A "KEY = value" line: the key and where its value starts (after the equals
// sign and the blanks after it). Comments, section lines and lines that hold
// no key are no entry.
struct Entry {
    std::string_view key;
    size_t valueStart;
};

std::optional<Entry> ParseEntry(std::string_view content) {
    const size_t first = content.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::nullopt;
    if (content[first] == ';' || content[first] == '#' || content[first] == '[') {
        return std::nullopt;
    }
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos || equals == first) return std::nullopt;
    const size_t value = content.find_first_not_of(kBlanks, equals + 1);
    return Entry{Trimmed(content.substr(0, equals)),
                 value == std::string_view::npos ? content.size() : value};
}

// The line whose value is to change, and the last section or entry line of
// the section, after which a new key goes (comments that follow it may belong
// to the next section).
struct KeyPlace {
    std::optional<Line> keyLine;
    size_t keyValueStart = 0;
    std::optional<Line> lastSectionLine;
};

KeyPlace FindKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key) {
    KeyPlace place;
    bool inSection = section.empty();  // keys before any section belong to ""
    for (const Line& line : lines) {
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        if (const auto name = SectionName(content)) {
            inSection = SameName(*name, section);
            if (inSection) place.lastSectionLine = line;
            continue;
        }
        const auto entry = ParseEntry(content);
        if (!inSection || !entry) continue;
        place.lastSectionLine = line;
        if (SameName(entry->key, key)) {
            place.keyLine = line;
            place.keyValueStart = line.begin + entry->valueStart;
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
        result.append(readable);
        if (!lines.empty() && lines.back().breakEnd == lines.back().end) result.append(lineBreak);
        result.append("[").append(section).append("]").append(lineBreak);
        result.append(keyLine).append(lineBreak);
        result.append(text.substr(readable.size()));
    }
    return result;
}
