// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modbus/link.h"
#include "session/adapter_trail.h"
#include "session/link_jobs.h"
#include "session/link_worker.h"
#include "session/output_cycle.h"
#include "session/poll_phase.h"
#include "unit/unit_on_line.h"

class Clock;
class SerialPort;
class StatusDecoder;

// What the poll cycle asks of the session's models, each time it needs to know.
struct PollInputs {
    std::function<bool()> outputTestWanted;  // "Cycle Outputs" is ticked
    std::function<bool()> pollingPaused;     // the configuration tab is shown
};

// The port, the link and a transactor for one job that needs more than whole
// transactions (baud-rate detection, port setup). Used only inside the job.
struct LinkAccess {
    SerialPort& port;
    ModbusLink& link;
    Transactor& transactor;
};

// The poll cycle: the timer Tmodbus and its phase, the port presence and the
// output test's phase rules, and the one queue through which everything that
// needs the link reaches it. Poll ticks and jobs run one at a time in the
// order they were asked for, never nested; the link and the port live where
// the worker runs them, everything else here lives on the window's thread.
// Every transaction's result comes back to the window's thread, in order: a
// good reply is decoded there into the unit state and moves the phase on once
// the unit's identity is confirmed; no good reply starts again at the identity.
// So does a port that went and came back: the unit on it may be another.
class PollCycle final : public QObject, public LinkJobs {
    Q_OBJECT
public:
    static constexpr int InitialIntervalMs = 500;
    using MakeWorker = std::function<std::unique_ptr<LinkWorker>(QObject* windowContext)>;
    using PortExistsCheck = std::function<bool(const std::string&)>;
    using Ended = std::function<void(std::exception_ptr error)>;

    PollCycle(SerialPort& port, Clock& clock, StatusDecoder& decoder, OutputTest& outputTest,
              PortExistsCheck portExists, PollInputs inputs, const MakeWorker& makeWorker,
              QObject* parent = nullptr);
    ~PollCycle() override;

    QTimer& Timer() { return timer_; }
    // What the next tick does.
    PollPhase Phase() const { return phase_; }
    // The next tick reads the unit's identity, and the cycle goes on from there.
    void StartFromIdentity() { phase_ = PollPhase::Info; }
    void SetPollInterval(uint16_t ms) { pollInterval_ = ms; }
    // The link's wait for a reply's first byte; set before polling starts.
    void SetReplyTimeoutMs(int ms) { link_.SetReplyTimeoutMs(ms); }

    // The link tells `observer` of every frame and transaction's end, on the
    // link's own thread. Set before polling starts.
    void SetLinkObserver(LinkObserver* observer) { link_.SetObserver(observer); }
    // A port that goes is looked for under another name, in the ports
    // `listPorts` gives, as the adapter it was. Set before polling starts.
    void FollowAdapterIn(AdapterTrail::ListPorts listPorts) {
        adapterTrail_.emplace(std::move(listPorts));
    }
    // From the link's thread, as an observer: runs `call` on the window's
    // thread, in order with every transaction's result.
    void ToWindow(std::function<void()> call) { worker_->ToWindow(std::move(call)); }

    // The timer's timeout: one poll tick, queued behind whatever runs.
    void Tick();
    void StopPolling() { timer_.stop(); }
    // Polling starts again from the identity.
    void ResumePollingFromStart();
    // Starts the timer unless it runs or a tick is on its way.
    void StartPolling();

    // LinkJobs: a job that throws ends there; `done` is not run and the error
    // is told as `failed`.
    void Run(std::function<void(Transactor&)> job, std::function<void()> done) override;
    // A job with the port and link themselves; `ended` runs on the window's
    // thread with the job's error, if any.
    void RunOnLink(std::function<void(LinkAccess&)> job, Ended ended);

    // An output test runs or its restore is due.
    bool OutputTestRunning() const;
    // Ends the output test now: the restore goes out as one transaction
    // before anything asked for after it; then `done`. A restore the unit
    // does not confirm stays owed: it goes out again in front of the next
    // poll tick or job that finds the port open.
    void EndOutputTest(std::function<void()> done);
    bool RestoreOwed() const { return outputTest_.RestoreOwed; }

