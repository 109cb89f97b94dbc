// SPDX-License-Identifier: GPL-3.0-or-later
// AutoBaud as the Comms menu runs it, on the tool's own port and link: the port opened at a rate
// the unit does not use, the detection's time until it has the unit's rate, then the first read
// of the live block at that rate. Prints
// "found RATE autobaud_ms MS first_read_ms MS outcome WORD".
//
// Usage: autobaud_bench DEVICE START_RATE

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "modbus/baud_detection.h"
#include "modbus/com_port.h"
#include "modbus/frames.h"
#include "modbus/link.h"
#include "unit/outcome_words.h"

namespace {

// The live block as the tool polls it from a unit of type 10008.
constexpr uint16_t kLiveBlock = 1100;
constexpr uint16_t kLiveCount = 86;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: autobaud_bench DEVICE START_RATE\n");
        return 2;
    }
    const int startRate = std::atoi(argv[2]);
    ComPort port;
    port.SetPort(argv[1]);
    port.SetBaudRate(BaudRateFromNumber(startRate));
    port.Open();
    SystemClock clock;
    ModbusLink link(port, clock);
    link.MarkUsable();

    const auto start = std::chrono::steady_clock::now();
    const auto found = AutoBaud(port, link, link, startRate);
    const double detectionMs = MsSince(start);
    const auto readStart = std::chrono::steady_clock::now();
    const TransactionResult read = link.Transact(kFnReadHolding, kLiveBlock, kLiveCount, 0);
    const double readMs = MsSince(readStart);

    std::printf("found %u autobaud_ms %.1f first_read_ms %.1f outcome %s\n",
                found ? BaudRateValue(*found) : 0u, detectionMs, readMs,
                OutcomeWord(read.outcome, read.exceptionCode).c_str());
    return found && read.Good() ? 0 : 1;
}
