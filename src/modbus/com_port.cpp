// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/com_port.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "modbus/line_time.h"
#include "modbus/adapter_advice.h"
#include "platform/port_open_failure.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

// The driver takes a frame at once unless its queue is full (flow control holding the line), so
// a write waits only briefly; a request the driver has not taken by then goes unanswered.
constexpr int kWriteTimeoutMs = 100;

std::string ToLocal8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Why the open device failed. A hung-up device (adapter pulled, pseudo-terminal master closed)
// makes reads return end of file, which Qt reports with whatever errno was left over; the
// driver, asked once more, names the real fault ("Input/output error").
std::string FailureReason(QSerialPort& serial) {
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (serial.isOpen() && ::ioctl(serial.handle(), FIONREAD, &waiting) == -1) {
        return std::strerror(errno);
    }
#endif
    return ToLocal8Bit(serial.errorString());
}

// Qt gives one "permission" error for a port another program holds (by an
// exclusive open or a lock file) and for one the user may not open. The
// system's own answer tells them apart: an open that succeeds here failed in
// Qt for a lock file, which is a port held too.
int OpenErrorOf(const std::string& devicePath) {
#ifdef Q_OS_UNIX
    const int descriptor = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return errno;
    ::close(descriptor);
    return EBUSY;
#else
    (void)devicePath;
    return 0;
#endif
}

// Errors that mean the device no longer works, as opposed to a wait that found nothing or a
// control line the device does not have.
bool IsDeviceFailure(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
           error == QSerialPort::ResourceError;
}

QSerialPort::DataBits ToQt(DataBits bits) {
    return static_cast<QSerialPort::DataBits>(static_cast<int>(bits));  // both count the bits
}

