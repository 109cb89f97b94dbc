// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/unit_session.h"

#include <span>

#include "modbus/baud_rate.h"
#include "modbus/frames.h"
#include "platform/port_exists.h"
#include "platform/port_open_failure.h"
#include "unit/register_map.h"

UnitSession::UnitSession(std::unique_ptr<SerialPort> port, StatusView& view,
                         const Settings& settings, LinkEnvironment environment, QObject* parent)
    : QObject(parent),
      port_(std::move(port)),
      clock_(environment.clock),
      pollIntervalMs_(settings.pollIntervalMs),
      portName_(settings.port),
      baudRate_(settings.baudRate),
      decoder_(view, outputTest_, settings.tempUnit),
      lineProbed_(environment.lineProbed),
      portsInstead_(environment.portsInstead) {
    // The port is not opened here; the poll cycle opens it once it is present.
    port_->SetPort(settings.port);
    port_->SetBaudRate(BaudRateFromNumber(settings.baudRate));
    linkStatus_.SetPort(portName_, baudRate_);
    BuildPollCycle(environment);
    pollCycle_->SetReplyTimeoutMs(settings.replyTimeoutMs);
    connect(&quietTimer_, &QTimer::timeout, this, &UnitSession::Quiet);
}

// The poll cycle goes first: its thread ends before anything it works on goes.
UnitSession::~UnitSession() {
    pollCycle_.reset();
}

void UnitSession::BuildPollCycle(const LinkEnvironment& environment) {
    PollInputs inputs{[this] { return outputTestWanted_; }, [this] { return pollingPaused_; }};
    pollCycle_ = std::make_unique<PollCycle>(*port_, clock_, decoder_, outputTest_,
                                             environment.portExists, std::move(inputs),
                                             environment.makeWorker, this);
    pollCycle_->SetPollInterval(pollIntervalMs_);
    pollCycle_->FollowAdapterIn(environment.listPorts);
    PollCycle* cycle = pollCycle_.get();
    connect(cycle, &PollCycle::failed, this, &UnitSession::TakeError);
    connect(cycle, &PollCycle::portChecked, this, &UnitSession::TakePortChecked);
    connect(cycle, &PollCycle::adapterBack, this, &UnitSession::TakeAdapterBack);
    connect(cycle, &PollCycle::restoreOwedChanged, this, &UnitSession::restoreOwed);
    connect(cycle, &PollCycle::resultTaken, this, &UnitSession::TakeResult);
    connect(cycle, &PollCycle::outputTestHalted, this, &UnitSession::TakeOutputTestHalt);
    connect(cycle, &PollCycle::outputsRestored, this, &UnitSession::outputsRestored);
    decoder_.Listen([this](const UnitChange& change, const UnitState& unit) {
        TakeUnitChange(change, unit);
    });
}

void UnitSession::Start() {
    pollCycle_->Timer().start();
    RestartQuietTimer();
}

void UnitSession::PortSetUp(const std::string& port, int baudRate) {
    portName_ = port;
    baudRate_ = baudRate;
    linkStatus_.SetPort(port, baudRate);
    decoder_.UnitInDoubt(clock_.TickCount());
    pollCycle_->StartFromIdentity();
    emit linkChanged(true);
}

// --- what the link is doing ------------------------------------------------------

void UnitSession::SetPollingPaused(bool paused) {
    // The recorders' rows stop while polling is paused: they say why.
    if (paused && !pollingPaused_)
        emit recorded({LineRecord::Kind::PollingPaused, clock_.TickCount()});
    pollingPaused_ = paused;
    NoteActivity();
    emit linkChanged(true);
}


void UnitSession::SetOutputTestWanted(bool wanted) {
    outputTestWanted_ = wanted;
    // A test that drove a unit's outputs stays that unit's until its restore
    // is confirmed, owed or not yet sent: ticked again meanwhile, it goes on
    // there, and its restore goes nowhere else.
    const bool restoreDue = outputTest_.RestoreOwed || outputTest_.DriveChanged;
    if (wanted && !restoreDue) outputTest_.Unit = NamedUnit(Unit().identity);
    outputTest_.CBcycleClick();
    NoteActivity();
    emit linkChanged(true);
}

