// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "platform/port_exists.h"

namespace {

// The size Windows gives a COMMCONFIG record; only whether the call succeeds
// matters, the record itself is not used.
constexpr DWORD kCommConfigSize = 52;
static_assert(sizeof(COMMCONFIG) == kCommConfigSize);

std::wstring ToWide(const std::string& text) {
    // Port names are 8-bit text in the system's code page.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

bool HasDefaultCommConfig(const std::wstring& name) {
    COMMCONFIG config{};
    config.dwSize = kCommConfigSize;
    DWORD size = kCommConfigSize;
    return GetDefaultCommConfigW(name.c_str(), &config, &size) != FALSE;
}

}  // namespace

bool PortExists(const std::string& portName) {
    try {
        const std::wstring name = ToWide(PortNameWithoutColon(portName));
        // Some ports are known only in the device namespace.
        return HasDefaultCommConfig(name) || HasDefaultCommConfig(L"\\\\.\\" + name);
    } catch (...) {
        return false;
    }
}
