// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "session/link_worker.h"

// The link's own thread. Work runs there one piece after another; what it
// hands back is a queued call on `windowContext`: it runs on that object's
// thread, in the order it was handed over, each call in an event of its own
// (so it also runs inside a nested event loop, and a call that throws leaves
// the others to run), and is dropped if that object has gone.
class ThreadLinkWorker final : public LinkWorker {
public:
    // `adopt` runs at once, on the calling thread, to hand the new thread the
    // port; `release` runs last on the link's thread, before it ends.
    ThreadLinkWorker(QObject* windowContext, const std::function<void(QThread*)>& adopt,
                     std::function<void()> release);
    // Waits for the work under way, then runs `release` and ends the thread.
    ~ThreadLinkWorker() override;
    void Finish() override;
    ThreadLinkWorker(const ThreadLinkWorker&) = delete;
    ThreadLinkWorker& operator=(const ThreadLinkWorker&) = delete;

    void Post(std::function<void()> work, std::function<void()> back) override;
    void ToWindow(std::function<void()> call) override;

private:
    std::function<void()> release_;
    QThread thread_;
    QObject* workerContext_;           // lives on thread_
    QPointer<QObject> windowContext_;  // lives on the window's thread
    // Calls handed to the window's thread that have not begun yet.
    std::shared_ptr<std::atomic<int>> callsHandedOver_ = std::make_shared<std::atomic<int>>(0);
};