QSerialPort::StopBits ToQt(StopBits bits) {
    switch (bits) {
        case StopBits::One:
            return QSerialPort::OneStop;
        case StopBits::OnePointFive:
            return QSerialPort::OneAndHalfStop;
        case StopBits::Two:
            return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

QSerialPort::Parity ToQt(Parity parity) {
    switch (parity) {
        case Parity::None:
            return QSerialPort::NoParity;
        case Parity::Odd:
            return QSerialPort::OddParity;
        case Parity::Even:
            return QSerialPort::EvenParity;
        case Parity::Mark:
            return QSerialPort::MarkParity;
        case Parity::Space:
            return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl ToQt(FlowControl flow) {
    switch (flow) {
        case FlowControl::None:
            return QSerialPort::NoFlowControl;
        case FlowControl::Hardware:
            return QSerialPort::HardwareControl;
        case FlowControl::Software:
            return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}

}  // namespace

ComPort::ComPort(PortDriver& driver) : driver_(driver) {
    serial_.setBaudRate(static_cast<qint32>(BaudRateValue(rate_)));
    ApplyLineSettings();
    QObject::connect(&serial_, &QSerialPort::errorOccurred, &serial_,
                     [this](QSerialPort::SerialPortError error) { OnSerialError(error); });
}

void ComPort::SetPort(const std::string& name) {
    if (name == name_) return;
    const bool wasOpen = serial_.isOpen();
    Close();
    name_ = name;
    PublishFacts();
    if (wasOpen) Open();
}

void ComPort::SetBaudRate(BaudRate rate) {
    rate_ = rate;
    if (!serial_.setBaudRate(static_cast<qint32>(BaudRateValue(rate)))) {
        ThrowSettingError(BaudRateToStr(rate) + " baud");
    }
    PublishFacts();
}

void ComPort::SetLineSettings(const LineSettings& settings) {
    line_ = settings;
    ApplyLineSettings();
    // Leaving hardware flow control hands RTS back to us.
    if (serial_.isOpen()) ApplyControlLines();
    PublishFacts();
}

void ComPort::ApplyLineSettings() {
    // Each setting is tried, so one the device refuses does not hold back the others.
    bool applied = serial_.setDataBits(ToQt(line_.dataBits));
    applied = serial_.setStopBits(ToQt(line_.stopBits)) && applied;
    applied = serial_.setParity(ToQt(line_.parity)) && applied;
    applied = serial_.setFlowControl(ToQt(line_.flowControl)) && applied;
    if (!applied) ThrowSettingError("its line settings");
}

void ComPort::Open() {
    if (serial_.isOpen()) return;
    // A failure that closed the port under an event loop is told first, once:
    // an open that followed it at once would hide that the device went, and
    // the port's name may lead to another device by now.
    if (failure_) {
        const std::string message = std::move(*failure_);
        failure_.reset();
        throw PortError(message);
    }
    serial_.setPortName(QString::fromLocal8Bit(PortDevicePath(name_)));
    if (!serial_.open(QIODevice::ReadWrite)) {
        const std::string reason = ToLocal8Bit(serial_.errorString());
        const QSerialPort::SerialPortError error = serial_.error();
        serial_.clearError();
        const std::string notSerial = NotASerialDevice(PortDevicePath(name_));
        if (!notSerial.empty())
            throw PortError("Cannot open serial port " + name_ + ": it is " + notSerial +
                            ", not a serial device");
        if (error == QSerialPort::PermissionError) {
            const std::string path = PortDevicePath(name_);
            const int systemError = OpenErrorOf(path);
            const std::string advice = OpenFailureAdvice(path, systemError);
            if (!advice.empty())
                throw PortError("Cannot open serial port " + name_ + ": " + advice,
                                systemError == EBUSY ? PortFailure::Busy : PortFailure::NoRight);
        }
        // A port that is gone: which ones there are instead, and what they are.
        if (error == QSerialPort::DeviceNotFoundError)
            throw PortError("Cannot open serial port " + name_ + ": " + reason + " " +
                                PortsInsteadText(),
                            PortFailure::NotFound);
        throw PortError("Cannot open serial port " + name_ + ": " + reason);
    }
    ApplyControlLines();
    SetUpLowLatency();
    PublishFacts();
}

void ComPort::Close() {
    failure_.reset();
    takenPos_ = takenEnd_ = 0;
    if (serial_.isOpen()) serial_.close();
    serial_.clearError();
    PublishFacts();
}

bool ComPort::Connected() const {
    return serial_.isOpen();
}

int ComPort::InputCount() {
    RequireUsable();
    PullWaitingInput();
    return Waiting();
}

int ComPort::WaitForInput(Clock& /*clock*/, uint32_t maxMs, int bytesToCome) {
    RequireUsable();
    // The driver is asked too, not only what was taken from it: a sleep while bytes wait would
    // hold them back for nothing.
    PullWaitingInput();
    if (Waiting() > 0) return Waiting();
    const QDeadlineTimer deadline(std::min<uint32_t>(maxMs, INT_MAX));
    const std::chrono::microseconds gather = std::min<std::chrono::microseconds>(
        std::chrono::milliseconds(maxMs) / 2, LineTime(bytesToCome - 2, rate_, line_));
    if (gather.count() > 0) {
        std::this_thread::sleep_for(gather);
        PullWaitingInput();
        if (Waiting() > 0) return Waiting();
    }
    // What is left of the time, however long the sleep took: a thread woken late waits no
    // longer, it only looks.
    serial_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    RequireUsable();
    ForgetTimeout();  // a wait that ran out leaves a time-out behind
    return Waiting();
}

uint8_t ComPort::ReadByte() {
    RequireUsable();
    if (takenPos_ == takenEnd_) TakeBlock();
    if (takenPos_ == takenEnd_) throw PortError("Serial port " + name_ + " has no byte to read");
    return static_cast<uint8_t>(taken_[takenPos_++]);
}

// Bytes taken in, in the block and in Qt's buffer.
int ComPort::Waiting() const {
    return static_cast<int>(
        std::min<qint64>((takenEnd_ - takenPos_) + serial_.bytesAvailable(), INT_MAX));
}

void ComPort::TakeBlock() {
    if (serial_.bytesAvailable() == 0) PullWaitingInput();
    takenPos_ = 0;
    takenEnd_ = static_cast<int>(std::max<qint64>(serial_.read(taken_.data(), taken_.size()), 0));
}

void ComPort::Write(const uint8_t* data, int count) {
    RequireUsable();
    if (count <= 0) return;
#ifdef Q_OS_UNIX
    WriteToDriver(data, count);
#else
    WriteThroughQt(data, count);
#endif
}

#ifdef Q_OS_UNIX
// The frame goes to the driver straight from here. Through Qt's buffer it would also go at once,
// but Qt would leave its watch for a writable port switched on, and the thread's event loop would
// turn three more times after every request to switch it off again.
void ComPort::WriteToDriver(const uint8_t* data, int count) {
    const QDeadlineTimer deadline(kWriteTimeoutMs);
    while (count > 0) {
        const ssize_t written = ::write(serial_.handle(), data, static_cast<size_t>(count));
        if (written > 0) {
            data += written;
            count -= static_cast<int>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) FailNow(std::strerror(errno));
        // The driver's queue is full (flow control holds the line): wait until it takes more.
        if (deadline.hasExpired()) return;
        pollfd writable{serial_.handle(), POLLOUT, 0};
        ::poll(&writable, 1, static_cast<int>(deadline.remainingTime()));
        if (writable.revents & (POLLERR | POLLHUP | POLLNVAL)) FailNow(FailureReason(serial_));
    }
}

void ComPort::FailNow(const std::string& reason) {
    serial_.close();
    PublishFacts();
    throw PortError("Serial port " + name_ + " failed: " + reason);
}
#else
void ComPort::WriteThroughQt(const uint8_t* data, int count) {
    if (serial_.write(reinterpret_cast<const char*>(data), count) != count) {
        throw PortError("Serial port " + name_ + " failed: " + FailureReason(serial_));
    }
    // Qt hands its buffer to the driver only from the event loop, a wait or a flush; the
    // driver takes a frame at once unless its queue is full.
    serial_.flush();
    const QDeadlineTimer deadline(kWriteTimeoutMs);
    while (serial_.bytesToWrite() > 0 && !deadline.hasExpired()) {
        serial_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        RequireUsable();
    }
    ForgetTimeout();
}
#endif

void ComPort::PullWaitingInput() {
    // Qt's buffer fills only from the event loop or a wait; a wait of 0 ms moves whatever the
    // driver holds into it without blocking. Bytes thus always pass through that one buffer, in
    // order, whether an event loop ran in between or not.
#ifdef Q_OS_UNIX
    // Most looks find nothing. Asking the driver first spares them Qt's timed-out wait, whose
    // error text is translated each time; a device that has failed is still found by the next
    // wait or write.
    int driverHolds = 0;
    if (::ioctl(serial_.handle(), FIONREAD, &driverHolds) == 0 && driverHolds == 0) return;
#endif
    serial_.waitForReadyRead(0);
    RequireUsable();
    ForgetTimeout();  // a wait that found nothing leaves a time-out behind
}

void ComPort::ForgetTimeout() {
    // Clearing sets a freshly translated "No error" text: not worth doing for every look.
    if (serial_.error() != QSerialPort::NoError) serial_.clearError();
}

// On every open, since a replugged adapter or another program may have left them otherwise. A
// port without modem lines (a pseudo-terminal) refuses both: it has nothing to hold. Under
// hardware flow control the driver owns RTS.
void ComPort::ApplyControlLines() {
    bool set = driver_.SetModemLine(serial_, ModemLine::Dtr, line_.dtr == LineLevel::Active);
    if (line_.flowControl != FlowControl::Hardware)
        set = driver_.SetModemLine(serial_, ModemLine::Rts, line_.rts == LineLevel::Active) && set;
    modemLinesSet_ = set;
}

// An FTDI driver holds received bytes up to its latency timer (16 ms as it comes) unless 62 have
// gathered, so a reply comes in steps of that timer. The flag, set through the tool's own
// descriptor, asks the driver to hand them on at once; nothing is written to the device tree,
// which needs more rights than opening the port. It goes before the
// first request, since changing the timer while bytes flow can stall reception for a quarter of
// a second. The timer is read back: only a timer at 1 ms counts as low latency.
void ComPort::SetUpLowLatency() {
    adapter_ = driver_.Adapter(PortDevicePath(name_));
    latencyTimerAtOpenMs_ = adapter_.latencyTimerMs;
    lowLatencyRefusal_.clear();
    if (!adapter_.latencyTimerMs) {
        lowLatency_ = LowLatency::NoTimer;
    } else if (!lowLatencyWanted_) {
        lowLatency_ = LowLatency::TurnedOff;
    } else if (*adapter_.latencyTimerMs <= 1) {
        lowLatency_ = LowLatency::On;
    } else {
        lowLatencyRefusal_ = driver_.SetLowLatency(serial_);
        adapter_.latencyTimerMs = driver_.LatencyTimer(adapter_.device);
        if (lowLatencyRefusal_.empty() && adapter_.latencyTimerMs.value_or(0) > 1)
            lowLatencyRefusal_ = "the driver took the flag, but its timer stayed at " +
                                 std::to_string(*adapter_.latencyTimerMs) + " ms";
        lowLatency_ = lowLatencyRefusal_.empty() ? LowLatency::On : LowLatency::Refused;
    }
}

void ComPort::PublishFacts() {
    const std::lock_guard lock(factsMutex_);
    facts_.open = serial_.isOpen();
    facts_.port = name_;
    facts_.rate = rate_;
    facts_.line = line_;
    facts_.adapter = adapter_;
    facts_.latencyTimerAtOpenMs = latencyTimerAtOpenMs_;
    facts_.lowLatency = facts_.open ? lowLatency_ : LowLatency::NoTimer;
    facts_.lowLatencyRefusal = lowLatencyRefusal_;
    facts_.modemLinesSet = modemLinesSet_;
}

PortFacts ComPort::Facts() const {
    const std::lock_guard lock(factsMutex_);
    return facts_;
}

void ComPort::OnSerialError(QSerialPort::SerialPortError error) {
    if (!IsDeviceFailure(error) || !serial_.isOpen()) return;
    failure_ = "Serial port " + name_ + " failed: " + FailureReason(serial_);
    serial_.close();
    PublishFacts();
}

void ComPort::RequireUsable() {
    if (failure_) {
        const std::string message = std::move(*failure_);
        failure_.reset();
        throw PortError(message);
    }
    if (!serial_.isOpen()) throw PortError("Serial port " + name_ + " is not open");
}

void ComPort::ThrowSettingError(const std::string& what) {
    const std::string reason = ToLocal8Bit(serial_.errorString());
    serial_.clearError();
    throw PortError("Serial port " + name_ + " cannot take " + what + ": " + reason);
}
