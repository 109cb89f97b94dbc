// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <vector>

#include "app/file_version.h"

namespace {

// Full path of the running executable; empty if Windows cannot give it.
std::wstring RunningExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: try a longer buffer
    }
}

}  // namespace

std::string FileVersionText() {
    const std::wstring path = RunningExecutablePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return FileVersionFromHalves(0, 0);
    std::vector<BYTE> resource(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, resource.data())) {
        return FileVersionFromHalves(0, 0);
    }
    // The fixed file-information block is the root block "\" of the resource.
    void* block = nullptr;
    UINT blockSize = 0;
    if (!VerQueryValueW(resource.data(), L"\\", &block, &blockSize) ||
        blockSize < sizeof(VS_FIXEDFILEINFO)) {
        return FileVersionFromHalves(0, 0);
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
    return FileVersionFromHalves(info->dwFileVersionMS, info->dwFileVersionLS);
}