void UnitSession::EndOutputTest(std::function<void()> done) {
    outputTestWanted_ = false;
    pollCycle_->EndOutputTest(std::move(done));
}

// The open word is for the unit the panels name; before any unit has said
// who it is there is none to send it to.
void UnitSession::OpenOutputs() {
    if (!outputTestWanted_) outputTest_.Unit = NamedUnit(Unit().identity);
    if (!outputTest_.Unit) return;
    outputTest_.BclroutputsClick(
        static_cast<uint16_t>(Unit().settings[SettingId::OutputInversion].value.value_or(0)));
}

std::optional<UnitKey> UnitSession::RestoreOwedTo() const {
    return outputTest_.RestoreOwed ? outputTest_.Unit : std::nullopt;
}

void UnitSession::ForgetOwedRestore() {
    if (!outputTest_.RestoreOwed) return;
    outputTest_ = OutputTest{};
    NoteActivity();
    emit restoreOwed(false);
    emit linkChanged(true);
}

// Before its next pattern the unit on the line was not the test's: the test
// ends there, and what it owes waits for its own unit.
void UnitSession::TakeOutputTestHalt(const UnitCheck& check) {
    outputTestWanted_ = false;
    NoteActivity();
    emit linkChanged(true);
    emit outputTestStopped("Output test stopped: " + NotThatUnitText(check));
}

void UnitSession::AutoBaudTrying(int baudRate) {
    linkStatus_.AutoBaudTrying(baudRate);
    emit linkChanged(true);
}

void UnitSession::AutoBaudEnded(std::optional<int> found) {
    linkStatus_.SetDetectionResult(found);
    NoteActivity();
    emit linkChanged(true);
}

void UnitSession::AutoBaudFailed() {
    linkStatus_.SetActivity(LinkStatus::Activity::Polling);
    NoteActivity();
    emit linkChanged(true);
}

void UnitSession::ResetCounters() {
    linkStatus_.ResetCounters();
    emit linkChanged(true);
}

void UnitSession::NoteActivity() {
    // AutoBaud says itself when it has ended.
    using Activity = LinkStatus::Activity;
    if (linkStatus_.CurrentActivity() == Activity::AutoBaud) return;
    if (pollingPaused_) {
        linkStatus_.SetActivity(Activity::PollingPaused);
    } else {
        // A restore owed to a unit that does not answer is no test running:
        // the status line names it apart.
        const bool testing = OutputTestRunning() && !outputTest_.RestoreOwed;
        linkStatus_.SetActivity(testing ? Activity::OutputTest : Activity::Polling);
    }
}

// --- what comes back from the link -------------------------------------------------

// A transaction that leaves the link's state as it was moves on only the
// counters and the time of the last good reply: the status line draws those
// when they are due, not with every poll. A request that never went out
// (the port closed) is no request on the line: it moves neither.
void UnitSession::TakeResult(const TransactionResult& result) {
    const std::string stateBefore = linkStatus_.StateText();
    // A request that never went out says nothing of the line, nor that the
    // port is back.
    if (result.sent) {
        linkStatus_.TransactionEnded(result.outcome, result.exceptionCode, timeOfDay_.NowMs(),
                                     std::span(result.attempts.data(), result.attemptCount),
                                     result.endTickMs);
        if (result.outcome == LinkOutcome::NoReply || result.outcome == LinkOutcome::Damaged)
            LookForProbing();
    }
    NoteActivity();
    RestartQuietTimer();
    emit linkChanged(linkStatus_.StateText() != stateBefore);
    if (result.sent) TellPortChange(portWatch_.TransactionEnded(), clock_.TickCount());
    if (result.functionCode == kFnReadHolding) {
        if (!result.Good()) {
            emit recorded({LineRecord::Kind::Gap, clock_.TickCount(), result.outcome,
                           result.exceptionCode});
        } else if (result.startRegister == reg::kLiveBlock && Unit().identity.confirmed) {
            emit recorded({LineRecord::Kind::Sample, clock_.TickCount()});
        }
    }
    emit transactionEnded(result);
}

// A port that has just appeared may be probed by ModemManager: the lost
// replies are put down to it, with the fix, looked at every few seconds.
void UnitSession::LookForProbing() {
    const uint32_t now = clock_.TickCount();
    if (probingLookedAt_ && now - *probingLookedAt_ < kLookAgainAfterMs) return;
    probingLookedAt_ = now;
    const std::string probed = lineProbed_(portName_);
    if (probed.empty() || probed == linkStatus_.LineAdvice()) return;
    linkStatus_.SetLineAdvice(probed);
    emit lineProbed(probed);
}

