// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "platform/adapter_takers.h"

namespace fs = std::filesystem;

namespace {

// A USB id as a number, from the hex text of sysfs ("0403") or of a udev
// rule ("403"); none when it is not hex.
std::optional<unsigned> UsbId(const std::string& hex) {
    // FirstLine gives empty text for a file that is not there, which ends here as none. The limit
    // of four digits keeps the value within 0xffff, on which the buffer in IdText relies.
    if (hex.empty() || hex.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : hex) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0) return std::nullopt;
        // "403" runs through 4, 64 and 1027, and "0403" ends at 1027 too, so ids from rules and
        // from sysfs compare equal however they are padded.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

using UsbIds = std::pair<unsigned, unsigned>;

std::string IdText(const UsbIds& ids) {
    // Four digits, a colon, four digits and the closing zero fill the ten characters exactly.
    // Short ids are padded: 0x403 and 0x6001 give "0403:6001".
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", ids.first, ids.second);
    return text;
}

// The vendor and product ids brltty's udev rules claim, in either of the
// forms its releases write: ENV{PRODUCT}=="1a86/7523/*", or
// ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523" on one line.
std::set<UsbIds> IdsClaimedByBrltty(const std::vector<std::string>& ruleFolders) {
    // Static, so each expression is compiled once and not on every call. The slash after the
    // second id makes the pattern refuse an id longer than four digits instead of taking its first
    // four.
    static const std::regex product(
        R"re(ENV\{PRODUCT\}=="([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})/)re");
    // Matches ATTR as well as ATTRS. Vendor and product are searched for separately, so their
    // order on the line does not matter.
    static const std::regex vendorAttr(R"re(ATTRS?\{idVendor\}=="([0-9a-fA-F]{1,4})")re");
    static const std::regex productAttr(R"re(ATTRS?\{idProduct\}=="([0-9a-fA-F]{1,4})")re");
    // A set, because the same rule file can turn up in two folders, for example when /lib is a
    // link to /usr/lib.
    std::set<UsbIds> claimed;
    std::error_code error;
    for (const std::string& folder : ruleFolders) {
        // With an error code, a folder that cannot be opened gives an empty range instead of an
        // exception, so rule folders a system lacks are passed over.
        for (const fs::directory_entry& file : fs::directory_iterator(folder, error)) {
            if (file.path().filename().string().find("brltty") == std::string::npos) continue;
            std::ifstream in(file.path());
            for (std::string line; std::getline(in, line);) {
                std::smatch ids, vendor, model;
                if (std::regex_search(line, ids, product)) {
                    // UsbId cannot return none here: the patterns let through only one to four hex
                    // digits, which is just what it accepts. Keep the two in step, or the
                    // dereference is undefined.
                    claimed.insert({*UsbId(ids[1]), *UsbId(ids[2])});
                } else if (std::regex_search(line, vendor, vendorAttr) &&
                           std::regex_search(line, model, productAttr)) {
                    claimed.insert({*UsbId(vendor[1]), *UsbId(model[1])});
                }
            }
        }
    }
    return claimed;
}

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Whether a serial port hangs below the USB device's interfaces: ttyUSB0
// (usb-serial drivers) or tty/ttyACM0 (cdc_acm).
bool HasSerialPort(const fs::path& device) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(device, error), end; it != end; it.increment(error)) {
        if (error) break;
        // Depth 0 is an interface such as "1-2:1.0", depth 1 holds ttyUSB0 or the folder tty, and
        // depth 2 holds ttyACM0. Anything deeper is passed over and not entered. Linked folders
        // are not followed either, which is the iterator's default and keeps the walk from
        // wandering through sysfs.
        if (it.depth() > 2) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = it->path().filename().string();
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) return true;
    }
    return false;
}

