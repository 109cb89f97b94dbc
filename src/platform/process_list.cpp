#include "platform/process_list.h"

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters a to z in either case are equal; every other character, accented
// letters included, must match exactly.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

bool ProcessNameMatches(const std::string& exeName, const std::string& name) {
    const size_t separator = exeName.find_last_of("/\\");
    const std::string_view fileName = separator == std::string::npos
                                          ? std::string_view(exeName)
                                          : std::string_view(exeName).substr(separator + 1);
    return EqualIgnoringAsciiCase(fileName, name) || EqualIgnoringAsciiCase(exeName, name);
}
