// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/widget_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>

// Lets widget tests look at a window, drive it and run one test again in a process of its own. The
// functions share no state. TypeText sends its keys straight to the widget, while updates they
// cause may wait in the event queue, so LetTheWindowCatchUp belongs between a change and OnScreen.
// The grab is converted to RGB32 so that pixels compare in one format.
QImage OnScreen(QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void LetTheWindowCatchUp() {
    // One event can post another, as a layout leads to a paint, so a single pass may not be
    // enough.
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

QStringList TabFocusOrder(QWidget* root) {
    QStringList order;
    // The focus chain is a ring through the whole window: the walk ends on coming back to root and
    // has to skip widgets outside it.
    for (QWidget* w = root->nextInFocusChain(); w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
            !w->objectName().isEmpty())
            order.append(w->objectName());
    }
    return order;
}

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7f) {
            QTest::keyClick(widget, static_cast<char>(ch.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

const char* EntryName(Entry entry) {
    switch (entry) {
        case Entry::Typed:
            return "typed";
        case Entry::Pasted:
            return "pasted";
        case Entry::SetText:
            return "set";
    }
    return "?";
}

ChildTestRun RunTestInChild(const QString& testName,
                            const QList<std::pair<QString, QString>>& environment) {
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    // insert replaces a variable of the same name, so the caller's value wins over the inherited
    // one.
    for (const auto& [name, value] : environment) childEnvironment.insert(name, value);
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + testName});
    ChildTestRun run;
    // After a timeout the child still runs until QProcess's destructor kills it; exitCode means
    // nothing then.
    run.finished = child.waitForFinished(60'000);
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}
