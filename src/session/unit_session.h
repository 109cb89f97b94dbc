// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modbus/link.h"
#include "modbus/serial_port.h"
#include "modbus/transaction.h"
#include "platform/clock.h"
#include "platform/port_exists.h"
#include "modbus/adapter_advice.h"
#include "session/line_record.h"
#include "session/link_status.h"
#include "session/output_cycle.h"
#include "session/poll_cycle.h"
#include "session/port_watch.h"
#include "session/stale_watch.h"
#include "session/status_decoder.h"
#include "session/time_of_day.h"

// What the link runs on besides its port: the time base of its waits, how the
// poll tick learns whether the port still exists and where its adapter went,
// and where the link's work
// runs (the tool gives it a thread of its own; tests run it in line, on a
// fake clock).
struct LinkEnvironment {
    Clock& clock;
    std::function<bool(const std::string&)> portExists = PortExists;
    // The ports there are, where the adapter of a port that went is looked for.
    AdapterTrail::ListPorts listPorts = [] { return PresentPorts(); };
    // Why a port that has just appeared may lose replies; empty when no
    // program probes it.
    std::function<std::string(const std::string& port)> lineProbed = LineProbedText;
    // The ports there are instead of one that has gone, in words.
    std::function<std::string()> portsInstead = PortsInsteadText;
    PollCycle::MakeWorker makeWorker = [](QObject*) {
        return std::make_unique<InlineLinkWorker>();
    };
};

// One session with the unit on the line: the port, the poll cycle through
// which every transaction reaches the unit, the unit state it decodes into,
// the output test, what the link is doing and how it fares, and whether the
// values shown have grown old. The window and the features connect to its
// signals and ask it for transactions; none of them keeps a copy of what it
// holds. Lives on the window's thread; the link's work runs where the
// environment's worker puts it.
class UnitSession final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        std::string port;
        int baudRate = 57600;
        uint16_t pollIntervalMs = 75;
        char16_t tempUnit = u'F';
        int replyTimeoutMs = ModbusLink::DefaultReplyTimeoutMs;
    };

    // The port is named and set before the link's worker takes it over. The
    // environment's clock and the view must outlive the session.
    UnitSession(std::unique_ptr<SerialPort> port, StatusView& view, const Settings& settings,
                LinkEnvironment environment, QObject* parent = nullptr);
    ~UnitSession() override;

    // The port; while the link works on it, only from inside a job.
    SerialPort& Port() { return *port_; }
    PollCycle& Cycle() { return *pollCycle_; }
    StatusDecoder& Decoder() { return decoder_; }
    const UnitState& Unit() const { return decoder_.State(); }
    OutputTest& Outputs() { return outputTest_; }
    const LinkStatus& Link() const { return linkStatus_; }
    Clock& LinkClock() { return clock_; }
    uint16_t PollIntervalMs() const { return pollIntervalMs_; }
    char16_t TempUnit() const { return decoder_.TempUnit; }

    // The port and rate the link is set to, as Setup or AutoBaud left them:
    // the unit on it may be another, and is confirmed before it is shown.
    void PortSetUp(const std::string& port, int baudRate);

    // The link observer sees every frame; set before polling starts. It must
    // outlive the session.
    void SetLinkObserver(LinkObserver* observer) { pollCycle_->SetLinkObserver(observer); }
    // Polling begins with the identity.
    void Start();
    // Polling pauses while the configuration tab is shown: no tick starts the
    // poll timer again, and the status says so.
    void SetPollingPaused(bool paused);
    bool PollingPaused() const { return pollingPaused_; }
    // The configuration tab stops the poll timer when it opens, and after its
    // Apply polling goes on from the identity.
    void StopPolling() { pollCycle_->StopPolling(); }
    void ResumePollingFromIdentity() { pollCycle_->ResumePollingFromStart(); }

    // "Cycle Outputs": while wanted, the test walks a drive bit through the
    // outputs of the unit the panels name; unwanted, its restore goes out with
    // the next tick. A test wanted again while its restore is owed goes on
    // for the unit it is owed to.
    void SetOutputTestWanted(bool wanted);
    bool OutputTestWanted() const { return outputTestWanted_; }
    // A test runs or its restore is due.
    bool OutputTestRunning() const { return pollCycle_->OutputTestRunning(); }
    // Ends the test now: the restore goes out before anything asked for after
    // it; then `done`.
    void EndOutputTest(std::function<void()> done);
    // "Open Outputs": the restore becomes the word that opens every contact.
    void OpenOutputs();
    // The unit whose outputs were left as the test drove them, while their
    // restore is owed.
    std::optional<UnitKey> RestoreOwedTo() const;
    // The operator gives up the restore owed: nothing more is written for it.
    void ForgetOwedRestore();

    // AutoBaud is about to try this rate (0: it has begun); it has ended,
    // with the rate it found.
    void AutoBaudTrying(int baudRate);
    void AutoBaudEnded(std::optional<int> found);
    // The port failed under AutoBaud: polling is what the link does again.
    void AutoBaudFailed();
    void ResetCounters();
    // A job found the port failed and says so in its own words (Apply's
    // message): the status line shows the port closed, with `why` in its
    // tooltip, until a transaction reaches the port again, and the recorders
    // mark the port lost, as after a poll's failure. `cause`: why the port
    // would not open, where the system told.
    void PortFailed(const std::string& why, PortFailure cause = PortFailure::Other);

    // The live values have not been read for three poll periods.
    bool LiveValuesStale() const;
    // Never a unit's identity in black while the unit on the line may be another.
    bool IdentityStale() const;
    // One poll period at the port's rate and the live read's length.
    uint32_t PollPeriodMs() const;

