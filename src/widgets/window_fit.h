// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// Every window and dialog of the tool opens inside the free area of its
// screen (the screen less the desktop's panels), its frame and title bar
// included, at any scale: on a laptop at 150 % or 200 % a window laid out for
// a larger screen is made smaller (its pages scroll, a dialog's contents
// close up) and moved onto the screen. This is the one place that does it.

// Where a window's frame goes: `frame` (its outer rectangle) made no larger
// than `area`, keeping `margins` (frame and title bar) around the client
// area, and moved the least that puts it inside `area`. Pure, for tests.
QRect FittedFrame(const QRect& frame, const QMargins& margins, const QRect& area);

// The frame and title bar around a window's client area: as the window
// system reports them once the window is shown; before that, or where the
// window system tells none, the style's title bar and frame width, so that a
// window placed before its frame is known keeps its title bar on the screen.
QMargins FrameMarginsOf(const QWidget* window);

// Fits a top-level window into its screen's free area as FittedFrame says,
// lowering its minimum (and a fixed) size where the area is smaller.
void FitToScreen(QWidget* window);
// Centres a top-level window's frame in its screen's free area, then fits it.
void CentreOnScreen(QWidget* window);

// Installed on the application: fits every window and dialog as it is shown,
// and once more when it has been shown (a message box sizes itself as it
// shows, a window manager tells the frame once the window is mapped).
class WindowFitFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
