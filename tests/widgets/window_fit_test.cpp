// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on screens that hold it and on screens that do not.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "support/widget_helpers.h"
#include "support/window_fixture.h"
#include "widgets/elided_label.h"

namespace {

// A widget lies inside the visible part of the screen's free area.
void ExpectOnScreen(const QWidget* widget, const QRect& area, const char* what) {
    const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    EXPECT_TRUE(widget->isVisible()) << what;
    EXPECT_TRUE(area.contains(onScreen)) << what << " at " << onScreen.x() << ","
                                         << onScreen.y() << " " << onScreen.width() << "x"
                                         << onScreen.height();
}

// Runs on whatever screen and scale the process was started with; the test
// below starts it again on a laptop screen at 150 % and 200 %.
TEST(WindowFit, TheWindowAndItsBarsStayOnTheScreenAndThePagesScroll) {
    WindowFixture f;
    TFmain& window = f.CreateOnSimulatedUnit();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    f.Ticks(4);
    QCoreApplication::processEvents();

    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << "frame " << window.frameGeometry().width() << "x" << window.frameGeometry().height()
        << " on " << area.width() << "x" << area.height();
    ExpectOnScreen(window.menuBar(), area, "menus");
    ExpectOnScreen(window.PageControl1()->tabBar(), area, "tabs");
    ExpectOnScreen(window.Status(), area, "status line");

    // Where the laid-out page does not fit, its content scrolls to every control.
    auto* scroll = window.TSinfo()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QLabel* lastPanel = window.Info().Panal(8);
    scroll->ensureWidgetVisible(lastPanel);
    const QRect inView(lastPanel->mapTo(scroll->viewport(), QPoint(0, 0)), lastPanel->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << "Panal8 can be scrolled to";
    const bool laidOutSize = window.centralWidget()->size() == QSize(685, 573);
    if (qEnvironmentVariableIsSet("VANTREL_SMALL_SCREEN")) {
        EXPECT_FALSE(laidOutSize) << "the window had to be made smaller";
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    } else {
        EXPECT_TRUE(laidOutSize);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing scrolls at full size";
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    }

    // Maximised, the pages grow and every control stays in view.
    window.showMaximized();
    QCoreApplication::processEvents();
    ExpectOnScreen(window.Status(), area, "status line, maximised");
    scroll->ensureWidgetVisible(lastPanel);
    const QRect maximisedView(lastPanel->mapTo(scroll->viewport(), QPoint(0, 0)),
                              lastPanel->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(maximisedView));
}

// 1366 x 768 at 150 % leaves 911 x 512 for the window, at 200 % 683 x 384.
TEST(WindowFit, OnALaptopScreenAtOneAndAHalfAndTwo) {
    for (const char* scale : {"1.5", "2"}) {
        const ChildTestRun child = RunTestInChild(
            "WindowFit.TheWindowAndItsBarsStayOnTheScreenAndThePagesScroll",
            {{"QT_SCALE_FACTOR", scale},
             {"QT_QPA_PLATFORM",
              "offscreen:configfile=" VANTREL_TEST_SCREENS "/screen_laptop.json"},
             {"VANTREL_SMALL_SCREEN", "1"}});
        ASSERT_TRUE(child.finished);
        EXPECT_EQ(child.exitCode, 0) << scale << "\n" << child.output.toStdString();
        EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
    }
}

// The width is the window's own: a long text on the status line is cut in its
// place (its tooltip shows it whole) rather than widening the window.
TEST(WindowFit, TheStatusLineDoesNotWidenTheWindow) {
    WindowFixture f;
    TFmain& window = f.CreateOnSimulatedUnit();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const int width = window.width();
    QLabel* unit = window.Status()->UnitLabel();
    const QString longText = QStringLiteral("Unit type 10008: ") + QString(120, QChar('x'));
    unit->setText(longText);
    QTest::qWait(50);  // the label, the status line and the window lay themselves out again
    EXPECT_GT(unit->sizeHint().width(), width) << "a text that would widen the window";
    EXPECT_EQ(window.width(), width);
}

// A notice or a file's row longer than its place is cut in the middle: its
// end, the file name, stays in view, and its tooltip shows it whole.
TEST(WindowFit, ALongStatusLineTextKeepsItsEnd) {
    WindowFixture f;
    TFmain& window = f.CreateOnSimulatedUnit();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();
    const std::string path =
        "/home/technician/visits/" + std::string(120, 'x') + "/001234-56789A-20261218-091500.txt";
    window.Status()->ShowNotice(QString::fromStdString("Report written to " + path));
    window.Status()->ShowLogState("Logging to " + path);
    QTest::qWait(50);
    EXPECT_EQ(window.width(), width);
    for (QLabel* label : {window.Status()->NoticeLabel(), window.Status()->LogLabel()}) {
        auto* elided = dynamic_cast<ElidedLabel*>(label);
        ASSERT_NE(elided, nullptr) << label->objectName().toStdString();
        const QString shown = elided->ShownText();
        EXPECT_LT(shown.size(), label->text().size()) << "cut: " << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("091500.txt")) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(label->text().left(8))) << shown.toStdString();
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(label, &tip);
        EXPECT_EQ(label->toolTip(), label->text());
    }
}

TEST(WindowLook, TheWindowsCarryTheToolsIcon) {
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
    WindowFixture f;
    TFmain& window = f.CreateOnSimulatedUnit();
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
}

}  // namespace
