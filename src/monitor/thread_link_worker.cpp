#include "monitor/thread_link_worker.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>

ThreadLinkWorker::ThreadLinkWorker(QObject* windowContext,
                                   const std::function<void(QThread*)>& adopt,
                                   std::function<void()> release)
    : release_(std::move(release)),
      workerContext_(new QObject),
      windowInbox_(new QObject(windowContext)) {
    thread_.setObjectName(QStringLiteral("link"));
    workerContext_->moveToThread(&thread_);
    // A call that waits in an event loop of its own must not hold up the calls
    // handed over with it: before that loop sleeps they get a delivery of their
    // own, which runs in it.
    QObject::connect(QAbstractEventDispatcher::instance(windowContext->thread()),
                     &QAbstractEventDispatcher::aboutToBlock, windowInbox_.data(), [this] {
                         if (deliveriesRunning_ > 0) PostDeliveryIfWaiting();
                     });
    if (adopt) adopt(&thread_);
    thread_.start();
}

ThreadLinkWorker::~ThreadLinkWorker() {
    Finish();
    delete windowInbox_.data();  // what is still to be delivered goes with it
}

void ThreadLinkWorker::Finish() {
    if (workerContext_ == nullptr) return;
    if (release_) {
        QMetaObject::invokeMethod(workerContext_, release_, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
    delete workerContext_;  // its thread has ended; what was still queued for it goes too
    workerContext_ = nullptr;
}

void ThreadLinkWorker::Post(std::function<void()> work, std::function<void()> back) {
    if (workerContext_ == nullptr) return;  // finished
    QMetaObject::invokeMethod(
        workerContext_,
        [this, work = std::move(work), back = std::move(back)] {
            work();
            ToWindow(back);
        },
        Qt::QueuedConnection);
}

void ThreadLinkWorker::ToWindow(std::function<void()> call) {
    {
        const std::lock_guard lock(handedOverMutex_);
        handedOver_.push_back(std::move(call));
    }
    PostDeliveryIfWaiting();
}

void ThreadLinkWorker::PostDeliveryIfWaiting() {
    QObject* inbox = windowInbox_.data();
    if (inbox == nullptr) return;  // the window has gone
    {
        const std::lock_guard lock(handedOverMutex_);
        if (deliveryPosted_ || handedOver_.empty()) return;
        deliveryPosted_ = true;
    }
    QMetaObject::invokeMethod(
        inbox, [this] { Deliver(); }, Qt::QueuedConnection);
}

// On the window's thread: runs what was handed over, oldest first, until none
// is left. What a call leaves waiting is delivered on its own when the call
// throws, or waits in an event loop of its own (an error box, a question):
// see the constructor.
void ThreadLinkWorker::Deliver() {
    {
        const std::lock_guard lock(handedOverMutex_);
        deliveryPosted_ = false;
    }
    ++deliveriesRunning_;
    const struct Ended {
        int& running;
        ~Ended() { --running; }
    } ended{deliveriesRunning_};
    while (std::function<void()> call = TakeHandedOver()) {
        try {
            call();
        } catch (...) {
            PostDeliveryIfWaiting();
            throw;
        }
    }
}

std::function<void()> ThreadLinkWorker::TakeHandedOver() {
    const std::lock_guard lock(handedOverMutex_);
    if (handedOver_.empty()) return {};
    std::function<void()> call = std::move(handedOver_.front());
    handedOver_.pop_front();
    return call;
}
