// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A private X display (Xvfb) for tests that need real windows of a separate
// process, found and driven with xdotool. Ended by its handle.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Started() const { return !display_.isEmpty(); }
    // ":N"
    const QString& Display() const { return display_; }
    // The environment of a program shown on this display.
    QProcessEnvironment Environment() const;

    // Ids of the windows whose title matches the regular expression, waiting
    // up to timeoutMs for one to appear.
    QStringList WaitForWindows(const QString& titlePattern, int timeoutMs) const;
    // Gives the window the keyboard focus and presses a key there.
    bool PressKey(const QString& windowId, const QString& key) const;

private:
    QString Xdotool(const QStringList& args) const;

    QProcess server_;
    QString display_;
};
