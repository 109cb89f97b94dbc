// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/window_fixture.h"

#include <stdexcept>

#include "support/request_text.h"
#include "support/without_adapters.h"

// Builds the main window on a fake clock, recording dialogs and, when asked, a simulated unit,
// then steps its polling by hand. Both public ways of making a window end in CreateWindow, which
// passes on the environment made here; its presence check captures this fixture, so the fixture
// must outlive the window. makeWorker and wrapPort are read while the window is made, so a test
// sets them before that.
LinkEnvironment WindowFixture::Environment() {
    LinkEnvironment environment{clock, [this](const std::string& name) {
                                    presenceAsked.push_back(name);
                                    return portPresent;
                                }};
    if (makeWorker) environment.makeWorker = makeWorker;
    return WithoutAdapters(environment);
}

TFmain& WindowFixture::Create(std::unique_ptr<SerialPort> port, const StartupSettings& settings) {
    // No simulated unit stands behind a port the test gives, so TakeRequests throws after this.
    simPort_ = nullptr;
    return CreateWindow(std::move(port), settings);
}

TFmain& WindowFixture::CreateWindow(std::unique_ptr<SerialPort> port,
                                    const StartupSettings& settings) {
    window_.reset();
    window_ = std::make_unique<TFmain>(paths, settings, std::move(port), dialogs, Environment());
    return *window_;
}

TFmain& WindowFixture::CreateOnSimulatedUnit(StartupSettings settings, const UnitConfig& unit) {
    // The old window has to go before the unit and slave its port refers to are replaced.
    window_.reset();
    unit_ = std::make_unique<UnitModel>(unit);
    slave_ = std::make_unique<RtuSlave>(*unit_);
    auto port = std::make_unique<SimulatedPort>(*slave_, clock, kSimDevice);
    // Taken before ownership moves on; the pointer is good only while the port lives.
    simPort_ = port.get();
    settings.rtuPort = kSimDevice;
    if (wrapPort) return CreateWindow(wrapPort(std::move(port)), settings);
    return CreateWindow(std::move(port), settings);
}

void WindowFixture::Tick() {
    clock.Advance(window_->PollInterval());
    window_->TmodbusTimer();
}

void WindowFixture::Ticks(int count) {
    for (int i = 0; i < count; ++i) Tick();
}

std::vector<std::string> WindowFixture::TakeRequests() {
    if (simPort_ == nullptr) throw std::logic_error("no simulated unit");
    std::vector<std::string> described;
    for (const auto& request : simPort_->Requests())
        described.push_back(DescribeRequest(request.bytes));
    simPort_->ClearRequests();
    return described;
}
