// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's own link in a polling loop, the counterpart of modbus_loop: ModbusLink over ComPort
// and the system clock, exactly as the link's thread runs a poll, reading the block, pausing,
// reading again, until SIGTERM. Then it prints how the reads ended and what the link saw of the
// attempts:
// "reads N errors N attempts N no_reply N damaged N late_replies N".
//
// Usage: link_loop DEVICE BAUD START COUNT PAUSE_MS

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "comms/link_tally.h"
#include "modbus/com_port.h"
#include "modbus/frames.h"
#include "modbus/link.h"
#include "platform/clock.h"

namespace {

volatile std::sig_atomic_t stopped = 0;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: link_loop DEVICE BAUD START COUNT PAUSE_MS\n");
        return 2;
    }
    const auto start = static_cast<uint16_t>(std::atoi(argv[3]));
    const auto count = static_cast<uint16_t>(std::atoi(argv[4]));
    const std::chrono::milliseconds pause(std::atoi(argv[5]));
    std::signal(SIGTERM, [](int) { stopped = 1; });

    ComPort port;
    port.SetPort(argv[1]);
    port.SetBaudRate(BaudRateFromNumber(std::atoi(argv[2])));
    try {
        port.Open();
    } catch (const PortError& error) {
        std::fprintf(stderr, "link_loop: %s\n", error.what());
        return 1;
    }
    SystemClock clock;
    ModbusLink link(port, clock);
    LinkTally tally;
    link.SetObserver(&tally);
    long reads = 0;
    long errors = 0;
    long attempts = 0;
    long silentAttempts = 0;
    long damagedAttempts = 0;
    while (!stopped) {
        link.MarkUsable();  // as the poll tick does, the port being open
        const TransactionResult result = link.Transact(kFnReadHolding, start, count, 0);
        result.Good() ? ++reads : ++errors;
        for (uint8_t n = 0; n < result.attemptCount; ++n) {
            ++attempts;
            if (result.attempts[n].outcome == LinkOutcome::NoReply) ++silentAttempts;
            if (result.attempts[n].outcome == LinkOutcome::Damaged) ++damagedAttempts;
        }
        std::this_thread::sleep_for(pause);
    }
    const LinkTallies seen = tally.Take(clock.TickCount());
    std::printf("reads %ld errors %ld attempts %ld no_reply %ld damaged %ld late_replies %u\n",
                reads, errors, attempts, silentAttempts, damagedAttempts, seen.lateReplies);
    return 0;
}
