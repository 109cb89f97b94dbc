// SPDX-License-Identifier: GPL-3.0-or-later
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/port_open_failure.h"

namespace {

// The links under a process's fd folder show the real device path, so a name such as
// "/dev/serial/by-id/..." must be resolved before it is compared with them. A path that does not
// resolve is returned as given.
std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool IsNumber(const std::string& text) {
    // std::all_of is true for empty text, so emptiness is tested first: an empty id field must not
    // reach std::stoul, which throws on it.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

std::string LinkTarget(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    // readlink writes no closing zero and cuts a long target without an error. A result that fills
    // the buffer may therefore be cut and counts as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return {};
    return std::string(target, static_cast<size_t>(length));
}

// Whether any descriptor of the process is the device.
bool HoldsDevice(const std::string& processFolder, const std::string& device) {
    DIR* fds = opendir((processFolder + "/fd").c_str());
    if (fds == nullptr) return false;  // another user's, unless we are root
    bool holds = false;
    while (const dirent* entry = readdir(fds)) {
        // "." and ".." are no links, so LinkTarget gives empty text for them and they match no
        // device path.
        if (LinkTarget(processFolder + "/fd/" + entry->d_name) == device) {
            holds = true;
            // Leaves the loop instead of returning, so that closedir below still runs.
            break;
        }
    }
    closedir(fds);
    return holds;
}

std::optional<PortHolder> HolderByDescriptor(const std::string& device, int ownPid,
                                             const SystemFolders& folders) {
    DIR* proc = opendir(folders.proc.c_str());
    if (proc == nullptr) return std::nullopt;
    std::optional<PortHolder> holder;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        // The caller's own process is passed over, since it may have the device open itself and
        // would be named as the culprit.
        if (!IsNumber(name) || std::atoi(name.c_str()) == ownPid) continue;
        const std::string folder = folders.proc + "/" + name;
        if (!HoldsDevice(folder, device)) continue;
        holder = PortHolder{std::atoi(name.c_str()), FirstLine(folder + "/comm"), {}};
        break;
    }
    closedir(proc);
    return holder;
}

// A lock file names the process that took the port, its pid in ASCII; one
// whose process has ended is stale and holds nothing.
std::optional<PortHolder> HolderByLockFile(const std::string& device, const SystemFolders& folders) {
    // "/dev/ttyUSB0" gives "LCK..ttyUSB0". Without a slash rfind returns npos, and npos + 1 is 0,
    // so the whole name is used.
    const std::string lockFile = folders.locks + "/LCK.." + device.substr(device.rfind('/') + 1);
    std::ifstream in(lockFile);
    int pid = 0;
    // Reading with >> skips the blanks that pad the pid in such files. A missing file or one that
    // does not start with a number fails here as well.
    if (!(in >> pid) || pid <= 0) return std::nullopt;
    const std::string folder = folders.proc + "/" + std::to_string(pid);
    struct stat info {};
    // The process folder is there only while the process lives, which tells a live lock from a
    // stale one.
    if (stat(folder.c_str(), &info) != 0) return std::nullopt;
    return PortHolder{pid, FirstLine(folder + "/comm"), lockFile};
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ':')) fields.push_back(field);
    // std::getline yields no field after a final ':'. A group without members, "dialout:x:20:",
    // would come out as three fields; this adds the empty fourth.
    if (!line.empty() && line.back() == ':') fields.emplace_back();
    return fields;
}

std::optional<unsigned> PrimaryGroup(const std::string& user, const std::string& passwdFile) {
    std::ifstream in(passwdFile);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Fields(line);
        // The fields are name, password, user id and group id, so index 3 is the primary group and
        // at least four fields are needed.
        if (f.size() > 3 && f[0] == user && IsNumber(f[3]))
            return static_cast<unsigned>(std::stoul(f[3]));
    }
    return std::nullopt;
}

std::string HolderText(const PortHolder& holder) {
    const std::string program = holder.program.empty() ? "a program" : holder.program;
    std::string text = program + " (pid " + std::to_string(holder.pid) + ")";
    if (!holder.lockFile.empty()) text += ", by its lock file " + holder.lockFile;
    return text;
}

