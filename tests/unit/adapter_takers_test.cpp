// SPDX-License-Identifier: GPL-3.0-or-later
// Programs that take a USB serial adapter from under the tool, found in
// trees made to look like the system's.

#include "platform/adapter_takers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <string>

#include "support/temp_folder.h"

namespace {

// A system with udev rules, USB devices and processes of the test's making.
class FakeSystem {
public:
    // Only paths are set here. A folder comes into being when Rule, UsbDevice or Process writes
    // below it, so a test can leave a whole tree out.
    FakeSystem() {
        folders.proc = folder_.PathOf("proc");
        folders.usbDevices = folder_.PathOf("usb");
        folders.udevRules = {folder_.PathOf("rules-etc"), folder_.PathOf("rules-lib")};
    }
    // The folder has to be "rules-etc" or "rules-lib", the two that folders.udevRules lists.
    void Rule(const std::string& folder, const std::string& file, const std::string& text) {
        Write(folder + "/" + file, text);
    }
    // A USB device; `tty`, when given, a path below it where its port hangs.
    void UsbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                   const std::string& tty = {}) {
        // The ids end in a newline, as sysfs attributes do, while the results expected below have
        // none.
        Write("usb/" + name + "/idVendor", vendor + "\n");
        Write("usb/" + name + "/idProduct", product + "\n");
        if (!tty.empty())
            QDir().mkpath(QString::fromStdString(folder_.PathOf("usb/" + name + "/" + tty)));
    }
    void Process(int pid, const std::string& program) {
        Write("proc/" + std::to_string(pid) + "/comm", program + "\n");
    }

    // Filled in the constructor's body because folder_ is declared later: an initializer here
    // would use it before it is made.
    TakerFolders folders;

private:
    void Write(const std::string& relative, const std::string& text) {
        const std::string path = folder_.PathOf(relative);
        // The parents must exist before the file is written: for "proc/812/comm" this makes
        // proc/812.
        QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
        TempFolder::WriteFile(path, text);
    }
    TempFolder folder_;
};

// Covers both ways a rule can name a device, the PRODUCT key and the pair of ATTRS keys, with one
// file in each rules folder. Devices 1-2 and 1-4 have the same ids and differ only in the port, so
// the port has to be looked for device by device.
TEST(AdapterTakers, BrlttyTookTheAdaptersItsRulesClaimThatHaveNoPort) {
    FakeSystem system;
    system.Rule("rules-lib", "85-brltty.rules",
                "# the braille displays' own ids\n"
                "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", "
                "GOTO=\"brltty_usb_run\"\n");
    system.Rule("rules-etc", "90-brltty-device.rules",
                "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
                "ENV{BRLTTY_BRAILLE_DRIVER}=\"sk\"\n");
    // PRODUCT drops leading zeros, so 403 here is the 0403 of device 1-3. The rule has nothing of
    // brltty in it and must claim nothing.
    system.Rule("rules-lib", "60-serial.rules", "ENV{PRODUCT}==\"403/6001/*\", GOTO=\"other\"\n");
    system.UsbDevice("1-1", "1a86", "7523");                     // taken
    system.UsbDevice("1-2", "10c4", "ea60", "1-2:1.0/ttyUSB0");  // claimed, but has its port
    system.UsbDevice("1-3", "0403", "6001");                     // only another rule names it
    system.UsbDevice("1-4", "10c4", "ea60");                     // taken
    system.UsbDevice("2-1", "2341", "0043", "2-1:1.0/tty/ttyACM0");

    // Order counts in this comparison: 10c4 comes before 1a86, although device 1-1 was made first.
    EXPECT_EQ(AdaptersTakenByBrltty(system.folders),
              (std::vector<std::string>{"10c4:ea60", "1a86:7523"}));
}

// The rules folders do not even exist here, so a missing folder has to read as no rules.
TEST(AdapterTakers, NoBrlttyRulesNothingTaken) {
    FakeSystem system;
    system.UsbDevice("1-1", "1a86", "7523");
    EXPECT_TRUE(AdaptersTakenByBrltty(system.folders).empty());
    EXPECT_EQ(BrlttyAdvice({}), "");
}

TEST(AdapterTakers, BrlttyAdviceNamesItAndTheTwoUsualFixes) {
    const std::string advice = BrlttyAdvice({"1a86:7523"});
    for (const char* part :
         {"(1a86:7523)", "brltty, the braille display service, took it", "sudo apt remove brltty",
          "sudo systemctl mask brltty-udev.service", "unplug the adapter and plug it in again"})
        EXPECT_NE(advice.find(part), std::string::npos) << part << " in: " << advice;
}

// Advice needs both a running ModemManager and a port that is new enough: the third row is one
// second past the limit, the fourth has no such process. Without ids the rule expected names the
// port by its kernel name.
TEST(AdapterTakers, ModemManagerIsNamedOnlyWhileItRunsAndThePortIsNew) {
    FakeSystem running;
    running.Process(1, "systemd");
    running.Process(812, "ModemManager");
    FakeSystem quiet;
    quiet.Process(1, "systemd");
    const struct {
        // A reference, so that the rows share the two systems above instead of copying their
        // folders.
        FakeSystem& system;
        int seconds;
        const char* ids;
        const char* rule;  // expected in the advice; empty: no advice
    } cases[] = {
        {running, 3, "0403:6001",
         R"(ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001", ENV{ID_MM_DEVICE_IGNORE}="1")"},
        {running, 3, "", R"(SUBSYSTEM=="tty", KERNEL=="ttyUSB0", ENV{ID_MM_DEVICE_IGNORE}="1")"},
        {running, kModemManagerProbeSeconds + 1, "0403:6001", ""},
        {quiet, 3, "0403:6001", ""},
    };
    for (const auto& c : cases) {
        const std::string advice =
            ModemManagerAdvice("/dev/ttyUSB0", c.ids, c.seconds, c.system.folders);
        if (*c.rule == '\0') {
            EXPECT_EQ(advice, "") << c.seconds;
        } else {
            EXPECT_NE(advice.find(c.rule), std::string::npos) << advice;
            // The 3 is part of the text because both rows that expect advice pass 3 seconds; a row
            // with another age would need its own.
            EXPECT_NE(advice.find("/dev/ttyUSB0 appeared 3 s ago"), std::string::npos) << advice;
        }
    }
}

// The file is made just before it is asked about, so an age of 0 or 1 passes, which leaves room
// for the second to turn. A node that does not exist has no age, not an age of 0.
TEST(AdapterTakers, ADeviceNodeIsAsOldAsItsCreation) {
    TempFolder folder;
    TempFolder::WriteFile(folder.PathOf("ttyUSB0"), "");
    const std::optional<int> age = SecondsSinceAppeared(folder.PathOf("ttyUSB0"));
    ASSERT_TRUE(age.has_value());
    EXPECT_LE(*age, 1);
    EXPECT_EQ(SecondsSinceAppeared(folder.PathOf("ttyUSB9")), std::nullopt);
}

}  // namespace
