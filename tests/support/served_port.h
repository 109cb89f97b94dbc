// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/forwarding_port.h"

// Passes every operation to the serial port it owns, and lets a unit that lives
// in the test's own thread answer whenever the link waits for input: `serve`
// runs at the start of each wait, after the request has gone out.
class ServedPort final : public ForwardingPort {
public:
    ServedPort(std::unique_ptr<SerialPort> inner, std::function<void()> serve)
        : ForwardingPort(*inner), owned_(std::move(inner)), serve_(std::move(serve)) {}

    // The unit gets its turn, then the port waits at most 1 ms, so the unit
    // is served again soon if its answer has not come yet.
    int WaitForInput(Clock& clock, uint32_t maxMs, int bytesToCome) override {
        if (serve_) serve_();
        return ForwardingPort::WaitForInput(clock, maxMs < 1 ? maxMs : 1, bytesToCome);
    }

private:
    std::unique_ptr<SerialPort> owned_;
    std::function<void()> serve_;
};
