// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's facts as Linux's device tree tells them, read from trees laid
// out as the kernel lays out its own.
#include "platform/serial_adapter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/pty_pair.h"
#include "support/temp_folder.h"

#if defined(__linux__)

namespace {

namespace fs = std::filesystem;

}  // namespace

// Checks what ReadAdapterFacts and ReadLatencyTimer find out about a serial adapter, using a
// device tree built in a temporary folder, and that SetLowLatencyFlag reports a refusal.
// DeviceTree creates the folders, files and links, and its Root() is passed to the readers in
// place of the machine's own tree. PrintTo makes failed comparisons readable, showing a missing
// timer as -1; it stands outside the unnamed namespace so that GoogleTest finds it through
// AdapterFacts.
void PrintTo(const AdapterFacts& facts, std::ostream* out) {
    *out << facts.device << " | " << facts.driver << " | " << facts.manufacturer << " | "
         << facts.product << " | " << (facts.latencyTimerMs ? *facts.latencyTimerMs : -1);
}

namespace {

// A device tree in a folder of its own, and a /dev beside it.
class DeviceTree {
public:
    std::string Root() const { return folder_.PathOf("sys"); }
    // The name may hold folders of its own, as "serial/by-id/..." does; an empty one gives the dev
    // folder itself.
    std::string Dev(const std::string& name) const { return folder_.PathOf("dev/" + name); }

    // An adapter at tty `device` on the USB device at `usbPath` (relative to sys/devices),
    // with its tty `levels` folders below the USB device, bound to `driver`.
    void AddUsbAdapter(const std::string& device, const std::string& driver, int levels,
                       const std::string& product, const std::string& manufacturer) {
        const std::string usbName = "1-" + device;  // a USB device of its own for each
        const fs::path usb = fs::path(Root()) / "devices" / "pci0000:00" / "usb1" / usbName;
        fs::path tty = usb;
        // Starts at 1 because the tty folder itself is the last level. With 2 levels ttyUSB0 lies
        // at 1-ttyUSB0/1-ttyUSB0:1.1/ttyUSB0; with 1 level ttyACM0 lies directly below its USB
        // device.
        for (int level = 1; level < levels; ++level) tty /= usbName + ":1." + std::to_string(level);
        tty /= device;
        fs::create_directories(tty);
        const fs::path drivers = fs::path(Root()) / "bus" / "usb-serial" / "drivers" / driver;
        // Adapters with the same driver share this folder, and creating it again is no error. The
        // links below do throw if they exist, so a device can be added only once per tree.
        fs::create_directories(drivers);
        fs::create_directory_symlink(drivers, tty / "driver");
        // The names belong to the USB device, not the tty, so a reader has to climb from the tty's
        // folder to find them. The line break must not show up in the facts.
        TempFolder::WriteFile((usb / "product").string(), product + "\n");
        TempFolder::WriteFile((usb / "manufacturer").string(), manufacturer + "\n");
        const fs::path classTty = fs::path(Root()) / "class" / "tty" / device;
        fs::create_directories(classTty);
        // Ties the class entry for the tty to its place among the devices; the driver link is
        // reached through it.
        fs::create_directory_symlink(tty, classTty / "device");
        AddDevice(device);
    }

    void SetLatencyTimer(const std::string& device, const std::string& text) {
        const fs::path folder = fs::path(Root()) / "bus" / "usb-serial" / "devices" / device;
        fs::create_directories(folder);
        // Written exactly as given, so a case can leave out the line break or store text that is
        // no number.
        TempFolder::WriteFile((folder / "latency_timer").string(), text);
    }

    void AddDevice(const std::string& device) {
        fs::create_directories(Dev(""));
        TempFolder::WriteFile(Dev(device), "");
    }

    void AddByIdLink(const std::string& name, const std::string& device) {
        fs::create_directories(Dev("serial/by-id"));
        // The target is relative to the link's own folder: two steps up from dev/serial/by-id is
        // dev.
        fs::create_symlink("../../" + device, Dev("serial/by-id/" + name));
    }

private:
    TempFolder folder_;
};

TEST(AdapterFacts, DriverNamesAndLatencyTimerFromTheDeviceTree) {
    struct Case {
        const char* device;
        const char* driver;
        int levels;             // the tty's folders below the USB device
        const char* timerText;  // nullptr: the driver shows no timer
        std::optional<int> timer;
    };
    // A timer that cannot be parsed must come out as absent, just like one that is not there, and
    // not as 0.
    const Case cases[] = {
        {"ttyUSB0", "ftdi_sio", 2, "16\n", 16},
        {"ttyUSB1", "ftdi_sio", 2, "1\n", 1},
        {"ttyUSB2", "cp210x", 2, nullptr, std::nullopt},
        {"ttyACM0", "cdc_acm", 1, nullptr, std::nullopt},
        {"ttyUSB3", "ftdi_sio", 2, "garbled", std::nullopt},
    };
    DeviceTree tree;
    // All adapters are in the tree before the first is read, so facts taken from the wrong device
    // would show up in the product name.
    for (const Case& c : cases) {
        tree.AddUsbAdapter(c.device, c.driver, c.levels, std::string("product of ") + c.device,
                           "maker");
        if (c.timerText) tree.SetLatencyTimer(c.device, c.timerText);
    }
    for (const Case& c : cases) {
        const AdapterFacts facts = ReadAdapterFacts(tree.Dev(c.device), tree.Root());
        const AdapterFacts expected{c.device, c.driver, "maker",
                                    std::string("product of ") + c.device, c.timer};
        EXPECT_EQ(facts, expected) << c.device;
        EXPECT_EQ(ReadLatencyTimer(c.device, tree.Root()), c.timer) << c.device;
    }
}

TEST(AdapterFacts, AByIdNameLeadsToTheDeviceItNames) {
    DeviceTree tree;
    tree.AddUsbAdapter("ttyUSB0", "ftdi_sio", 2, "FT232R USB UART", "FTDI");
    tree.SetLatencyTimer("ttyUSB0", "16");
    tree.AddByIdLink("usb-FTDI_FT232R_USB_UART_A10K-if00-port0", "ttyUSB0");
    const AdapterFacts facts = ReadAdapterFacts(
        tree.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0"), tree.Root());
    // The name of the tty the link leads to, not the long name that was asked for.
    EXPECT_EQ(facts.device, "ttyUSB0");
    EXPECT_EQ(facts.driver, "ftdi_sio");
    EXPECT_EQ(facts.latencyTimerMs, 16);
}

TEST(AdapterFacts, ADeviceTheTreeDoesNotKnowGivesItsNameAlone) {
    DeviceTree tree;
    // Creates only the dev entry, so not even the root folder of the tree exists when the facts
    // are read.
    tree.AddDevice("ttyS0");
    AdapterFacts nameAlone;
    nameAlone.device = "ttyS0";
    EXPECT_EQ(ReadAdapterFacts(tree.Dev("ttyS0"), tree.Root()), nameAlone);
    // A pseudo-terminal on the machine's own tree: no driver, no timer.
    PtyPair pty;
    const AdapterFacts pts = ReadAdapterFacts(pty.SlavePath());
    EXPECT_TRUE(pts.driver.empty());
    EXPECT_FALSE(pts.latencyTimerMs);
}

TEST(LowLatencyFlag, APseudoTerminalRefusesItWithTheSystemsReason) {
    PtyPair pty;
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    const int descriptor = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(descriptor, 0);
    // A refusal comes back as text, so an empty string here would mean that no reason was given.
    EXPECT_FALSE(SetLowLatencyFlag(descriptor).empty());
    ::close(descriptor);
}

}  // namespace

#endif
