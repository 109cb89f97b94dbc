// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <stdexcept>
#include <vector>

namespace {

// Checks that an exception thrown in a Qt handler ends up as an error dialog and leaves the event
// loop running. The tests work on the application object the test program already has.
// DialogsInstalled puts RecordingDialogs in for one scope; it keeps the error texts and answers at
// once, so no test waits for an operator.
class RecordingDialogs final : public Dialogs {
public:
    void ShowError(const std::string& message) override { errors.push_back(message); }
    bool ConfirmWarning(const std::string&) override { return false; }
    void ShowWarning(const std::string&) override {}
    void ShowWarningBeside(const std::string&) override {}
    size_t Choose(const std::string&, const std::vector<std::string>& buttons) override {
        return buttons.size() - 1;
    }
    std::vector<std::string> errors;
};

// Hands the application a dialogs object for one test only.
class DialogsInstalled {
public:
    // The application gets a bare pointer, so the dialogs must be declared before this object: it
    // is then destroyed first and clears the pointer in time.
    DialogsInstalled(VantrelApplication& app, Dialogs& dialogs) : app_(app) {
        app_.SetDialogs(&dialogs);
    }
    ~DialogsInstalled() { app_.SetDialogs(nullptr); }

private:
    VantrelApplication& app_;
};

}  // namespace

TEST(VantrelApplication, NamesItsDesktopEntry) {
    ASSERT_NE(dynamic_cast<VantrelApplication*>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("vantrel-tool"));
}

TEST(VantrelApplication, AnErrorEscapingAHandlerIsShownAndTheLoopGoesOn) {
    auto* app = dynamic_cast<VantrelApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    RecordingDialogs dialogs;
    const DialogsInstalled installed(*app, dialogs);

    int ticks = 0;
    QEventLoop loop;
    QTimer failingTimer;
    QObject::connect(&failingTimer, &QTimer::timeout, [&] {
        // quit() only tells the loop to end; the throw after it still happens, so two ticks give
        // two errors.
        if (++ticks == 2) loop.quit();
        throw std::runtime_error("Unable to write to /opt/t/tool.ini");
    });
    failingTimer.start(1);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // never hang the run
    loop.exec();

    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Unable to write to /opt/t/tool.ini",
                                                        "Unable to write to /opt/t/tool.ini"}));
}
