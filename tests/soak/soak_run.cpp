// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_run.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "modbus/link.h"
#include "simulated_port.h"
#include "support/counting_port.h"
#include "support/fake_clock.h"
#include "support/poll_rig.h"

namespace {

// Fault gaps are drawn up to this; above the per-byte time-out they drop the reply.
constexpr uint32_t kMaxGapMs = 200;

// The longest a transaction may take on an unpaced line. Each attempt drains
// what is still arriving before its write (at most one gap, then the quiet),
// collects a reply (a time-out for the first byte and one for a gap or a
// missing tail at most: unpaced bytes otherwise come at once) and after
// silence drains again. Anything longer is a hang.
constexpr uint64_t kAttemptBoundMs =
    2 * (kMaxGapMs + ModbusLink::DrainQuietMs) + 2 * ModbusLink::ByteTimeoutMs;
constexpr uint64_t kTransactionBoundMs = ModbusLink::RetryLimit * kAttemptBoundMs;

// Port calls one transaction may make: far above what its time bound allows
// (one input count per sleep of 1 ms), so only a loop that waits without
// sleeping reaches it.
constexpr uint64_t kPortCallLimit = 1'000'000;

class Hang : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The simulated port with a count of calls, so a wait loop that spins
// without sleeping ends as a hang instead of running for ever. It also says
// whether a tick put a request on the line.
class WatchedPort final : public CountingPort {
public:
    using CountingPort::CountingPort;

    void StartTick() {
        StartCountAgain();
        hung_ = false;
    }
    bool Wrote() const { return Writes() > 0; }
    bool Hung() const { return hung_; }

private:
    void BeforeOperation(uint64_t operation) override {
        if (operation < kPortCallLimit) return;
        hung_ = true;
        throw Hang("the link polls the port without end");
    }

    bool hung_ = false;
};

bool ArrivesInTime(const Reply& reply) {
    return std::all_of(reply.pauseBeforeMs.begin(), reply.pauseBeforeMs.end(),
                       [](uint32_t ms) { return ms < ModbusLink::ByteTimeoutMs; });
}

// The poll cycle as the window runs it, its timer's ticks called one by one,
// over the watched simulated port. A tick sends at most one transaction.
class SoakRig {
public:
    explicit SoakRig(uint32_t seed)
        : slave_(unit_, seed), simPort_(slave_, clock_), port_(simPort_), dice_(seed) {
        simPort_.SetPaced(false);
        port_.SetBaudRate(BaudRate::br57600);
        port_.Open();
        QObject::connect(&rig_.session, &UnitSession::transactionEnded,
                         [this](const TransactionResult& result) { Decoded(result); });
    }

    // One poll tick, with whatever the operator and the line do before it.
    void Tick() {
        if (--ticksToNewFaults_ <= 0) ShuffleFaults();
        slave_.Faults().gapMs = 1 + Below(kMaxGapMs);
        OperatorActs();
        clock_.Advance(Below(150));  // the poll interval, or a hurried technician
        simPort_.ClearRequests();
        simPort_.ClearRepliesSent();
        decoded_.clear();
        results_ = 0;
        port_.StartTick();
        clock_.RestartRunawayWatch();
        const uint64_t start = clock_.SleptMs();
        rig_.cycle.Tick();
        if (port_.Wrote()) Count(clock_.SleptMs() - start);
    }

    SoakFigures figures;

private:
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(dice_() % n); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(dice_) < p; }

    // A new mix of faults for the next stretch of transactions: each fault is
    // off in about a third of the stretches, else anything up to 25 %.
    void ShuffleFaults() {
        ticksToNewFaults_ = 200 + static_cast<int>(Below(3000));
        FaultSettings& f = slave_.Faults();
        for (double* p :
             {&f.silence, &f.badCrc, &f.shortReply, &f.gap, &f.exception, &f.stray, &f.oversize}) {
            *p = Chance(0.35) ? 0 : std::uniform_real_distribution<double>(0, 0.25)(dice_);
        }
    }

    void OperatorActs() {
        if (Chance(0.03)) rig_.ClickCycle();
        if (Chance(0.01)) rig_.ClickOpenOutputs();
    }

