// SPDX-License-Identifier: GPL-3.0-or-later
// Every window and dialog of the tool opens inside the screen's free area,
// its frame and title bar included: checked here on whatever screen the
// process has, and again in a child on a 1366 x 768 laptop screen at 100 %,
// 150 % and 200 %.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "comms/port_setup_dialog.h"
#include "config/ip_config.h"
#include "support/forwarding_port.h"
#include "support/temp_folder.h"
#include "support/widget_helpers.h"
#include "support/window_fixture.h"
#include "widgets/error_box.h"
#include "widgets/window_fit.h"

namespace {

// The window's frame as the fit places it (its position is the frame's
// top-left, the margins the window system's or the style's estimate) and as
// the window system reports it: both inside the screen's free area.
void ExpectInside(const QWidget* window, const std::string& what) {
    ASSERT_NE(window, nullptr) << what;
    EXPECT_TRUE(window->isVisible()) << what;
    const QRect area = window->screen()->availableGeometry();
    const QMargins margins = FrameMarginsOf(window);
    const QRect frame(window->pos(), window->size().grownBy(margins));
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    EXPECT_TRUE(area.contains(frame)) << what << ": frame " << text(frame) << " in " << text(area);
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << what << ": " << text(window->frameGeometry()) << " in " << text(area);
}

// Runs `open`, which shows a modal box; the box is looked at once it is up,
// then closed.
void ExpectModalInside(const std::string& what, const std::function<void()>& open) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QCoreApplication::processEvents();  // the fit once the box has been shown
        QWidget* box = QApplication::activeModalWidget();
        seen = box != nullptr;
        if (box == nullptr) return;
        // A box with a style sheet of its own sizes itself once more as the
        // sheet takes effect; the fit follows it.
        QCoreApplication::processEvents();
        ExpectInside(box, what);
        box->close();
    });
    open();
    EXPECT_TRUE(seen) << what << " was not shown";
}

// A long message, as Apply's account of many settings can be.
std::string LongMessage() {
    std::string text = "The port failed: Input/output error";
    for (int i = 1; i <= 40; ++i)
        text += "\nSetting " + std::to_string(i) + ": the port had failed";
    return text;
}

// Tells the test of every request the window's link writes.
class CallbackPort final : public ForwardingPort {
public:
    explicit CallbackPort(std::unique_ptr<SimulatedPort> sim)
        : ForwardingPort(*sim), sim_(std::move(sim)) {}
    void Write(const uint8_t* data, int count) override {
        ForwardingPort::Write(data, count);
        if (onWrite) onWrite();
    }
    std::function<void()> onWrite;

private:
    std::unique_ptr<SimulatedPort> sim_;
};

