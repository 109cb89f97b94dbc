// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty_line.h"

// The kernel's termios2 carries the rate as a number, also for rates without
// a Bxxx constant; the glibc <termios.h> cannot live beside it.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace {

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyLine::PtyLine(uint32_t bitsPerSecond) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) ThrowErrno("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) ThrowErrno("grantpt/unlockpt");
    const char* name = ptsname(master_);
    if (name == nullptr) ThrowErrno("ptsname");
    devicePath_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) ThrowErrno("open pty slave");

    termios2 t{};
    if (ioctl(slave_, TCGETS2, &t) != 0) ThrowErrno("TCGETS2");
    // Raw: no echo, no line editing, no translation of bytes either way.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CBAUD);
    t.c_cflag |= CS8 | BOTHER;
    t.c_ispeed = t.c_ospeed = bitsPerSecond;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (ioctl(slave_, TCSETS2, &t) != 0) ThrowErrno("TCSETS2");
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) ThrowErrno("fcntl");
}

PtyLine::~PtyLine() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

uint32_t PtyLine::ToolLineRate() const {
    termios2 t{};
    if (ioctl(slave_, TCGETS2, &t) != 0) return 0;
    if ((t.c_cflag & CSIZE) != CS8 || (t.c_cflag & PARENB) != 0) return 0;
    return t.c_ospeed;
}
