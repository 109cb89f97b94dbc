// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/thread_link_worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>

ThreadLinkWorker::ThreadLinkWorker(QObject* windowContext,
                                   const std::function<void(QThread*)>& adopt,
                                   std::function<void()> release)
    : release_(std::move(release)), workerContext_(new QObject), windowContext_(windowContext) {
    thread_.setObjectName(QStringLiteral("link"));
    workerContext_->moveToThread(&thread_);
    if (adopt) adopt(&thread_);
    thread_.start();
}

ThreadLinkWorker::~ThreadLinkWorker() {
    Finish();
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
    QObject* window = windowContext_.data();
    if (window == nullptr) return;  // the window has gone
    ++*callsHandedOver_;
    QMetaObject::invokeMethod(
        window,
        [call = std::move(call), handedOver = callsHandedOver_] {
            // A call may wait in an event loop of its own (an error box). Under
            // the GLib event dispatcher such a loop takes the calls already
            // queued behind this one only once something new has been posted,
            // so then one is marked as posted before the call runs. A call
            // handed over later is posted anew and needs nothing.
            if (--*handedOver > 0) QCoreApplication::eventDispatcher()->wakeUp();
            call();
        },
        Qt::QueuedConnection);
}