// Runs on the screen and scale the process was started with; the test below
// starts it again on a laptop screen at each scale.
TEST(WindowGeometry, EveryWindowAndDialogOpensInsideTheScreensFreeArea) {
    TempFolder folder;
    WindowFixture f;
    f.paths = DeriveExePaths(folder.PathOf("tool"));
    CallbackPort* port = nullptr;
    f.wrapPort = [&port](std::unique_ptr<SimulatedPort> sim) {
        auto callback = std::make_unique<CallbackPort>(std::move(sim));
        port = callback.get();
        return callback;
    };
    TFmain& window = f.CreateOnSimulatedUnit();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    f.Ticks(4);
    QCoreApplication::processEvents();
    ExpectInside(&window, "main window");

    window.Traffic1()->trigger();
    window.Link1()->trigger();
    window.Trend1()->trigger();
    QCoreApplication::processEvents();
    ExpectInside(window.TrafficView(), "View > Traffic");
    ExpectInside(window.LinkView(), "View > Link");
    ExpectInside(window.TrendView(), "View > Trend");
    for (QWidget* view : std::initializer_list<QWidget*>{window.TrafficView(), window.LinkView(),
                                                         window.TrendView()})
        view->close();

    PortSetupDialog setup(PortSetupChoice{}, &window);
    setup.show();
    QCoreApplication::processEvents();
    ExpectInside(&setup, "Comms > Setup");
    setup.close();
    TFconfig network(f.dialogs, &window);
    network.show();
    QCoreApplication::processEvents();
    ExpectInside(&network, "network dialog");
    network.close();

    // AutoBaud's progress box, as it names the first rate tried. It shows
    // itself from a timer, which the link's work in line leaves no time for.
    bool progressSeen = false;
    port->onWrite = [&] {
        QProgressDialog* progress = window.AutoBaudProgress();
        if (progress == nullptr || progressSeen) return;
        progressSeen = true;
        progress->show();
        ExpectInside(progress, "AutoBaud's progress");
    };
    window.AutoBaud1()->trigger();
    port->onWrite = nullptr;
    EXPECT_TRUE(progressSeen);

    QtDialogs boxes("vantrel-tool");
    ExpectModalInside("error box", [&] { boxes.ShowError(LongMessage()); });
    ExpectModalInside("warning", [&] { boxes.ShowWarning(LongMessage()); });
    ExpectModalInside("question", [&] { boxes.ConfirmWarning(LongMessage()); });
    ExpectModalInside("choice", [&] { boxes.Choose(LongMessage(), {"Apply", "Discard", "Stay"}); });
    boxes.ShowWarningBeside(LongMessage());
    QCoreApplication::processEvents();
    QWidget* beside = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "WarningBeside" && top->isVisible()) beside = top;
    ExpectInside(beside, "warning beside the window");
    if (beside != nullptr) beside->close();

    QtFileDialogs files(&window);
    ExpectModalInside("file dialog to save", [&] {
        files.AskSaveFile("Save Unit Report", folder.PathOf("report.txt"), "Unit reports (*.txt)");
    });
    ExpectModalInside("file dialog to open", [&] {
        files.AskOpenFile("Apply Settings From Report", folder.PathOf(""), "Unit reports (*.json)");
    });
}

// 1366 x 768 at 100 %, 150 % (911 x 512 for the windows) and 200 % (683 x 384).
TEST(WindowGeometry, OnALaptopScreenAtEveryScale) {
    for (const char* scale : {"1", "1.5", "2"}) {
        const ChildTestRun child =
            RunTestInChild("WindowGeometry.EveryWindowAndDialogOpensInsideTheScreensFreeArea",
                           {{"QT_SCALE_FACTOR", scale},
                            {"QT_QPA_PLATFORM",
                             "offscreen:configfile=" VANTREL_TEST_SCREENS "/screen_laptop.json"}});
        ASSERT_TRUE(child.finished) << scale;
        EXPECT_EQ(child.exitCode, 0) << scale << "\n" << child.output.toStdString();
        EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
    }
}

// The fit's arithmetic: larger than the area, it shrinks to it, title bar and
// frame included; off the area, it moves the least that puts it inside.
TEST(WindowGeometry, AFrameIsMadeToFitAndMovedTheLeast) {
    const QRect area(0, 0, 911, 482);  // 1366 x 768 at 150 %, a panel of 30 below
    const QMargins margins(4, 30, 4, 4);
    const struct {
        const char* name;
        QRect frame;
        QRect fitted;
    } cases[] = {
        {"fits where it is", {100, 50, 600, 400}, {100, 50, 600, 400}},
        {"below the edge", {100, 100, 600, 400}, {100, 82, 600, 400}},
        {"title bar above the screen", {100, -20, 600, 400}, {100, 0, 600, 400}},
        {"taller than the screen", {0, 0, 1350, 840 + 34}, {0, 0, 911, 482}},
        {"right of the screen", {700, 10, 400, 300}, {511, 10, 400, 300}},
    };
    for (const auto& c : cases) EXPECT_EQ(FittedFrame(c.frame, margins, area), c.fitted) << c.name;
}

}  // namespace
