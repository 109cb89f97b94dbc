#include "soak_run.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "modbus/link.h"
#include "monitor/output_test.h"
#include "monitor/status_decoder.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/fake_status_view.h"
#include "support/forwarding_port.h"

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
// without sleeping ends as a hang instead of running for ever.
class WatchedPort final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;

    void StartTransaction() { calls_ = 0; }

    int InputCount() override {
        Count();
        return ForwardingPort::InputCount();
    }
    uint8_t ReadByte() override {
        Count();
        return ForwardingPort::ReadByte();
    }
    void Write(const uint8_t* data, int count) override {
        Count();
        ForwardingPort::Write(data, count);
    }

private:
    void Count() {
        if (++calls_ > kPortCallLimit) throw Hang("the link polls the port without end");
    }

    uint64_t calls_ = 0;
};

// Hands every good reply to the status decoding, as the main window does,
// and keeps the bytes the link decoded from.
class DecodeRecorder final : public LinkListener {
public:
    explicit DecodeRecorder(StatusDecoder& decoder) : decoder_(decoder) {}

    void DecodeBlock(const FrameBuffer& rx, uint16_t blockStart, uint8_t functionCode,
                     uint16_t count) override {
        // A reply handed on is whole: as long as its framing says.
        decoded.emplace_back(rx.begin(), rx.begin() + ExpectedReplyLength(rx));
        decoder_.DecodeBlock(rx, blockStart, functionCode, count);
    }
    bool SerialConfirmed() const override { return decoder_.SerialConfirmed(); }

    std::vector<std::vector<uint8_t>> decoded;  // in the running transaction

private:
    StatusDecoder& decoder_;
};

bool ArrivesInTime(const Reply& reply) {
    return std::all_of(reply.pauseBeforeMs.begin(), reply.pauseBeforeMs.end(),
                       [](uint32_t ms) { return ms < ModbusLink::ByteTimeoutMs; });
}

class SoakRig {
public:
    explicit SoakRig(uint32_t seed)
        : slave_(unit_, seed),
          simPort_(slave_, clock_),
          port_(simPort_),
          decoder_(view_, outputTest_),
          listener_(decoder_),
          link_(port_, clock_, listener_, phase_),
          dice_(seed) {
        simPort_.SetPaced(false);
        port_.SetBaudRate(BaudRate::br57600);
        port_.Open();
    }

    // One poll tick, with whatever the operator and the line do before it.
    void Tick() {
        if (--ticksToNewFaults_ <= 0) ShuffleFaults();
        slave_.Faults().gapMs = 1 + Below(kMaxGapMs);
        OperatorActs();
        clock_.Advance(Below(150));  // the poll interval, or a hurried technician
        if (!link_.CommsOk()) {
            // The poll tick finds the port present and takes the link up again.
            link_.MarkUsable();
        }
        try {
            outputTest_.RunPhase(
                phase_, decoder_.HasExtendedConfig,
                [this](const PollAction& request, uint32_t value) { Transact(request, value); },
                [this] { return cycleTicked_; });
        } catch (const Hang&) {
        } catch (const std::exception&) {
            ++figures.portErrors;
        }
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
        if (Chance(0.03)) {
            cycleTicked_ = !cycleTicked_;
            outputTest_.CBcycleClick();
        }
        if (Chance(0.01)) outputTest_.BclroutputsClick(decoder_.DigOutInvertMask);
    }

    void Transact(const PollAction& request, uint32_t value) {
        simPort_.ClearRequests();
        simPort_.ClearRepliesSent();
        listener_.decoded.clear();
        port_.StartTransaction();
        clock_.RestartRunawayWatch();
        const uint64_t start = clock_.SleptMs();
        bool hung = false;
        try {
            link_.ModbusTransact(request.functionCode, request.start, request.count, value);
        } catch (const Hang&) {
            hung = true;
        } catch (const std::runtime_error& e) {
            // The fake clock's runaway guard: a wait that never ended.
            hung = std::string(e.what()).starts_with("FakeClock");
            if (!hung) throw;
        }
        const uint64_t elapsed = clock_.SleptMs() - start;
        ++figures.transactions;
        figures.fakeMs += elapsed;
        figures.longestTransactionMs = std::max(figures.longestTransactionMs, elapsed);
        if (hung || elapsed > kTransactionBoundMs) ++figures.hangs;
        Judge();
        if (hung) throw Hang("transaction hung");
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
        for (const std::vector<uint8_t>& frame : listener_.decoded) {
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
    OutputTest outputTest_;
    FakeStatusView view_;
    StatusDecoder decoder_;
    DecodeRecorder listener_;
    int phase_ = 0;
    ModbusLink link_;
    std::mt19937 dice_;
    bool cycleTicked_ = false;
    int ticksToNewFaults_ = 0;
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