    // Every transaction's result, on the window's thread, in order.
    void TakeResult(const TransactionResult& result);

signals:
    // The link's work failed: a job's error, or a tick's, told once until a
    // tick gets through again.
    void failed(std::exception_ptr error);
    // After every look for the port, whether it is there.
    void portChecked(bool present);
    // Every transaction's result, once it has been decoded.
    void resultTaken(const TransactionResult& result);
    // The output test's restore became owed, or is no longer.
    void restoreOwedChanged(bool owed);
    // The unit confirmed the restore of the output test.
    void outputsRestored();
    // The output test stopped by itself: before its next pattern, the unit on
    // the line was not the test's (`check` says who was there).
    void outputTestHalted(const UnitCheck& check);
    // The port's name had gone and its adapter came back under `port`, which
    // the link now uses.
    void adapterBack(const std::string& port);

private:
    using Step = std::function<void()>;
    class JobTransactor;

    void Enqueue(Step begin);
    void StartNext();
    void Finished();

    // What the link found on one tick, for the window's thread.
    struct TickOnLink {
        bool present = false;
        bool opened = false;  // the port was opened again: the unit may be another
        std::string adapterBackAs;  // the port's adapter, found under this name
        bool restoreConfirmed = false;
        std::optional<TransactionResult> result;  // of the tick's read
        std::exception_ptr portError;
        std::exception_ptr transactionError;
    };

    bool ExtendedLive() const;

    // The owed restore's word, taken for sending in front of a tick or job;
    // none when nothing is owed or a test runs again.
    std::optional<uint32_t> TakeOwedRestore();
    // While another unit is confirmed on the line, the restore owed to the
    // test's unit waits, and the poll keeps to the live block: it is tried
    // again once the unit on the line is in doubt.
    bool RestoreWaits() const;
    // Where the worker runs: sends it to `unit` once the unit on the line is
    // that one, asked again before each attempt; true when the unit
    // confirmed it.
    bool SendRestore(uint32_t word, const std::optional<UnitKey>& unit);
    void RestoreAnswered(bool confirmed);
    // The output word of the phase, written only to the test's unit.
    void OutputWordEnded(bool restoring, uint32_t word, const UnitCheck& check,
                         const std::optional<TransactionResult>& written);
    // Where the worker runs: asks who is on the line; no unit to expect gets
    // no answer worth having.
    UnitCheck CheckTestUnit(const std::optional<UnitKey>& unit);
    // A port the link opened again may have another unit behind it: told to
    // the window's thread ahead of any reply read through it.
    void PortReopened();

    void StartTick();
    bool FollowPort(TickOnLink& onLink);
    bool FollowAdapter(TickOnLink& onLink);
    // Where the worker runs, for a job: opens the port when it has been
    // closed and is there again.
    void OpenForJob();
    bool PortChecked(const TickOnLink& onLink);
    void RunPhase();
    void PhaseDone(PollPhase startPhase, std::exception_ptr error);
    void EndTick(std::exception_ptr error);
    void ReportTickError(std::exception_ptr error);

    SerialPort& port_;
    StatusDecoder& decoder_;
    OutputTest& outputTest_;
    Clock& clock_;  // the time of each result, read on the window's thread
    PortExistsCheck portExists_;
    PollInputs inputs_;
    QTimer timer_;
    PollPhase phase_ = PollPhase::Info;
    uint16_t pollInterval_ = 75;
    bool tickQueued_ = false;      // a tick waits in the queue or runs
    bool tickErrorShown_ = false;  // since the last tick that went through
    bool tickErrorOpen_ = false;   // a tick's error box is on screen now
    std::deque<Step> queue_;
    bool busy_ = false;
    // Jobs queued and not yet begun: a poll's transaction that gets no reply
    // gives way to them after its first attempt.
    std::atomic<int> jobsWaiting_{0};

    // Used only where the worker runs.
    ModbusLink link_;
    bool pollOnLink_ = false;  // the running transaction is a poll tick's
    bool writeOnLink_ = false;  // the running transaction is a write
    bool workerPortPresent_ = false;
    std::optional<AdapterTrail> adapterTrail_;
    std::unique_ptr<JobTransactor> transactor_;

    // Last: its thread ends before anything it works on goes.
    std::unique_ptr<LinkWorker> worker_;
};
