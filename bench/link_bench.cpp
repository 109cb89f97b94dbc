// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of the tool's live block from vantrel-sim over a pseudo-terminal, by the tool's link and
// by libmodbus as the reference master, each against a simulator of its own started alike, with
// the simulator answering at once or pacing its bytes at the line rate.
//
// The two masters take turns, a round of each at a time (A B A B ...), so that both see the same
// machine: on a machine shared with other work the speed drifts from one second to the next, and
// a ratio of two runs made one after the other holds only as long as nothing else changes. What
// is reported per case: each master's median time and CPU per transaction over the rounds, and
// the median of the rounds' own ratios (the link's figure over libmodbus's in the same pair).
//
// Usage: link_bench [--rounds N] [--case NAME]...   (cases: unpaced, paced_115200, paced_9600)

#include <modbus.h>
#include <time.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "modbus/com_port.h"
#include "modbus/link.h"
#include "platform/clock.h"
#include "sim_process.h"
#include "unit/register_map.h"

namespace {

constexpr uint8_t kSimAddress = 7;
// What the tool reads with every poll of a unit of type 10008, the simulator's type: the live
// block as far as the pressure correction.
constexpr uint16_t kLiveCount = reg::kLiveCountExtended;
constexpr double kRequestBytes = 8;
constexpr double kReplyBytes = 3 + 2 * kLiveCount + 2;  // 177
constexpr double kBitsPerByte = 10;                     // start bit, 8 data bits, stop bit

struct LineCase {
    const char* name;
    BaudRate rate;
    bool paced;    // the simulator sends each reply byte when the line would have carried it
    int perRound;  // transactions of one master in a round
    int rounds;    // rounds of each master, taken in turns
};

// Unpaced, the rate only has to match: the simulator answers at whatever speed the pty goes.
// Short rounds and many of them: a burst of other work on the machine then spoils a few rounds,
// which the median leaves out, rather than one master's whole share.
constexpr std::array<LineCase, 3> kCases = {{
    {"unpaced", BaudRate::br115200, false, 25, 61},
    {"paced_115200", BaudRate::br115200, true, 10, 25},
    {"paced_9600", BaudRate::br9600, true, 2, 9},
}};

SimProcess StartSimulator(const LineCase& line) {
    QStringList arguments = {"--address", QString::number(kSimAddress), "--baud",
                             QString::number(BaudRateValue(line.rate))};
    if (line.paced) arguments << "--pace";
    return SimProcess(VANTREL_SIM_PATH, arguments);
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A master reads the live block once; false when the read got no good reply.
using ReadLiveBlock = std::function<bool()>;

// The tool's own link over ComPort and SystemClock: what the link's thread runs for each poll.
class ToolLink {
public:
    explicit ToolLink(const LineCase& line) : sim_(StartSimulator(line)) {
        port_.SetPort(sim_.DevicePath());
        port_.SetBaudRate(line.rate);
        port_.Open();
        link_.MarkUsable();
    }
    bool Read() {
        const TransactionResult result =
            link_.Transact(kFnReadHolding, reg::kLiveBlock, kLiveCount, 0);
        return result.Good() && result.replyLength == kReplyBytes;
    }

private:
    SimProcess sim_;
    ComPort port_;
    SystemClock clock_;
    ModbusLink link_{port_, clock_};
};

// libmodbus waits for a reply to a request sent to 0 but drops one that carries another address,
// as the unit's does, so it reads from the unit's own address.
class Libmodbus {
public:
    explicit Libmodbus(const LineCase& line)
        : sim_(StartSimulator(line)),
          ctx_(modbus_new_rtu(sim_.DevicePath().c_str(), static_cast<int>(BaudRateValue(line.rate)),
                              'N', 8, 1),
               [](modbus_t* ctx) {
                   modbus_close(ctx);
                   modbus_free(ctx);
               }) {
        if (!ctx_ || modbus_set_slave(ctx_.get(), kSimAddress) != 0 ||
            modbus_connect(ctx_.get()) != 0)
            throw std::runtime_error(std::string("libmodbus: ") + modbus_strerror(errno));
    }
    bool Read() {
        return modbus_read_registers(ctx_.get(), reg::kLiveBlock, kLiveCount, registers_.data()) ==
               kLiveCount;
    }

private:
    SimProcess sim_;
    std::unique_ptr<modbus_t, void (*)(modbus_t*)> ctx_;
    std::array<uint16_t, kLiveCount> registers_{};
};

struct PerTransaction {
    double timeMs;
    double cpuMs;
};

PerTransaction MeasureRound(const ReadLiveBlock& read, int transactions, const char* master) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    for (int i = 0; i < transactions; ++i) {
        if (!read()) throw std::runtime_error(std::string(master) + ": a read got no good reply");
    }
    const double cpuMs = ThreadCpuMs() - cpuStart;
    const double timeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {timeMs / transactions, cpuMs / transactions};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void RunCase(const LineCase& line) {
    ToolLink tool(line);
    Libmodbus reference(line);
    const ReadLiveBlock readTool = [&tool] { return tool.Read(); };
    const ReadLiveBlock readReference = [&reference] { return reference.Read(); };
    // The first read of each, untimed, also opens the simulator's ear.
    if (!readTool() || !readReference()) throw std::runtime_error("no good reply before the run");

    std::vector<double> toolTime, toolCpu, refTime, refCpu, timeRatio, cpuRatio;
    for (int round = 0; round < line.rounds; ++round) {
        const PerTransaction a = MeasureRound(readTool, line.perRound, "ToolLink");
        const PerTransaction b = MeasureRound(readReference, line.perRound, "Libmodbus");
        toolTime.push_back(a.timeMs);
        toolCpu.push_back(a.cpuMs);
        refTime.push_back(b.timeMs);
        refCpu.push_back(b.cpuMs);
        timeRatio.push_back(a.timeMs / b.timeMs);
        cpuRatio.push_back(a.cpuMs / b.cpuMs);
    }
    const double msPerByte = kBitsPerByte * 1000.0 / BaudRateValue(line.rate);
    std::printf("%-13s %-9s %10.4f %10.4f\n", line.name, "ToolLink", Median(toolTime),
                Median(toolCpu));
    std::printf("%-13s %-9s %10.4f %10.4f\n", line.name, "Libmodbus", Median(refTime),
                Median(refCpu));
    std::printf("%-13s %-9s %10.3f %10.3f   (%d rounds of %d; wire_ms %.2f, reply_ms %.2f)\n",
                line.name, "ratio", Median(timeRatio), Median(cpuRatio), line.rounds, line.perRound,
                (kRequestBytes + kReplyBytes) * msPerByte, kReplyBytes * msPerByte);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // QProcess and QSerialPort want an application object.
    QCoreApplication app(argc, argv);
    int rounds = 0;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
            wanted.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: link_bench [--rounds N] [--case NAME]...\n");
            return 2;
        }
    }
    std::printf("%-13s %-9s %10s %10s\n", "case", "master", "ms/tx", "cpu_ms/tx");
    try {
        for (LineCase line : kCases) {
            if (!wanted.empty() &&
                std::find(wanted.begin(), wanted.end(), line.name) == wanted.end())
                continue;
            if (rounds > 0) line.rounds = rounds;
            RunCase(line);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "link_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
