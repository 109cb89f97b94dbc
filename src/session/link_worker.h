// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Where the link's work runs: on a thread of its own that owns the port, so
// the window's thread never waits on the port; or, for tests and tools with no
// window, at once on the caller's thread.
class LinkWorker {
public:
    virtual ~LinkWorker() = default;
    // Runs `work` where the link lives, then `back` on the window's thread.
    virtual void Post(std::function<void()> work, std::function<void()> back) = 0;
    // From inside `work`: runs `call` on the window's thread, in order with
    // every other call and before the work's `back`.
    virtual void ToWindow(std::function<void()> call) = 0;
    // Waits for the work under way (which may still call ToWindow) and ends
    // the worker: nothing posted afterwards runs. The destructor does it too.
    virtual void Finish() {}
};

// Runs the work and everything it hands back at once, on the caller's thread.
class InlineLinkWorker final : public LinkWorker {
public:
    void Post(std::function<void()> work, std::function<void()> back) override {
        work();
        back();
    }
    void ToWindow(std::function<void()> call) override { call(); }
};
