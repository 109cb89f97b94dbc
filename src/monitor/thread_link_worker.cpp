#include "monitor/thread_link_worker.h"

#include <QMetaObject>

ThreadLinkWorker::ThreadLinkWorker(QObject* windowContext,
                                   const std::function<void(QThread*)>& adopt,
                                   std::function<void()> release)
    : windowContext_(windowContext), release_(std::move(release)), workerContext_(new QObject) {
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
    QMetaObject::invokeMethod(windowContext_, std::move(call), Qt::QueuedConnection);
}
