// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "modbus/baud_rate.h"
#include "modbus/frames.h"
#include "session/unit_session.h"
#include "support/fake_status_view.h"
#include "support/forwarding_port.h"
#include "support/without_adapters.h"
#include "unit/register_map.h"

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

// The real session, without a window, over a port the test owns (at its name
// and rate) and the test's clock, its work run in line and its status
// decoding drawn into a recording view. The port's presence is the test's to
// set; the operator's clicks on the information tab are the session's own
// calls.
class PollRig {
public:
    PollRig(SerialPort& port, Clock& clock)
        : session(std::make_unique<ForwardingPort>(port), view,
                  UnitSession::Settings{port.Port(), RateOf(port), 75, u'F'},
                  WithoutAdapters(LinkEnvironment{clock, [this](const std::string& name) {
                                      portsAsked.push_back(name);
                                      return portPresent;
                                  }})) {}

    // The operator clicks "Cycle Outputs".
    void ClickCycle() { session.SetOutputTestWanted(!session.OutputTestWanted()); }
    // The operator clicks the button that opens every output.
    void ClickOpenOutputs() { session.OpenOutputs(); }
    // The poll has read the identity of the unit on the port alike twice: it
    // is confirmed.
    void ConfirmUnit() {
        for (int read = 0; read < 2; ++read)
            link.ModbusTransact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount, 0);
    }

    bool portPresent = true;
    std::vector<std::string> portsAsked;

private:
    static int RateOf(const SerialPort& port) {
        return static_cast<int>(BaudRateValue(port.GetBaudRate()));
    }

public:

    FakeStatusView view;
    UnitSession session;
    PollCycle& cycle = session.Cycle();
    StatusDecoder& decoder = session.Decoder();
    OutputTest& outputTest = session.Outputs();
    CycleLink link{cycle};
};
