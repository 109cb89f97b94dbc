// SPDX-License-Identifier: GPL-3.0-or-later
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/serial_adapter.h"

namespace fs = std::filesystem;

namespace {

// How many folders above the tty's own the USB device's strings may lie: the tty of a
// usb-serial adapter sits below its port and its interface, that of a CDC device below its
// interface.
constexpr int kFoldersUpToUsbDevice = 3;

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The kernel's name of the device behind the path, symlinks followed.
std::string KernelName(const std::string& devicePath) {
    std::error_code error;
    const fs::path device = fs::canonical(devicePath, error);
    return (error ? fs::path(devicePath) : device).filename().string();
}

std::string DriverName(const fs::path& ttyDevice) {
    std::error_code error;
    const fs::path driver = fs::read_symlink(ttyDevice / "driver", error);
    return error ? std::string() : driver.filename().string();
}

// Reads the USB device's strings from the first folder above the tty that has them.
void ReadUsbStrings(const fs::path& ttyDevice, AdapterFacts& facts) {
    std::error_code error;
    fs::path folder = fs::canonical(ttyDevice, error);
    if (error) return;
    for (int up = 0; up <= kFoldersUpToUsbDevice; ++up, folder = folder.parent_path()) {
        if (!fs::exists(folder / "product", error)) continue;
        facts.product = FirstLine(folder / "product");
        facts.manufacturer = FirstLine(folder / "manufacturer");
        return;
    }
}

}  // namespace

AdapterFacts ReadAdapterFacts(const std::string& devicePath, const std::string& deviceTree) {
    AdapterFacts facts;
    facts.device = KernelName(devicePath);
    const fs::path ttyDevice = fs::path(deviceTree) / "class" / "tty" / facts.device / "device";
    std::error_code error;
    if (!fs::exists(ttyDevice, error)) return facts;
    facts.driver = DriverName(ttyDevice);
    ReadUsbStrings(ttyDevice, facts);
    facts.latencyTimerMs = ReadLatencyTimer(facts.device, deviceTree);
    return facts;
}

std::optional<int> ReadLatencyTimer(const std::string& device, const std::string& deviceTree) {
    std::ifstream in(fs::path(deviceTree) / "bus" / "usb-serial" / "devices" / device /
                     "latency_timer");
    int ms = 0;
    if (!(in >> ms) || ms < 0) return std::nullopt;
    return ms;
}

std::string SetLowLatencyFlag(int descriptor) {
    serial_struct serial{};
    if (::ioctl(descriptor, TIOCGSERIAL, &serial) == -1) return std::strerror(errno);
    serial.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(descriptor, TIOCSSERIAL, &serial) == -1) return std::strerror(errno);
    return {};
}