std::string BusyAdvice(const std::string& devicePath, const SystemFolders& folders) {
    if (const auto holder = FindPortHolder(devicePath, static_cast<int>(getpid()), folders))
        return "another program holds it: " + HolderText(*holder) +
               ". Close that program, then try again.";
    // Reached when no readable process has the device open and no live lock file names one.
    return "another program holds it (the system does not tell this user which). Close the "
           "program that uses the port, then try again.";
}

std::vector<unsigned> SessionGroups() {
    // The first call, with size 0, only asks for the number of groups; the second fills the list
    // and trims it to what was returned. A failure gives -1, which std::max turns into an empty
    // list.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()),
                                                         groups.data()), 0)));
    std::vector<unsigned> session(groups.begin(), groups.end());
    // POSIX leaves open whether getgroups includes the effective group, so it is added. A
    // duplicate does no harm, as the list is only searched.
    session.push_back(getegid());
    return session;
}

std::string RightAdvice(const std::string& devicePath, const SystemFolders& folders) {
    // USER may be unset, and a std::string must not be built from a null pointer.
    const char* user = getenv("USER");
    const std::optional<GroupStanding> standing =
        DeviceGroupStanding(devicePath, user != nullptr ? user : "", SessionGroups(), folders);
    if (!standing) return "this user may not open it.";
    const std::string& group = standing->group;
    // A session's groups are fixed at login, so a user who is already in the database needs a new
    // login, and joining once more would change nothing.
    if (standing->member && !standing->inThisSession)
        return "this user may not open it yet: it belongs to the group " + group +
               ", which this user has joined since logging in. Log out and in again.";
    return "this user may not open it: it belongs to the group " + group +
           ". Join the group with: sudo usermod -aG " + group + " $USER, then log out and in "
           "again.";
}

}  // namespace

std::optional<PortHolder> FindPortHolder(const std::string& devicePath, int ownPid,
                                         const SystemFolders& folders) {
    const std::string device = Canonical(devicePath);
    // An open descriptor shows that the device is in use now, while a lock file is only a
    // program's claim, so descriptors are searched first.
    if (auto holder = HolderByDescriptor(device, ownPid, folders)) return holder;
    return HolderByLockFile(device, folders);
}

std::optional<GroupStanding> DeviceGroupStanding(const std::string& devicePath,
                                                 const std::string& user,
                                                 const std::vector<unsigned>& sessionGroups,
                                                 const SystemFolders& folders) {
    struct stat info {};
    // stat follows links, so this is the group of the device and not of a link to it.
    if (stat(devicePath.c_str(), &info) != 0) return std::nullopt;
    std::ifstream in(folders.groupFile);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Fields(line);
        // The number test must come before std::stoul. For a device of group 20, the line
        // "dialout:x:20:user1,user2" is taken, and its last field is then split at the commas.
        if (f.size() < 3 || !IsNumber(f[2]) || std::stoul(f[2]) != info.st_gid) continue;
        GroupStanding standing{f[0], false, false};
        std::stringstream members(f.size() > 3 ? f[3] : "");
        for (std::string member; std::getline(members, member, ',');)
            standing.member = standing.member || member == user;
        // A primary group stands in the passwd file and usually not in the group's member list, so
        // the list alone would miss such a user. A user not found there gives none, which equals
        // no group id.
        standing.member = standing.member || PrimaryGroup(user, folders.passwdFile) == info.st_gid;
        standing.inThisSession = std::find(sessionGroups.begin(), sessionGroups.end(),
                                           info.st_gid) != sessionGroups.end();
        return standing;
    }
    // The group file has no line for this id, as can happen when groups come from a network
    // directory. RightAdvice then falls back to its general sentence.
    return std::nullopt;
}

std::string NotASerialDevice(const std::string& devicePath) {
    struct stat info {};
    if (stat(devicePath.c_str(), &info) != 0) return {};
    if (S_ISREG(info.st_mode)) return "a plain file";
    if (S_ISFIFO(info.st_mode)) return "a fifo (named pipe)";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    if (S_ISBLK(info.st_mode)) return "a block device";
    // A character device matches none of the tests and ends here.
    return {};
}

std::string OpenFailureAdvice(const std::string& devicePath, int error,
                              const SystemFolders& folders) {
    // The kernel answers EBUSY when the holder has set the terminal to exclusive use, and EACCES
    // when the rights on the node do not suffice.
    if (error == EBUSY) return BusyAdvice(devicePath, folders);
    if (error == EACCES || error == EPERM) return RightAdvice(devicePath, folders);
    return {};
}
