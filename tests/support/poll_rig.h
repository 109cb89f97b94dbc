// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "monitor/link_worker.h"
#include "monitor/output_test.h"
#include "monitor/poll_cycle.h"
#include "monitor/status_decoder.h"
#include "support/fake_status_view.h"

// The link inside the poll cycle, reached the way every job reaches it: one
// call at a time through the cycle's queue, each result decoded and the
// phase moved as for any transaction. For tests that set the link's state or
// send one request themselves.
class CycleLink {
public:
    explicit CycleLink(PollCycle& cycle) : cycle_(cycle) {}

    void MarkUsable() {
        OnLink([](LinkAccess& access) { access.link.MarkUsable(); });
    }
    void MarkDown() {
        OnLink([](LinkAccess& access) { access.link.MarkDown(); });
    }
    bool CommsOk() {
        bool ok = false;
        OnLink([&ok](LinkAccess& access) { ok = access.link.CommsOk(); });
        return ok;
    }
    void ModbusTransact(uint8_t functionCode, uint16_t start, uint16_t count, uint32_t value) {
        OnLink([=](LinkAccess& access) {
            access.transactor.Transact(functionCode, start, count, value);
        });
    }

private:
    // Runs `job` at once; the cycle's worker runs in line, so a job that did
    // not run here waits behind another one, which a test never means.
    void OnLink(const std::function<void(LinkAccess&)>& job) {
        bool ran = false;
        std::exception_ptr error;
        cycle_.RunOnLink(job, [&](std::exception_ptr e) {
            ran = true;
            error = e;
        });
        if (!ran) throw std::logic_error("the link is busy with another job");
        if (error) std::rethrow_exception(error);
    }

    PollCycle& cycle_;
};

// The window's polling pieces wired as the program wires them, without the
// window: the poll cycle over the given port and clock with its work run in
// line, the status decoding into a recording status view, and the output
// test. What the window would answer the cycle (the "Cycle Outputs" box, the
// active page, the port's presence) is held here for the test to set.
class PollRig {
public:
    PollRig(SerialPort& port, Clock& clock)
        : cycle(
              port, clock, decoder, outputTest,
              [this](const std::string& name) {
                  portsAsked.push_back(name);
                  return portPresent;
              },
              PollInputs{[this] { return cycleTicked; }, [this] { return infoPageShown; }},
              [](QObject*) { return std::make_unique<InlineLinkWorker>(); }) {}

    // The operator clicks "Cycle Outputs".
    void ClickCycle() {
        cycleTicked = !cycleTicked;
        outputTest.CBcycleClick();
    }
    // The operator clicks the button that opens every output.
    void ClickOpenOutputs() {
        outputTest.BclroutputsClick(static_cast<uint16_t>(
            decoder.State().settings[SettingId::OutputInversion].value.value_or(0)));
    }

    bool cycleTicked = false;
    bool infoPageShown = true;
    bool portPresent = true;
    std::vector<std::string> portsAsked;

    FakeStatusView view;
    OutputTest outputTest;
    StatusDecoder decoder{view, outputTest};
    PollCycle cycle;
    CycleLink link{cycle};
};
