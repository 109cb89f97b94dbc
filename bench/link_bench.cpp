// Reads of the live block (50 registers from 1100) from vantrel-sim over a pseudo-terminal:
// transactions per second and CPU time per transaction of the tool's link, and of libmodbus as
// the reference master on the same line, with the simulator answering at once or pacing its
// bytes at the line rate.

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "modbus/com_port.h"
#include "modbus/link.h"
#include "monitor/register_map.h"
#include "platform/clock.h"
#include "sim_process.h"

namespace {

constexpr uint8_t kSimAddress = 7;
constexpr double kRequestBytes = 8;
constexpr double kReplyBytes = 3 + 2 * reg::kLiveCount + 2;  // 105
constexpr double kBitsPerByte = 10;                          // start bit, 8 data bits, stop bit

struct LineCase {
    const char* name;
    BaudRate rate;
    bool paced;          // the simulator sends each reply byte when the line would have carried it
    int64_t iterations;  // fixed, so a run takes the same few seconds on a busy machine
};

// Unpaced, the rate only has to match: the simulator answers at whatever speed the pty goes.
constexpr std::array<LineCase, 3> kCases = {{
    {"unpaced", BaudRate::br115200, false, 1000},
    {"paced_115200", BaudRate::br115200, true, 400},
    {"paced_9600", BaudRate::br9600, true, 40},
}};

// QProcess and QSerialPort want an application object: one, made on first need.
void NeedApplication() {
    static int argc = 1;
    static char name[] = "link_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// A simulator for the case, started before the measurement and ended by its handle after it.
// Each master gets its own, started alike.
SimProcess StartSimulator(const LineCase& line) {
    NeedApplication();
    QStringList arguments = {"--address", QString::number(kSimAddress), "--baud",
                             QString::number(BaudRateValue(line.rate))};
    if (line.paced) arguments << "--pace";
    return SimProcess(VANTREL_SIM_PATH, arguments);
}

// Beside the measured rate, the fastest a master could go at the case's rate: request and reply
// back to back on the wire (wire_ms). Over a pseudo-terminal the request arrives at once and only
// a paced reply takes its line time, so a paced case is bounded by reply_ms alone.
void SetCounters(benchmark::State& state, const LineCase& line) {
    const double msPerByte = kBitsPerByte * 1000.0 / BaudRateValue(line.rate);
    const double wireMs = (kRequestBytes + kReplyBytes) * msPerByte;
    state.counters["tx/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire_ms"] = wireMs;
    state.counters["wire_tx/s"] = 1000.0 / wireMs;
    state.counters["reply_ms"] = kReplyBytes * msPerByte;
}

void ToolLink(benchmark::State& state, const LineCase* line) {
    const SimProcess sim = StartSimulator(*line);
    ComPort port;
    port.SetPort(sim.DevicePath());
    port.SetBaudRate(line->rate);
    port.Open();
    SystemClock clock;
    ModbusLink link(port, clock);  // its result is read, not decoded
    link.MarkUsable();

    const auto readLiveBlock = [&] {
        link.ModbusTransact(kFnReadHolding, reg::kLiveBlock, reg::kLiveCount, 0);
        return link.LastResult().Good() && link.LastResult().replyLength == kReplyBytes;
    };
    if (!readLiveBlock()) {  // the first one, untimed, also opens the simulator's ear
        state.SkipWithError("no good reply before the run");
        return;
    }
    for (auto _ : state) {
        if (!readLiveBlock()) {
            state.SkipWithError("a transaction got no good reply");
            break;
        }
    }
    SetCounters(state, *line);
}

using ModbusContext = std::unique_ptr<modbus_t, void (*)(modbus_t*)>;

void CloseAndFree(modbus_t* ctx) {
    modbus_close(ctx);
    modbus_free(ctx);
}

// libmodbus waits for a reply to a request sent to 0 but drops one that carries another address,
// as the unit's does, so it reads from the unit's own address.
void Libmodbus(benchmark::State& state, const LineCase* line) {
    const SimProcess sim = StartSimulator(*line);
    ModbusContext ctx(modbus_new_rtu(sim.DevicePath().c_str(),
                                     static_cast<int>(BaudRateValue(line->rate)), 'N', 8, 1),
                      CloseAndFree);
    if (!ctx || modbus_set_slave(ctx.get(), kSimAddress) != 0 || modbus_connect(ctx.get()) != 0) {
        state.SkipWithError(modbus_strerror(errno));
        return;
    }
    std::array<uint16_t, reg::kLiveCount> registers{};
    const auto readLiveBlock = [&] {
        return modbus_read_registers(ctx.get(), reg::kLiveBlock, reg::kLiveCount,
                                     registers.data()) == reg::kLiveCount;
    };
    if (!readLiveBlock()) {
        state.SkipWithError(modbus_strerror(errno));
        return;
    }
    for (auto _ : state) {
        if (!readLiveBlock()) {
            state.SkipWithError(modbus_strerror(errno));
            break;
        }
    }
    SetCounters(state, *line);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const LineCase& line : kCases) {
        for (const auto& [master, function] :
             {std::pair{"ToolLink", &ToolLink}, std::pair{"Libmodbus", &Libmodbus}}) {
            benchmark::RegisterBenchmark((std::string(master) + "/" + line.name).c_str(), function,
                                         &line)
                ->UseRealTime()
                ->Iterations(line.iterations)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
