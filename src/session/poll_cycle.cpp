// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/poll_cycle.h"

#include "modbus/frames.h"
#include "modbus/serial_port.h"
#include "platform/clock.h"
#include "session/status_decoder.h"
#include "unit/register_map.h"

// Whole transactions for a job, each result handed to the window's thread.
class PollCycle::JobTransactor final : public Transactor {
public:
    explicit JobTransactor(PollCycle& cycle) : cycle_(cycle) {}

    TransactionResult Transact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                               uint32_t value) override {
        TransactionResult result = TransactKept(functionCode, startRegister, count, value);
        cycle_.worker_->ToWindow([this, result] { cycle_.TakeResult(result); });
        return result;
    }
    // A transaction whose result the caller hands over itself: a poll tick's
    // goes back with the tick's end, in one trip to the window's thread.
    // Every request of a job goes out while the port is open, whatever became
    // of the one before: one silent reply does not silence the rest of an
    // Apply. A closed port sends nothing, and the result says it was not sent.
    TransactionResult TransactKept(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                                   uint32_t value) {
        if (cycle_.port_.Connected()) cycle_.link_.MarkUsable();
        cycle_.writeOnLink_ = functionCode == kFnWriteMultiple;
        TransactionResult result = cycle_.link_.Transact(functionCode, startRegister, count, value);
        cycle_.writeOnLink_ = false;
        return result;
    }
    void Pause(uint32_t ms) override { cycle_.link_.Pause(ms); }
    void DrainInput() override { cycle_.link_.DrainInput(); }

private:
    PollCycle& cycle_;
};

PollCycle::PollCycle(SerialPort& port, Clock& clock, StatusDecoder& decoder, OutputTest& outputTest,
                     PortExistsCheck portExists, PollInputs inputs, const MakeWorker& makeWorker,
                     QObject* parent)
    : QObject(parent),
      port_(port),
      decoder_(decoder),
      outputTest_(outputTest),
      clock_(clock),
      portExists_(std::move(portExists)),
      inputs_(std::move(inputs)),
      timer_(this),
      link_(port, clock),
      transactor_(std::make_unique<JobTransactor>(*this)),
      worker_(makeWorker(this)) {
    timer_.setObjectName(QStringLiteral("Tmodbus"));
    timer_.setInterval(InitialIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &PollCycle::Tick);
    // A write goes out once: the unit that did not answer it may be another
    // by the next attempt, so whoever sent it asks who is there before it
    // goes again.
    link_.SetGiveWay([this] { return writeOnLink_ || (pollOnLink_ && jobsWaiting_ > 0); });
}

PollCycle::~PollCycle() {
    // The work under way still hands its result over through the worker, so
    // the worker stays in place until that work has ended.
    worker_->Finish();
    worker_.reset();
}

// --- the queue -----------------------------------------------------------------

void PollCycle::Enqueue(Step begin) {
    queue_.push_back(std::move(begin));
    if (!busy_) StartNext();
}

void PollCycle::StartNext() {
    if (busy_ || queue_.empty()) return;
    busy_ = true;
    Step begin = std::move(queue_.front());
    queue_.pop_front();
    begin();
}

void PollCycle::Finished() {
    busy_ = false;
    StartNext();
}

void PollCycle::Run(std::function<void(Transactor&)> job, std::function<void()> done) {
    RunOnLink([job = std::move(job)](LinkAccess& access) { job(access.transactor); },
              [this, done = std::move(done)](std::exception_ptr error) {
                  if (error) {
                      emit failed(error);
                  } else if (done) {
                      done();
                  }
              });
}

void PollCycle::RunOnLink(std::function<void(LinkAccess&)> job, Ended ended) {
    ++jobsWaiting_;
    Enqueue([this, job = std::move(job), ended = std::move(ended)] {
        --jobsWaiting_;
        auto error = std::make_shared<std::exception_ptr>();
        const std::optional<uint32_t> owed = TakeOwedRestore();
        const std::optional<UnitKey> testUnit = outputTest_.Unit;
        auto restored = std::make_shared<bool>(false);
        worker_->Post(
            [this, job, error, owed, testUnit, restored] {
                OpenForJob();
                if (owed) *restored = SendRestore(*owed, testUnit);
                LinkAccess access{port_, link_, *transactor_};
                try {
                    job(access);
                } catch (...) {
                    *error = std::current_exception();
                }
            },
            [this, ended, error, owed, restored] {
                if (owed) RestoreAnswered(*restored);
                // The link is free before `ended` runs: a question it asks
                // (a file to save to, an error box) does not hold up the poll
                // ticks and jobs that come while it is open.
                busy_ = false;
                if (ended) ended(*error);
                StartNext();
            });
    });
}

