// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/xvfb_display.h"

#include <QDeadlineTimer>
#include <QThread>

// Starts an X server of its own, learns the display number from the server's output and runs
// xdotool against it. Any failure in the constructor leaves display_ empty, so Started() has to be
// asked before anything else is used. Each xdotool call is a separate process that gets
// Environment(), where DISPLAY points at this server.
XvfbDisplay::XvfbDisplay() {
    // -displayfd lets the server pick a free display and tell us which.
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(5000)) return;
    QByteArray number;
    QDeadlineTimer deadline(10000);
    // The number may come in pieces, and only the newline shows it is whole: "9" and then "9\n"
    // give ":99".
    while (!number.contains('\n') && !deadline.hasExpired()) {
        server_.waitForReadyRead(100);
        number += server_.readAllStandardOutput();
    }
    if (number.contains('\n')) display_ = ":" + QString::fromLatin1(number).trimmed();
}

XvfbDisplay::~XvfbDisplay() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
}

QProcessEnvironment XvfbDisplay::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

QString XvfbDisplay::Xdotool(const QStringList& args) const {
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start("xdotool", args);
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

QStringList XvfbDisplay::WaitForWindows(const QString& titlePattern, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    // The search comes before the deadline check, so a timeout of 0 still looks once.
    do {
        const QString ids = Xdotool({"search", "--onlyvisible", "--name", titlePattern});
        if (!ids.isEmpty()) return ids.split('\n');
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return {};
}

bool XvfbDisplay::PressKey(const QString& windowId, const QString& key) const {
    // Without a window manager the focus is given directly.
    Xdotool({"windowfocus", "--sync", windowId});
    // Not run through Xdotool(), which returns only the output: here the exit code decides the
    // result.
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start("xdotool", {"key", key});
    return tool.waitForFinished(5000) && tool.exitCode() == 0;
}
