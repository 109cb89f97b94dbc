// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_list.h"

#include "platform/ascii_case.h"

// The name may be a bare file name or a full path: "C:\Apps\Tool.EXE" matches "tool.exe" by its
// last part.
bool ProcessNameMatches(const std::string& exeName, const std::string& name) {
    const size_t separator = exeName.find_last_of("/\\");
    // Both views point into exeName, so nothing is copied.
    const std::string_view fileName = separator == std::string::npos
                                          ? std::string_view(exeName)
                                          : std::string_view(exeName).substr(separator + 1);
    return EqualIgnoringAsciiCase(fileName, name) || EqualIgnoringAsciiCase(exeName, name);
}
