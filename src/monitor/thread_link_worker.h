#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <deque>
#include <functional>
#include <mutex>

#include "monitor/link_worker.h"

// The link's own thread. Work runs there one piece after another; what it
// hands back runs on the thread of `windowContext`, in the order it was handed
// over, and is dropped if that object has gone.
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
    void Deliver();
    std::function<void()> TakeHandedOver();
    void PostDeliveryIfWaiting();

    std::function<void()> release_;
    QThread thread_;
    QObject* workerContext_;  // lives on thread_
    // Lives on the window's thread, a child of the window's context: what
    // the link hands over is delivered through it.
    QPointer<QObject> windowInbox_;

    // What the link has handed over and the window has not yet run. One
    // delivery runs all that has gathered, so a transaction's result, its
    // report and the end of its work wake the window once, not once each.
    std::mutex handedOverMutex_;
    std::deque<std::function<void()>> handedOver_;
    bool deliveryPosted_ = false;  // and not yet begun
    int deliveriesRunning_ = 0;    // window's thread only; more than one when nested
};
