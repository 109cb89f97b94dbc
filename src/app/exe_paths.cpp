// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exe_paths.h"

namespace {

// Windows accepts both slashes between folders; elsewhere a backslash is an
// ordinary character of a file name.
#ifdef _WIN32
constexpr const char* kPathSeparators = "\\/";
#else
constexpr const char* kPathSeparators = "/";
#endif

// Index just after the last separator, 0 when the path has none.
size_t FileNameStart(const std::string& path) {
    const size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

std::string ExeFileName(const std::string& exeFullPath) {
    return exeFullPath.substr(FileNameStart(exeFullPath));
}

ExePaths DeriveExePaths(const std::string& exeFullPath) {
    const size_t nameStart = FileNameStart(exeFullPath);
    const std::string fileName = exeFullPath.substr(nameStart);
    ExePaths paths;
    paths.ExeFolder = exeFullPath.substr(0, nameStart);
    // Cut at the last full stop: "tool.old.exe" keeps "tool.old", ".hidden"
    // keeps nothing, a name without a full stop is kept whole.
    paths.ExeBaseName = fileName.substr(0, fileName.rfind('.'));
    paths.IniPath = paths.ExeFolder + paths.ExeBaseName + ".ini";
    return paths;
}
