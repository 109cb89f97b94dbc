// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/baud_detection.h"

#include <iterator>

#include "modbus/frames.h"
#include "modbus/link.h"
#include "modbus/serial_port.h"

namespace {

// Searches for the unit's rate by reopening the port at one rate after another and sending a
// single probe read at each, until the link reports a reply or the attempts run out.
constexpr int kDetectionChain[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kRateAfterUnknown = 57600;

// One attempt at one rate: true when any reply came back.
bool UnitAnswersAt(int rate, SerialPort& port, ModbusLink& link, Transactor& transactor) {
    port.Close();
    port.SetBaudRate(BaudRateFromNumber(rate));
    port.Open();
    link.MarkUsable();  // so that the transaction sends
    transactor.Transact(kFnReadHolding, kDetectionProbeRegister, 1, 0);
    return link.CommsOk();
}

}  // namespace

int NextDetectionRate(int failedRate) {
    constexpr int kLength = std::size(kDetectionChain);
    for (int i = 0; i < kLength; ++i) {
        // The remainder wraps the end round: after 115200, index 6, comes 7 % 7 = 0, which is
        // 2400.
        if (kDetectionChain[i] == failedRate) return kDetectionChain[(i + 1) % kLength];
    }
    return kRateAfterUnknown;
}

std::optional<BaudRate> AutoBaud(SerialPort& port, ModbusLink& link, Transactor& transactor,
                                 int startRate, const DetectionProgress& progress) {
    int rate = startRate;
    // A start outside the chain, such as 14400, takes one attempt, and the other seven cover the
    // chain from 57600 round to 38400.
    for (int attempt = 0; attempt < kDetectionAttempts; ++attempt) {
        if (progress.cancelled && progress.cancelled()) break;
        if (progress.trying) progress.trying(rate, attempt + 1);
        if (UnitAnswersAt(rate, port, link, transactor)) return port.GetBaudRate();
        rate = NextDetectionRate(rate);
    }
    return std::nullopt;
}
