// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

// The kernel's termios2, which carries any rate as a number (glibc does not declare it).
struct termios2 {
    // TCGETS2 is built from the size of this struct and the kernel fills it by position, so the
    // order, the types and the 19 control characters must stay as they are.
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The slave can be opened only after grantpt and unlockpt have both succeeded on the master.
    Check(master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0, "posix_openpt");
    slavePath_ = ptsname(master_);
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    Check(slave_ >= 0, "open pty slave");
}

PtyPair::~PtyPair() {
    CloseMaster();
    // CloseMaster leaves -1 behind, so a test that has already hung up does not cause a second
    // close here.
    if (slave_ >= 0) ::close(slave_);
}

std::string PtyPair::SlaveName() const {
    // Drops the five leading characters: "/dev/pts/3" becomes "pts/3".
    return slavePath_.substr(std::string("/dev/").size());
}

void PtyPair::Write(const std::vector<uint8_t>& bytes) {
    // The master does not block, so a full buffer shows as a short or failed write, and both
    // throw.
    Check(::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "write to pty master");
}

std::vector<uint8_t> PtyPair::Read(size_t count, int timeoutMs) {
    std::vector<uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count) {
        // Worked out again on every pass, so timeoutMs bounds the whole call and not each chunk.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{master_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
        uint8_t chunk[256];
        // Takes no more than is still missing, so later bytes stay for the next Read: for a count
        // of 300, at most 256 and then 44.
        const ssize_t got = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

termios PtyPair::SlaveTermios() const {
    termios settings{};
    Check(tcgetattr(slave_, &settings) == 0, "tcgetattr on pty slave");
    return settings;
}

uint32_t PtyPair::SlaveOutputSpeed() const {
    termios2 settings{};
    Check(::ioctl(slave_, TCGETS2, &settings) == 0, "TCGETS2 on pty slave");
    return settings.c_ospeed;
}