// Compares with the process name in "comm", which the kernel cuts to 15 characters: a longer
// program name would never match. "ModemManager" has 12.
bool ProgramRuns(const std::string& program, const std::string& proc) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        // Folders named by digits alone are processes; others, such as "self" or "sys", are
        // skipped.
        if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (FirstLine(entry.path() / "comm") == program) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> AdaptersTakenByBrltty(const TakerFolders& folders) {
    const std::set<UsbIds> claimed = IdsClaimedByBrltty(folders.udevRules);
    std::vector<std::string> taken;
    // Without a brltty rule no device can match, so sysfs is not walked at all.
    if (claimed.empty()) return taken;
    std::error_code error;
    for (const fs::directory_entry& device : fs::directory_iterator(folders.usbDevices, error)) {
        const std::optional<unsigned> vendor = UsbId(FirstLine(device.path() / "idVendor"));
        const std::optional<unsigned> product = UsbId(FirstLine(device.path() / "idProduct"));
        // Interfaces are listed beside the devices but have no idVendor file, so they drop out
        // here.
        if (!vendor || !product || !claimed.contains({*vendor, *product})) continue;
        if (!HasSerialPort(device.path())) taken.push_back(IdText({*vendor, *product}));
    }
    std::sort(taken.begin(), taken.end());
    // std::unique removes only neighbours that are equal, hence the sort before it. Two adapters
    // of the same model are reported as one id.
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    return taken;
}

std::string BrlttyAdvice(const std::vector<std::string>& adapters) {
    if (adapters.empty()) return {};
    std::string ids;
    for (const std::string& id : adapters) ids += (ids.empty() ? "" : ", ") + id;
    return "A USB adapter (" + ids +
           ") is plugged in but has no serial port: brltty, the braille display service, took "
           "it. If no braille display is used on this computer, remove brltty (sudo apt remove "
           "brltty); otherwise keep it from serial adapters (sudo systemctl mask "
           "brltty-udev.service). Then unplug the adapter and plug it in again.";
}

std::string ModemManagerAdvice(const std::string& devicePath, const std::string& vendorProduct,
                               int secondsSinceAppeared, const TakerFolders& folders) {
    // Both ends count: advice is given at 0 and at 20 seconds, not at 21. A negative age comes
    // from a wall clock that was set back. This test stands before the walk over all processes
    // because it costs nothing.
    if (secondsSinceAppeared < 0 || secondsSinceAppeared > kModemManagerProbeSeconds) return {};
    if (!ProgramRuns("ModemManager", folders.proc)) return {};
    const size_t colon = vendorProduct.find(':');
    // Without a known id the rule can only name the port, such as KERNEL=="ttyUSB0", and so
    // follows that name and not the adapter. "0403:6001" is split at the colon into the two
    // attributes.
    const std::string match = colon == std::string::npos
                                  ? "KERNEL==\"" + fs::path(devicePath).filename().string() + "\""
                                  : "ATTRS{idVendor}==\"" + vendorProduct.substr(0, colon) +
                                        "\", ATTRS{idProduct}==\"" +
                                        vendorProduct.substr(colon + 1) + "\"";
    return "ModemManager runs, and " + devicePath + " appeared " +
           std::to_string(secondsSinceAppeared) +
           " s ago: it may be probing the port with modem commands, and the unit's replies "
           "in that time are lost or garbled. It stops after a few seconds. To keep it from "
           "the adapter for good, put this line into /etc/udev/rules.d/99-vantrel-adapter.rules "
           "and plug the adapter in again: SUBSYSTEM==\"tty\", " +
           match + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
}

std::optional<int> SecondsSinceAppeared(const std::string& devicePath) {
    struct stat info {};
    if (stat(devicePath.c_str(), &info) != 0) return std::nullopt;
    // The change time is set when the node is created, and again when its owner or mode changes.
    // It is wall-clock time, so the result can be negative, which ModemManagerAdvice answers with
    // empty text.
    return static_cast<int>(std::difftime(std::time(nullptr), info.st_ctime));
}
