// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/port_exists.h"

#include <gtest/gtest.h>

TEST(PortExists, OneTrailingColonIsDropped) {
    struct Case {
        const char* name;
        const char* stripped;
    };
    const Case cases[] = {
        {"COM1:", "COM1"}, {"COM1", "COM1"}, {"ttyUSB0::", "ttyUSB0:"}, {":", ""}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(PortNameWithoutColon(c.name), c.stripped) << c.name;
}

#if defined(__linux__)

// One rule for the presence check and the open: what a technician types in
// the settings file or the setup dialog, and where both look for it.
TEST(PortDevicePath, NamesAsTypedAndWhereThePortIsLookedFor) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"ttyUSB0:", "/dev/ttyUSB0"},
        {"ttyS0", "/dev/ttyS0"},
        {"pts/3", "/dev/pts/3"},
        {"serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"serial/by-id/usb-FTDI_FT232R-if00-port0:", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"/dev/ttyS1", "/dev/ttyS1"},
        {"/dev/ttyS1:", "/dev/ttyS1"},
        {"/tmp/unit", "/tmp/unit"},
        {"./unit", "./unit"},
        {"../unit", "../unit"},
    };
    for (const auto& c : cases) EXPECT_EQ(PortDevicePath(c.name), c.path) << c.name;
}

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// A pseudo-terminal pair, as the unit simulator offers one, with no descriptor
// of its own on the slave (unlike support/pty_pair.h).
class MasterOnlyPty {
public:
    MasterOnlyPty() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slavePath_ = ptsname(master_);
        }
    }
    ~MasterOnlyPty() { CloseMaster(); }
    const std::string& SlavePath() const { return slavePath_; }
    void CloseMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

private:
    int master_;
    std::string slavePath_;
};

}  // namespace

TEST(PortExists, PseudoTerminalCountsUntilItsMasterCloses) {
    MasterOnlyPty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    const auto link = std::filesystem::temp_directory_path() / "vantrel-port-exists-link";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pty.SlavePath(), link);

    EXPECT_TRUE(PortExists(pty.SlavePath()));
    EXPECT_TRUE(PortExists(pty.SlavePath() + ":"));
    EXPECT_TRUE(PortExists(link.string()));

    pty.CloseMaster();
    EXPECT_FALSE(PortExists(pty.SlavePath()));
    EXPECT_FALSE(PortExists(link.string()));
    std::filesystem::remove(link);
}

TEST(PortExists, BareNameIsLookedForUnderDev) {
    EXPECT_TRUE(PortExists("ptmx"));
    EXPECT_TRUE(PortExists("ptmx:"));
    EXPECT_FALSE(PortExists("vantrel-no-such-port"));
}

// A relative name with a folder in it is a device under /dev, as the open
// takes it, not a path from the folder the tool was started in.
TEST(PortExists, RelativeNameWithAFolderIsLookedForUnderDev) {
    MasterOnlyPty pty;
    ASSERT_TRUE(pty.SlavePath().starts_with("/dev/pts/"));
    const std::string relative = pty.SlavePath().substr(std::string("/dev/").size());
    EXPECT_TRUE(PortExists(relative));
    EXPECT_TRUE(PortExists(relative + ":"));

    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path("/");  // where "dev/pts/N" would also resolve
    EXPECT_FALSE(PortExists("dev/" + relative));
    std::filesystem::current_path(cwd);
}

TEST(PortExists, OnlyCharacterDevicesCount) {
    const auto file = std::filesystem::temp_directory_path() / "vantrel-port-exists-file";
    std::ofstream(file) << "not a port";
    const char* names[] = {"", ":", "/dev", "/no/such/path", "pts"};
    for (const char* name : names) EXPECT_FALSE(PortExists(name)) << '"' << name << '"';
    EXPECT_FALSE(PortExists(file.string()));
    std::filesystem::remove(file);
}

#endif
