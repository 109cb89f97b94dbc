// SPDX-License-Identifier: GPL-3.0-or-later
// A plain libmodbus polling loop, the peer a C programmer would write: read the live block,
// pause, read again, until SIGTERM; then print "reads N errors N". TIMEOUT_MS, when given, is
// both libmodbus's wait for the reply and its wait between two bytes (the tool's link waits
// 100 ms for each); libmodbus's own is 500 ms.
//
// Usage: modbus_loop DEVICE BAUD ADDRESS START COUNT PAUSE_MS [TIMEOUT_MS]

#include <modbus.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t stopped = 0;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr,
                     "usage: modbus_loop DEVICE BAUD ADDRESS START COUNT PAUSE_MS [TIMEOUT_MS]\n");
        return 2;
    }
    const int baud = std::atoi(argv[2]);
    const int address = std::atoi(argv[3]);
    const int start = std::atoi(argv[4]);
    const int count = std::atoi(argv[5]);
    const std::chrono::milliseconds pause(std::atoi(argv[6]));
    std::signal(SIGTERM, [](int) { stopped = 1; });

    modbus_t* context = modbus_new_rtu(argv[1], baud, 'N', 8, 1);
    if (context == nullptr || modbus_set_slave(context, address) == -1 ||
        modbus_connect(context) == -1) {
        std::fprintf(stderr, "modbus_loop: %s\n", modbus_strerror(errno));
        return 1;
    }
    if (argc == 8) {
        const auto timeoutUs = static_cast<uint32_t>(std::atoi(argv[7])) * 1000;
        modbus_set_response_timeout(context, timeoutUs / 1'000'000, timeoutUs % 1'000'000);
        modbus_set_byte_timeout(context, timeoutUs / 1'000'000, timeoutUs % 1'000'000);
    }
    std::vector<uint16_t> registers(static_cast<size_t>(count));
    long reads = 0;
    long errors = 0;
    while (!stopped) {
        if (modbus_read_registers(context, start, count, registers.data()) == count)
            ++reads;
        else
            ++errors;
        std::this_thread::sleep_for(pause);
    }
    modbus_close(context);
    modbus_free(context);
    std::printf("reads %ld errors %ld\n", reads, errors);
    return 0;
}