signals:
    // The unit state changed; every view draws from `unit`.
    void unitChanged(const UnitChange& change, const UnitState& unit);
    // Every transaction's result, once the state and the link's status have
    // taken it.
    void transactionEnded(const TransactionResult& result);
    // What the value log and the trend record.
    void recorded(const LineRecord& record);
    // The port went (absent, or failed under a transaction), and a
    // transaction reached it again: each told once.
    void portLost();
    void portBack();
    // The port's name had gone and its adapter came back under `port`: the
    // link uses that name from now on; the settings keep the one chosen.
    void adapterBack(const std::string& port);
    // Replies were lost on a port another program probes: `advice` names it
    // and the fix. Told once for each piece of advice.
    void lineProbed(const std::string& advice);
    // The link's work failed (`portFailure`: the port itself); shown to the
    // operator once.
    void failed(std::exception_ptr error, bool portFailure);
    // What the status line says has moved on: at once when `stateChanged`,
    // otherwise when its counters are due.
    void linkChanged(bool stateChanged);
    // The restore of the output test became owed, or is no longer.
    void restoreOwed(bool owed);
    // The output test stopped by itself, and why, in words: the unit on the
    // line was not the test's.
    void outputTestStopped(const std::string& why);
    // The unit confirmed the restore that ends an output test.
    void outputsRestored();
    // Transactions have stopped coming for a while: values may have aged.
    void quiet();

private:
    void BuildPollCycle(const LinkEnvironment& environment);
    void TakeResult(const TransactionResult& result);
    void TakeUnitChange(const UnitChange& change, const UnitState& unit);
    void TakePortChecked(bool present);
    void TakeAdapterBack(const std::string& port);
    void LookForProbing();
    void TakeError(std::exception_ptr error);
    void TakeOutputTestHalt(const UnitCheck& check);
    void TellPortChange(PortWatch::Change change, uint32_t atMs);
    void NoteActivity();
    void RestartQuietTimer();
    void Quiet();

    std::unique_ptr<SerialPort> port_;
    Clock& clock_;
    uint16_t pollIntervalMs_;
    std::string portName_;
    int baudRate_;
    bool pollingPaused_ = false;
    bool outputTestWanted_ = false;

    OutputTest outputTest_;
    StatusDecoder decoder_;
    LinkStatus linkStatus_;
    PortWatch portWatch_;
    TimeOfDay timeOfDay_;  // when each transaction ended, for the status line
    StaleWatch staleWatch_;
    // Fires when transactions stop coming; each transaction's end starts it
    // again, so while they come it stays quiet.
    QTimer quietTimer_;
    static constexpr int kQuietCheckAfterMs = 250;
    // The system is asked again about a gone or silent port this often.
    static constexpr uint32_t kLookAgainAfterMs = 2000;
    uint32_t portsLookedUpAt_ = 0;
    std::optional<uint32_t> probingLookedAt_;
    std::function<std::string(const std::string&)> lineProbed_;
    std::function<std::string()> portsInstead_;
    std::unique_ptr<PollCycle> pollCycle_;
};
