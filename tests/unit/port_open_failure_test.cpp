// SPDX-License-Identifier: GPL-3.0-or-later
// Why a port would not open, read from process, lock-file and group trees
// the test lays out itself.

#include "platform/port_open_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <string>

namespace {

// A process folder, a lock-file folder, group and user files, and a device
// file, all in a folder of the test's own.
class FakeSystem {
public:
    // Both folders are made up front because Write creates a file but not the folders leading to
    // it. The device is an empty plain file: the tests using this class need only its path and the
    // group number stat reads from it. The group and user files start empty, so nobody is a member
    // of anything until a test writes a line.
    FakeSystem() {
        folders.proc = Path("proc");
        folders.locks = Path("lock");
        folders.groupFile = Path("group");
        folders.passwdFile = Path("passwd");
        QDir(root.path()).mkpath("proc");
        QDir(root.path()).mkpath("lock");
        Write("device-ttyUSB0", "");
        Write("group", "");
        Write("passwd", "");
    }

    std::string Path(const std::string& name) const {
        return (root.path() + "/" + QString::fromStdString(name)).toStdString();
    }
    // A second Write to the same name replaces the whole text, which the tests use to change a
    // lock file or the group file midway. ASSERT_TRUE needs a function returning void, and on
    // failure it leaves only Write, not the calling test.
    void Write(const std::string& name, const std::string& text) const {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    // A process of that pid and name, with the device open when `holds`.
    void Process(int pid, const std::string& name, bool holds) const {
        // Making the fd folder also makes the pid folder above it, so comm can be written next. A
        // pid can be used once per FakeSystem, since the symlink call fails when the link is
        // already there.
        const std::string folder = "proc/" + std::to_string(pid);
        QDir(root.path()).mkpath(QString::fromStdString(folder + "/fd"));
        Write(folder + "/comm", name + "\n");
        // The link is the process's open descriptor, number 3. Path("elsewhere") is never created;
        // symlink does not need its target to exist, and it is enough that it differs from the
        // device.
        const std::string target = holds ? Device() : Path("elsewhere");
        ASSERT_EQ(symlink(target.c_str(), Path(folder + "/fd/3").c_str()), 0);
    }
    std::string Device() const { return Path("device-ttyUSB0"); }
    // The group number comes from the device file, so the line matches whatever group the test
    // runs under. With group number 1000, "dialout" and "alice,bob" give
    // "dialout:x:1000:alice,bob".
    std::string DeviceGroupLine(const std::string& name, const std::string& members) const {
        struct stat info {};
        stat(Device().c_str(), &info);
        return name + ":x:" + std::to_string(info.st_gid) + ":" + members + "\n";
    }
    unsigned DeviceGid() const {
        struct stat info {};
        stat(Device().c_str(), &info);
        return info.st_gid;
    }

    // Deletes the whole tree when the FakeSystem goes, so two of them in one test share nothing.
    // The paths in folders point into it.
    QTemporaryDir root;
    SystemFolders folders;
};

// A port that is there may still be no serial device; what it is instead is named.
TEST(PortOpenFailure, WhatIsThereInsteadOfASerialDevice) {
    QTemporaryDir root;
    const auto path = [&root](const char* name) { return root.filePath(name).toStdString(); };
    QFile plain(root.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(root.path()).mkdir("folder"));
    // The expected answer for this link is that of its target, "a plain file", so links are
    // followed before the kind is judged.
    ASSERT_EQ(symlink(path("plain").c_str(), path("link-to-plain").c_str()), 0);
    // An empty answer covers two cases: nothing at the path, and a character device. It therefore
    // does not prove that the port exists.
    const std::pair<std::string, std::string> cases[] = {
        {path("plain"), "a plain file"},
        {path("fifo"), "a fifo (named pipe)"},
        {path("folder"), "a folder"},
        {path("link-to-plain"), "a plain file"},
        {path("missing"), ""},
        {"/dev/null", ""},  // a character device, as a serial port is
    };
    for (const auto& [device, what] : cases) EXPECT_EQ(NotASerialDevice(device), what) << device;
}

TEST(PortOpenFailure, TheHolderIsFoundByItsDescriptorOrByALiveLockFile) {
    constexpr int ownPid = 77;
    FakeSystem held;
    held.Process(ownPid, "vantrel-tool", true);  // the tool itself is no other program
    // Has a descriptor open, but on another path, so it must not be taken for the holder.
    held.Process(200, "bash", false);
    EXPECT_EQ(FindPortHolder(held.Device(), ownPid, held.folders), std::nullopt);

    // Process 77 still has the device open too, yet 1234 is the answer because 77 is passed as the
    // own pid. The last field stays empty, as no lock file was involved.
    held.Process(1234, "minicom", true);
    EXPECT_EQ(FindPortHolder(held.Device(), ownPid, held.folders),
              (PortHolder{1234, "minicom", ""}));

    FakeSystem locked;
    // This process has no descriptor on the device, so only the lock file can lead to it. The name
    // "cu" is then read from its comm file.
    locked.Process(4321, "cu", false);
    // The lock file is named after the last part of the device path, and its pid is padded with
    // spaces to ten characters, so the reader has to skip them.
    locked.Write("lock/LCK..device-ttyUSB0", "      4321\n");
    EXPECT_EQ(FindPortHolder(locked.Device(), ownPid, locked.folders),
              (PortHolder{4321, "cu", locked.Path("lock/LCK..device-ttyUSB0")}));
    // No folder proc/9999 exists in this tree, which is what makes the process count as ended and
    // its lock file as left over.
    locked.Write("lock/LCK..device-ttyUSB0", "      9999\n");  // that process has ended
    EXPECT_EQ(FindPortHolder(locked.Device(), ownPid, locked.folders), std::nullopt);
}

TEST(PortOpenFailure, TheUsersStandingInTheDevicesGroup) {
    FakeSystem sys;
    // The group "other" comes first and does not own the device, so the lookup has to go by the
    // device's group number and not by position.
    sys.Write("group",
              "other:x:4242:alice\n" + sys.DeviceGroupLine("dialout", "alice,bob"));
    // Carol is missing from the member list of dialout; only the group number in her user entry
    // makes her a member.
    sys.Write("passwd",
              "carol:x:1001:" + std::to_string(sys.DeviceGid()) + "::/home/carol:/bin/sh\n");
    // The groups of the session are handed in, apart from what the files say. That lets bob be a
    // member on file while his session lacks the group.
    const std::vector<unsigned> without = {4242};
    const std::vector<unsigned> with = {4242, sys.DeviceGid()};
    const struct {
        const char* user;
        std::vector<unsigned> session;
        bool member;
        bool inThisSession;
    } cases[] = {
        {"bob", without, true, false},    // joined, not logged in again
        {"bob", with, true, true},        // the right is there: something else failed
        {"carol", without, true, false},  // the group is her primary group
        {"dave", without, false, false},  // never joined
    };
    for (const auto& c : cases) {
        const std::optional<GroupStanding> standing =
            DeviceGroupStanding(sys.Device(), c.user, c.session, sys.folders);
        // Stops the test here if there is no standing, since the next line dereferences it.
        ASSERT_TRUE(standing) << c.user;
        EXPECT_EQ(*standing, (GroupStanding{"dialout", c.member, c.inThisSession})) << c.user;
    }
    // Without a device there is no group to look up, so even bob, who is a member, gets no
    // standing.
    EXPECT_EQ(DeviceGroupStanding(sys.Path("no-such-device"), "bob", with, sys.folders),
              std::nullopt);
}

TEST(PortOpenFailure, TheAdviceNamesTheCauseAndTheFix) {
    FakeSystem sys;
    sys.Process(1234, "minicom", true);
    EXPECT_EQ(OpenFailureAdvice(sys.Device(), EBUSY, sys.folders),
              "another program holds it: minicom (pid 1234). Close that program, then try "
              "again.");

    // A tree without processes or lock files: the port is busy, but no holder can be found, so the
    // advice must say so instead of naming one.
    FakeSystem nobody;
    EXPECT_NE(OpenFailureAdvice(nobody.Device(), EBUSY, nobody.folders)
                  .find("another program holds it (the system does not tell this user which)"),
              std::string::npos);

    // Minicom still holds the device in this tree, but with EACCES the advice is about the group.
    // The error code, not the holder, picks the kind of advice.
    sys.Write("group", sys.DeviceGroupLine("uucp", ""));
    EXPECT_NE(OpenFailureAdvice(sys.Device(), EACCES, sys.folders)
                  .find("it belongs to the group uucp. Join the group with: sudo usermod -aG "
                        "uucp $USER, then log out and in again."),
              std::string::npos);
    EXPECT_EQ(OpenFailureAdvice(sys.Device(), ENOENT, sys.folders), "")
        << "a port that is gone is told otherwise";
}

}  // namespace
