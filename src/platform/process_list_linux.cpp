// SPDX-License-Identifier: GPL-3.0-or-later
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>

#include "platform/process_list.h"

namespace {

// The kernel marks an executable replaced or removed since the start.
constexpr std::string_view kDeletedMark = " (deleted)";

bool IsProcessId(const char* entryName) {
    if (*entryName == '\0') return false;
    for (const char* c = entryName; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

std::string ReadExeLink(const std::string& processFolder) {
    std::array<char, 4096> target{};
    const ssize_t length = readlink((processFolder + "/exe").c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return {};
    std::string path(target.data(), static_cast<size_t>(length));
    if (path.ends_with(kDeletedMark)) path.resize(path.size() - kDeletedMark.size());
    return path;
}

// The first argument of the command line, as the process was started.
std::string ReadFirstArgument(const std::string& processFolder) {
    std::ifstream cmdline(processFolder + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    return first;
}

// The kernel's own name of the process, cut at 15 characters.
std::string ReadCommand(const std::string& processFolder) {
    std::ifstream comm(processFolder + "/comm");
    std::string command;
    std::getline(comm, command);
    return command;
}

// The executable's path; a process of another user hides it from all but
// root, so its command line and then its kernel name stand in for it.
std::string ExecutableName(const std::string& processFolder) {
    for (auto read : {ReadExeLink, ReadFirstArgument, ReadCommand}) {
        std::string name = read(processFolder);
        if (!name.empty()) return name;
    }
    return {};
}

// A process that has ended but whose parent has not collected it yet (state
// Z) no longer runs; it keeps only its kernel name.
bool HasEnded(const std::string& processFolder) {
    std::ifstream stat(processFolder + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command, which is in parentheses and may hold any
    // character, so it is found after the last ')'.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

int CountProcessesNamed(const std::string& name) {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return 0;
    int count = 0;
    while (const dirent* entry = readdir(proc.get())) {
        if (!IsProcessId(entry->d_name)) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        if (HasEnded(folder)) continue;
        if (ProcessNameMatches(ExecutableName(folder), name)) ++count;
    }
    return count;
}
