// SPDX-License-Identifier: GPL-3.0-or-later
// What the link's thread hands back reaches the window's thread in the order
// it was handed over, and no call that waits in a loop of its own, or fails,
// holds up the calls that came with it.

#include "session/thread_link_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kWaitMs = 5000;

// A worker whose thread also holds an object of the test's, through which the
// window's thread can wait for the link's thread to have run all work posted
// so far, and so have handed over all it has to hand over: what is then
// delivered is delivered together.
struct ObservedWorker {
    explicit ObservedWorker(QObject* window)
        : worker(
              window, [this](QThread* thread) { linkSide->moveToThread(thread); }, nullptr) {}
    void WaitUntilHandedOver() {
        QMetaObject::invokeMethod(
            linkSide.get(), [] {}, Qt::BlockingQueuedConnection);
    }

    std::unique_ptr<QObject> linkSide = std::make_unique<QObject>();  // outlives the thread
    ThreadLinkWorker worker;
};

// Runs every call posted to this thread so far. After WaitUntilHandedOver,
// all that the link handed back has been posted: this runs it, or it has been
// dropped. No waiting, and nothing that comes later.
void DeliverWhatWasHandedOver() {
    QCoreApplication::sendPostedEvents();
}

class ThreadLinkWorkerTest : public ::testing::Test {
protected:
    void Record(const std::string& what) {
        onWindowThread_ = onWindowThread_ && QThread::currentThread() == window_.thread();
        seen_.push_back(what);
    }
    bool WaitForCalls(size_t count) {
        return QTest::qWaitFor([&] { return seen_.size() >= count; }, kWaitMs);
    }

    QObject window_;
    ObservedWorker observed_{&window_};
    ThreadLinkWorker& worker_ = observed_.worker;
    std::vector<std::string> seen_;
    bool onWindowThread_ = true;
};

TEST_F(ThreadLinkWorkerTest, WhatTheLinkHandsBackRunsOnTheWindowsThreadInOrder) {
    std::vector<std::string> expected;
    for (int work = 0; work < 20; ++work) {
        const std::string name = "work " + std::to_string(work);
        worker_.Post(
            [this, name] {
                for (int result = 0; result < 4; ++result)
                    worker_.ToWindow([this, name, result] {
                        Record(name + " result " + std::to_string(result));
                    });
            },
            [this, name] { Record(name + " back"); });
        for (int result = 0; result < 4; ++result)
            expected.push_back(name + " result " + std::to_string(result));
        expected.push_back(name + " back");
    }
    ASSERT_TRUE(WaitForCalls(expected.size()));
    EXPECT_EQ(seen_, expected);
    EXPECT_TRUE(onWindowThread_);
}

// An error box opened by a call waits in an event loop of its own; the calls
// handed over with it run in that loop, as they would with the box closed.
TEST_F(ThreadLinkWorkerTest, ACallWaitingInALoopOfItsOwnDoesNotHoldUpTheCallsWithIt) {
    bool answered = false;
    worker_.Post(
        [&] {
            worker_.ToWindow([&] {
                Record("box opens");
                QEventLoop box;
                QTimer::singleShot(kWaitMs, &box, &QEventLoop::quit);
                QTimer answer;
                answer.setInterval(1);
                QObject::connect(&answer, &QTimer::timeout, &box, [&] {
                    if (seen_.size() >= 3) box.quit();
                });
                answer.start();
                box.exec();
                answered = seen_.size() >= 3;
                Record("box closes");
            });
            worker_.ToWindow([this] { Record("result"); });
        },
        [this] { Record("back"); });
    observed_.WaitUntilHandedOver();
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_TRUE(answered) << "the calls after the box waited for it to close";
    EXPECT_EQ(seen_, (std::vector<std::string>{"box opens", "result", "back", "box closes"}));
}

TEST_F(ThreadLinkWorkerTest, ACallThatFailsLeavesTheCallsAfterItToRun) {
    worker_.Post(
        [this] {
            worker_.ToWindow([this] {
                Record("fails");
                throw std::runtime_error("a value log that cannot be written");
            });
            worker_.ToWindow([this] { Record("result"); });
        },
        [this] { Record("back"); });
    observed_.WaitUntilHandedOver();
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(seen_, (std::vector<std::string>{"fails", "result", "back"}));
}

TEST(ThreadLinkWorker, NothingIsDeliveredOnceTheWindowHasGone) {
    auto window = std::make_unique<QObject>();
    ObservedWorker observed(window.get());
    bool ran = false;
    observed.worker.Post([] {}, [&] { ran = true; });
    observed.WaitUntilHandedOver();
    window.reset();
    DeliverWhatWasHandedOver();
    EXPECT_FALSE(ran);
}

TEST(ThreadLinkWorker, WorkAfterTheWindowHasGoneHandsNothingBack) {
    auto window = std::make_unique<QObject>();
    ObservedWorker observed(window.get());
    window.reset();
    bool worked = false;
    bool ran = false;
    observed.worker.Post([&] { worked = true; }, [&] { ran = true; });
    observed.WaitUntilHandedOver();
    DeliverWhatWasHandedOver();
    EXPECT_TRUE(worked);
    EXPECT_FALSE(ran);
}

}  // namespace