// --- the tick ------------------------------------------------------------------

void PollCycle::Tick() {
    timer_.stop();
    timer_.setInterval(pollInterval_);
    if (tickQueued_) return;  // the tick on its way restarts the timer
    tickQueued_ = true;
    Enqueue([this] { StartTick(); });
}

void PollCycle::StartPolling() {
    if (!timer_.isActive() && !tickQueued_) timer_.start();
}

void PollCycle::ResumePollingFromStart() {
    StartFromIdentity();
    StartPolling();
}

// A read goes to the link in one trip with the look for the port. The output
// command waits for the look's answer: its word, taken for a port that is not
// there, would be lost.
void PollCycle::StartTick() {
    const PollPhase startPhase = phase_;
    const bool readNow = startPhase != PollPhase::OutputCommand;
    const PollAction read = readNow ? NextRequest(startPhase, ExtendedLive()) : PollAction{};
    auto onLink = std::make_shared<TickOnLink>();
    const std::optional<uint32_t> owed = TakeOwedRestore();
    const std::optional<UnitKey> testUnit = outputTest_.Unit;
    worker_->Post(
        [this, read, onLink, owed, testUnit] {
            if (!FollowPort(*onLink)) return;
            if (owed) onLink->restoreConfirmed = SendRestore(*owed, testUnit);
            if (!read.send) return;
            // Whatever the phase wanted, a port opened again is asked who is on it first.
            const PollAction request = onLink->opened ? NextRequest(PollPhase::Info, false) : read;
            pollOnLink_ = true;
            try {
                onLink->result = transactor_->TransactKept(request.functionCode, request.start,
                                                           request.count, 0);
            } catch (...) {
                onLink->transactionError = std::current_exception();
            }
            pollOnLink_ = false;
        },
        [this, startPhase, readNow, onLink, owed] {
            if (!onLink->adapterBackAs.empty()) emit adapterBack(onLink->adapterBackAs);
            if (onLink->result) TakeResult(*onLink->result);
            if (owed) RestoreAnswered(onLink->restoreConfirmed);
            if (!PortChecked(*onLink)) return;
            if (readNow) {
                PhaseDone(onLink->opened ? PollPhase::Info : startPhase,
                          onLink->transactionError);
            } else {
                RunPhase();
            }
        });
}

// Where the worker runs: follows the port. Asks whether it exists only while
// the link is not marked good, closes it when it has gone and opens it when it
// is there. True when the port is open for a transaction.
bool PollCycle::FollowPort(TickOnLink& onLink) {
    try {
        // A job may have made the link usable before any tick looked for the
        // port: a port not yet seen is looked for, whatever the link says.
        if (!link_.CommsOk() || !workerPortPresent_)
            workerPortPresent_ = portExists_(port_.Port());
        if (!workerPortPresent_ && !FollowAdapter(onLink)) {
            port_.Close();
            link_.MarkDown();
            return false;
        }
        onLink.present = true;
        if (!port_.Connected()) {
            port_.Open();
            onLink.opened = true;
            if (adapterTrail_) adapterTrail_->Opened(port_.Port());
            PortReopened();
        }
        link_.MarkUsable();
        return true;
    } catch (...) {
        onLink.portError = std::current_exception();
        return false;
    }
}

// Where the worker runs: the port's name has gone; the same adapter, back
// under another name, takes its place.
bool PollCycle::FollowAdapter(TickOnLink& onLink) {
    if (!adapterTrail_) return false;
    const std::optional<std::string> backAs = adapterTrail_->BackAs(port_.Port());
    if (!backAs) return false;
    port_.Close();
    port_.SetPort(*backAs);
    workerPortPresent_ = true;
    onLink.adapterBackAs = *backAs;
    return true;
}

