// SPDX-License-Identifier: GPL-3.0-or-later
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <string>

#include "platform/process_list.h"

namespace {

// The executable name in the system's code page, as the tool holds its own
// file name; characters the code page lacks do not survive, on both sides.
std::string ToCodePage(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string converted(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.resize(static_cast<size_t>(size) - 1);  // the terminating zero
    return converted;
}

}  // namespace

int CountProcessesNamed(const std::string& name) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // szExeFile: up to MAX_PATH (260) UTF-16 characters, zero-ended.
        if (ProcessNameMatches(ToCodePage(entry.szExeFile), name)) ++count;
    }
    CloseHandle(snapshot);
    return count;
}