    // Every transaction's result reaches the window's side; a good one is
    // kept as the bytes the decoding was given, as long as its framing says.
    void Decoded(const TransactionResult& result) {
        ++results_;
        if (!result.Good()) return;
        decoded_.emplace_back(result.reply.begin(),
                              result.reply.begin() + ExpectedReplyLength(result.reply));
    }

    // A transaction that gave no result ended in an error: a wait without
    // end (the port's call count or the fake clock's runaway watch, which
    // also takes it past its bound) or a failure of the port.
    void Count(uint64_t elapsed) {
        const bool errored = results_ == 0;
        const bool hung = port_.Hung() || elapsed > kTransactionBoundMs;
        ++figures.transactions;
        figures.fakeMs += elapsed;
        figures.longestTransactionMs = std::max(figures.longestTransactionMs, elapsed);
        if (hung) ++figures.hangs;
        if (errored && !hung) ++figures.portErrors;
        Judge();
    }

    // Sets what the link decoded against what the unit sent in this transaction.
    void Judge() {
        uint64_t due = 0;
        for (const SimulatedPort::SentReply& sent : simPort_.RepliesSent()) {
            const ReplyFaults& faults = sent.reply.faults;
            const bool late = !ArrivesInTime(sent.reply);
            ++figures.repliesSent;
            figures.repliesAltered += faults.BytesAltered();
            figures.repliesLate += late;
            figures.exceptionReplies += faults.exception;
            if (!faults.BytesAltered() && !faults.exception && !late && sent.lineClear) ++due;
        }
        figures.goodRepliesDue += due;
        uint64_t good = 0;
        for (const std::vector<uint8_t>& frame : decoded_) {
            if (UnitSentAsItStands(frame)) {
                ++good;
            } else {
                ++figures.badDecoded;
            }
        }
        figures.goodDecoded += good;
        figures.goodLost += due > good ? due - good : 0;
    }

    bool UnitSentAsItStands(const std::vector<uint8_t>& frame) const {
        const auto& sent = simPort_.RepliesSent();
        return std::any_of(sent.begin(), sent.end(), [&frame](const auto& s) {
            const ReplyFaults& faults = s.reply.faults;
            return !faults.BytesAltered() && !faults.exception && s.reply.bytes == frame;
        });
    }

    FakeClock clock_{0xFFFF0000u};  // the tick count wraps early in the run
    UnitModel unit_;
    RtuSlave slave_;
    SimulatedPort simPort_;
    WatchedPort port_;
    PollRig rig_{port_, clock_};
    std::mt19937 dice_;
    int ticksToNewFaults_ = 0;
    std::vector<std::vector<uint8_t>> decoded_;  // in the running transaction
    int results_ = 0;                            // in the running tick
};

}  // namespace

SoakFigures RunSoak(const SoakOptions& options) {
    using Wall = std::chrono::steady_clock;
    const Wall::time_point began = Wall::now();
    const auto wallSpent = [&] { return Wall::now() - began; };
    SoakRig rig(options.seed);
    while (rig.figures.transactions < options.transactions) {
        rig.Tick();
        if (options.wallLimit.count() > 0 && rig.figures.transactions % 1024 == 0 &&
            wallSpent() >= options.wallLimit)
            break;
    }
    SoakFigures figures = rig.figures;
    figures.wallSeconds = std::chrono::duration<double>(wallSpent()).count();
    return figures;
}

std::string SoakReport(const SoakFigures& f) {
    std::ostringstream out;
    out << "transactions            " << f.transactions << '\n'
        << "replies sent            " << f.repliesSent << '\n'
        << "  altered by a fault    " << f.repliesAltered << '\n'
        << "  late (gap >= 100 ms)  " << f.repliesLate << '\n'
        << "  exception replies     " << f.exceptionReplies << '\n'
        << "good replies due        " << f.goodRepliesDue << '\n'
        << "good replies decoded    " << f.goodDecoded << '\n'
        << "bad replies decoded     " << f.badDecoded << '\n'
        << "good replies lost       " << f.goodLost << '\n'
        << "hangs                   " << f.hangs << '\n'
        << "port errors             " << f.portErrors << '\n'
        << "longest transaction     " << f.longestTransactionMs << " ms (bound "
        << kTransactionBoundMs << " ms)\n"
        << "fake time               " << f.fakeMs / 1000 << " s\n"
        << "wall time               " << f.wallSeconds << " s\n";
    return out.str();
}