void PollCycle::OpenForJob() {
    if (port_.Connected()) return;
    try {
        if (!portExists_(port_.Port())) return;
        port_.Open();
    } catch (const PortError&) {
        return;  // the job's requests say they were not sent, the port being closed
    }
    PortReopened();
}

// Every open may be of another unit: the cable moved while the port was
// closed, or the port's name now leads to another device.
void PollCycle::PortReopened() {
    worker_->ToWindow([this] {
        decoder_.UnitInDoubt(clock_.TickCount());
        StartFromIdentity();
    });
}

// A port that is missing or cannot be opened ends the tick; the timer keeps
// looking for the port, so polling comes back by itself when it returns, and
// then reads the identity first: the cable may have moved to another unit.
// True when the tick goes on.
bool PollCycle::PortChecked(const TickOnLink& onLink) {
    const bool usable = onLink.present && !onLink.portError;
    decoder_.PortChecked(usable, clock_.TickCount());
    if (!usable) StartFromIdentity();
    emit portChecked(onLink.present);
    if (usable) return true;
    EndTick(onLink.portError);
    return false;
}

void PollCycle::RunPhase() {
    const PollPhase startPhase = phase_;
    PollAction request = NextRequest(startPhase, ExtendedLive());
    // The output command reached by the configuration tab's reads, with no
    // test running and no restore due, writes nothing: least of all an old drive.
    const bool output = startPhase == PollPhase::OutputCommand;
    if (output && (!outputTest_.OutputWordDue(inputs_.outputTestWanted()) || RestoreWaits()))
        request.send = false;
    if (!request.send) {
        PhaseDone(startPhase, nullptr);
        return;
    }
    // A test ticked before any unit was confirmed is for the first one that is.
    if (output && !outputTest_.Unit && decoder_.SerialConfirmed())
        outputTest_.Unit = NamedUnit(decoder_.State().identity);
    const bool restoring = output && outputTest_.RestoreIsNext();
    const uint32_t value = output ? outputTest_.TakeOutputWord() : 0;
    const std::optional<UnitKey> testUnit = outputTest_.Unit;
    auto error = std::make_shared<std::exception_ptr>();
    auto result = std::make_shared<std::optional<TransactionResult>>();
    auto check = std::make_shared<UnitCheck>();
    worker_->Post(
        [this, request, output, value, testUnit, error, result, check] {
            try {
                // The output word goes only to the unit the test is for, asked
                // right before: a swapped cable answers as readily.
                if (output) {
                    *check = CheckTestUnit(testUnit);
                    if (!check->ThatUnit()) return;
                }
                pollOnLink_ = true;
                *result = transactor_->TransactKept(request.functionCode, request.start,
                                                    request.count, value);
            } catch (...) {
                *error = std::current_exception();
            }
            pollOnLink_ = false;
        },
        [this, startPhase, output, error, result, check, restoring, value] {
            if (*result) TakeResult(**result);
            if (output) OutputWordEnded(restoring, value, *check, *result);
            PhaseDone(startPhase, *error);
        });
}

void PollCycle::OutputWordEnded(bool restoring, uint32_t word, const UnitCheck& check,
                                const std::optional<TransactionResult>& written) {
    if (check.ThatUnit()) {
        if (restoring) {
            RestoreAnswered(written && written->Good());
        } else if (written && written->sent) {
            outputTest_.PatternWritten(static_cast<uint16_t>(word));
        }
        return;
    }
    const bool wasOwed = outputTest_.RestoreOwed;
    outputTest_.WordNotWritten(restoring);
    StartFromIdentity();
    if (!restoring) emit outputTestHalted(check);
    if (wasOwed != outputTest_.RestoreOwed) emit restoreOwedChanged(outputTest_.RestoreOwed);
}

// The phase the transaction left, the pattern of a read tick (skipped after an
// error of the port) and the wrap; after an error of the port, the identity. "Cycle Outputs" is
// asked only now: a click made while the transaction ran counts for this tick.
void PollCycle::PhaseDone(PollPhase startPhase, std::exception_ptr error) {
    const bool ticked = inputs_.outputTestWanted();
    if (!error && startPhase == PollPhase::Live) outputTest_.UpdatePattern(ticked);
    phase_ = WrapPhase(phase_, outputTest_.WritePhaseKept(ticked) && !RestoreWaits());
    if (error) {
        // The port failed under the transaction: whatever is on it when it
        // comes back is confirmed first.
        decoder_.PortChecked(false, clock_.TickCount());
        StartFromIdentity();
    }
    if (!error) tickErrorShown_ = false;
    EndTick(error);
}

