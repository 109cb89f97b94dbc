// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

// Why a serial device would not open, found out once the open has failed,
// and what the technician can do about it. Linux looks into its process
// folder, its lock-file folder and its user and group databases; tests point
// those at trees of their own. Windows tells nothing of this.
struct SystemFolders {
    std::string proc = "/proc";
    std::string locks = "/var/lock";
    std::string groupFile = "/etc/group";
    std::string passwdFile = "/etc/passwd";
};

// Another program that holds the device: found by an open descriptor under
// the process folder (another user's are hidden from all but root), or by the
// UUCP lock file that programs using locks leave ("LCK..ttyUSB0", holding the
// pid of a process that still runs).
struct PortHolder {
    int pid = 0;
    std::string program;   // the kernel's name of the process; empty when hidden
    std::string lockFile;  // the lock file that names it, when that is how it was found

    friend bool operator==(const PortHolder&, const PortHolder&) = default;
};
std::optional<PortHolder> FindPortHolder(const std::string& devicePath, int ownPid,
                                         const SystemFolders& folders = {});

// The device's own group, and the user's standing in it: a member in the
// group database (as a supplementary or primary group), and whether this
// session has the group yet (it has only after logging in again).
struct GroupStanding {
    std::string group;
    bool member = false;
    bool inThisSession = false;

    friend bool operator==(const GroupStanding&, const GroupStanding&) = default;
};
std::optional<GroupStanding> DeviceGroupStanding(const std::string& devicePath,
                                                 const std::string& user,
                                                 const std::vector<unsigned>& sessionGroups,
                                                 const SystemFolders& folders = {});

// What is at `devicePath` (after links) when it is there but is no serial
// device: "a plain file", "a fifo (named pipe)", "a folder", "a socket", "a
// block device"; empty when nothing is there or it is a character device.
// Windows tells nothing of this.
std::string NotASerialDevice(const std::string& devicePath);

// Words for an open of the device at `devicePath` that failed with the
// system's error `error`: the cause and the fix, for a port held by another
// program or one the user may not open; empty for any other failure.
std::string OpenFailureAdvice(const std::string& devicePath, int error,
                              const SystemFolders& folders = {});