void UnitSession::TakeUnitChange(const UnitChange& change, const UnitState& unit) {
    if (change.LiveValuesRead()) staleWatch_.LiveBlockRead(change.atMs);
    const std::string unitTextBefore = linkStatus_.UnitText();
    if (unit.identity.unitType) linkStatus_.SetUnitType(*unit.identity.unitType);
    if (linkStatus_.UnitText() != unitTextBefore) emit linkChanged(true);
    emit unitChanged(change, unit);
    if (change.kind == UnitChange::Kind::AnotherUnit)
        emit recorded({LineRecord::Kind::AnotherUnit, change.atMs});
}

void UnitSession::TakePortChecked(bool present) {
    TellPortChange(portWatch_.PortChecked(present), clock_.TickCount());
    if (present) return;
    // The ports there are instead are looked up as the port goes, and again
    // every few seconds while it stays gone: an adapter plugged in meanwhile,
    // or taken by another program, is told.
    const bool gone = linkStatus_.CurrentState() == LinkStatus::State::PortNotFound;
    const uint32_t now = clock_.TickCount();
    const bool lookAgain = !gone || now - portsLookedUpAt_ >= kLookAgainAfterMs;
    if (lookAgain) portsLookedUpAt_ = now;
    linkStatus_.PortNotFound(portName_,
                             lookAgain ? portsInstead_() : linkStatus_.PortsThereInstead(),
                             NotASerialDevice(PortDevicePath(portName_)));
    emit linkChanged(true);
}

void UnitSession::TakeAdapterBack(const std::string& port) {
    portName_ = port;
    linkStatus_.AdapterBackAs(port);
    emit adapterBack(port);
    emit linkChanged(true);
}

// Errors of the link's work are failures of the port; the status line says so
// before the error box does.
void UnitSession::TakeError(std::exception_ptr error) {
    bool portFailure = false;
    try {
        std::rethrow_exception(error);
    } catch (const PortError& e) {
        portFailure = true;
        PortFailed(e.what(), e.Cause());
    } catch (...) {
    }
    emit failed(error, portFailure);
}

void UnitSession::PortFailed(const std::string& why, PortFailure cause) {
    TellPortChange(portWatch_.PortFailed(), clock_.TickCount());
    linkStatus_.PortFailed(cause, why);
    emit linkChanged(true);
}

void UnitSession::TellPortChange(PortWatch::Change change, uint32_t atMs) {
    switch (change) {
        case PortWatch::Change::Lost:
            emit recorded({LineRecord::Kind::PortLost, atMs});
            emit portLost();
            break;
        case PortWatch::Change::Back:
            emit recorded({LineRecord::Kind::PortBack, atMs});
            emit portBack();
            break;
        case PortWatch::Change::None:
            break;
    }
}

// --- whether the values shown have aged ---------------------------------------------

uint32_t UnitSession::PollPeriodMs() const {
    const uint16_t liveCount = Unit().ExtendedLive() ? reg::kLiveCountExtended : reg::kLiveCount;
    return ::PollPeriodMs(pollIntervalMs_, baudRate_, liveCount);
}

bool UnitSession::LiveValuesStale() const {
    return staleWatch_.IsStale(clock_.TickCount(), PollPeriodMs());
}

bool UnitSession::IdentityStale() const {
    const UnitIdentity& identity = Unit().identity;
    return LiveValuesStale() || (identity.confirmedSerial && !identity.confirmed);
}

// A quarter second after the next transaction was due: so the timer does not
// fire between polls on a slow line, and a quiet line is seen soon.
void UnitSession::RestartQuietTimer() {
    const int quietAfter = static_cast<int>(PollPeriodMs()) + kQuietCheckAfterMs;
    if (quietTimer_.interval() != quietAfter) quietTimer_.setInterval(quietAfter);
    quietTimer_.start();
}

void UnitSession::Quiet() {
    RestartQuietTimer();
    // The error rate's minute moves on also when nothing is sent.
    emit linkChanged(true);
    emit quiet();
}