void PollCycle::EndTick(std::exception_ptr error) {
    tickQueued_ = false;
    if (!inputs_.pollingPaused()) timer_.start();
    Finished();
    if (error) ReportTickError(error);
}

// However long the port stays away, its error is shown once, until a tick
// gets through again. Ticks go on while the box is open (it waits in an event
// loop of its own); one that fails then adds no box on top of it.
void PollCycle::ReportTickError(std::exception_ptr error) {
    if (tickErrorShown_ || tickErrorOpen_) return;
    tickErrorShown_ = true;
    tickErrorOpen_ = true;
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{tickErrorOpen_};
    emit failed(error);
}

// --- the output test -----------------------------------------------------------

bool PollCycle::OutputTestRunning() const {
    return inputs_.outputTestWanted() || outputTest_.CycleRestorePending;
}

void PollCycle::EndOutputTest(std::function<void()> done) {
    Enqueue([this, done = std::move(done)] {
        outputTest_.CyclePattern = 0;
        const uint32_t restore = outputTest_.TakeOutputWord();
        const std::optional<UnitKey> testUnit = outputTest_.Unit;
        auto restored = std::make_shared<bool>(false);
        worker_->Post([this, restore, testUnit,
                       restored] { *restored = SendRestore(restore, testUnit); },
                      [this, done, restored] {
                          RestoreAnswered(*restored);
                          if (done) done();
                          Finished();
                      });
    });
}

bool PollCycle::RestoreWaits() const {
    const UnitIdentity& onLine = decoder_.State().identity;
    return outputTest_.RestoreOwed && onLine.confirmed && NamedUnit(onLine) != outputTest_.Unit;
}

std::optional<uint32_t> PollCycle::TakeOwedRestore() {
    if (!outputTest_.RestoreOwed || inputs_.outputTestWanted() || RestoreWaits())
        return std::nullopt;
    outputTest_.CyclePattern = 0;
    return outputTest_.TakeOutputWord();
}

UnitCheck PollCycle::CheckTestUnit(const std::optional<UnitKey>& unit) {
    if (!unit) return {};
    return CheckUnitOnLine(*transactor_, *unit);
}

bool PollCycle::SendRestore(uint32_t word, const std::optional<UnitKey>& unit) {
    try {
        for (uint16_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
            if (!CheckTestUnit(unit).ThatUnit()) return false;
            const TransactionResult written =
                transactor_->Transact(kFnWriteMultiple, reg::kOutputCommand, 1, word);
            if (written.outcome != LinkOutcome::NoReply) return written.Good();
        }
        return false;
    } catch (...) {
        // A port that failed now is found by the next tick; the restore
        // stays owed until then.
        return false;
    }
}

void PollCycle::RestoreAnswered(bool confirmed) {
    const bool wasOwed = outputTest_.RestoreOwed;
    outputTest_.RestoreAnswered(confirmed, inputs_.outputTestWanted());
    if (wasOwed != outputTest_.RestoreOwed) emit restoreOwedChanged(!confirmed);
    if (confirmed) emit outputsRestored();
}

// --- results -------------------------------------------------------------------

// A good reply is decoded into the unit state and moves the phase on once the
// unit's identity is confirmed; no good reply starts again at the identity.
void PollCycle::TakeResult(const TransactionResult& result) {
    const uint32_t now = clock_.TickCount();
    if (result.Good()) {
        decoder_.DecodeBlock(result.reply, result.startRegister, result.functionCode, result.count,
                             now);
        // A reply that left the unit in doubt (another serial number or type)
        // sends the cycle back to the identity.
        phase_ = decoder_.SerialConfirmed() ? PhaseAfter(phase_) : PollPhase::Info;
    } else {
        decoder_.ReadFailed(result.outcome, now);
        phase_ = PollPhase::Info;
    }
    emit resultTaken(result);
}

bool PollCycle::ExtendedLive() const {
    return decoder_.State().ExtendedLive();
}
