#include "modbus/baud_detection.h"

#include <iterator>

#include "app/errors.h"
#include "app/settings_file.h"
#include "modbus/frames.h"
#include "modbus/link.h"
#include "modbus/serial_port.h"

namespace {

constexpr int kDetectionChain[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kRateAfterUnknown = 57600;

// One attempt at one rate: true when any reply came back.
bool UnitAnswersAt(int rate, SerialPort& port, ModbusLink& link) {
    port.Close();
    port.SetBaudRate(BaudRateFromNumber(rate));
    port.Open();
    link.CommsOk = true;  // so that the transaction sends
    link.ModbusTransact(kFnReadHolding, kDetectionProbeRegister, 1, 0);
    return link.CommsOk;
}

}  // namespace

int NextDetectionRate(int failedRate) {
    constexpr int kLength = std::size(kDetectionChain);
    for (int i = 0; i < kLength; ++i) {
        if (kDetectionChain[i] == failedRate) return kDetectionChain[(i + 1) % kLength];
    }
    return kRateAfterUnknown;
}

std::optional<BaudRate> AutoBaud(SerialPort& port, ModbusLink& link, const SettingsFile& settings,
                                 int& pollPhase,
                                 const std::function<void(const std::string& rateText)>& showRate) {
    if (link.InTransaction()) return std::nullopt;
    int rate = StrToInt(settings.IniReadString("COMMS", "RTUBAUD", "57600"));

    std::optional<BaudRate> found;
    for (int attempt = 0; attempt < kDetectionAttempts && !found; ++attempt) {
        if (UnitAnswersAt(rate, port, link)) {
            found = port.GetBaudRate();
        } else {
            rate = NextDetectionRate(rate);
        }
    }
    if (found) {
        settings.IniWriteString("COMMS", "RTUBAUD", BaudRateToStr(*found));
        // The rate the port runs at: a stored number that names no rate ran it at 9600.
        showRate(std::to_string(BaudRateValue(*found)));
    }
    pollPhase = 0;
    return found;
}
