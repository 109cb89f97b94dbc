// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/window_fit.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace {

QSize Extra(const QMargins& margins) {
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

// Moves `start`..`start + length` the least that puts it inside
// `low`..`low + room`; a length above the room keeps its start at `low`.
int Placed(int start, int length, int low, int room) {
    return std::max(low, std::min(start, low + room - length));
}

bool IsFittedWindow(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    switch (widget->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return false;
        default:
            return true;
    }
}

}  // namespace

QRect FittedFrame(const QRect& frame, const QMargins& margins, const QRect& area) {
    const QSize client = (frame.size() - Extra(margins)).boundedTo(area.size() - Extra(margins));
    const QSize outer = client + Extra(margins);
    return {Placed(frame.left(), outer.width(), area.left(), area.width()),
            Placed(frame.top(), outer.height(), area.top(), area.height()), outer.width(),
            outer.height()};
}

QMargins FrameMarginsOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (handle != nullptr && handle->frameMargins() != QMargins()) return handle->frameMargins();
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    const int border =
        window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

namespace {

// The room a window's client area has on its screen; none off any screen or
// where the window takes the whole screen anyway.
std::optional<QSize> RoomFor(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr || window->isMaximized() || window->isFullScreen()) return std::nullopt;
    return screen->availableGeometry().size() - Extra(FrameMarginsOf(window));
}

// A layout's minimum, or a fixed size, larger than the room gives way; the
// window is made no larger than the room. Its place is left alone: a dialog
// that has not been placed yet centres itself over its parent as it shows.
void FitSize(QWidget* window, const QSize& room) {
    const bool fixed = window->minimumSize() == window->maximumSize();
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (fixed) window->setMaximumSize(window->maximumSize().boundedTo(room));
    const QSize fitting = window->size().boundedTo(room);
    if (fitting != window->size()) window->resize(fitting);
}

}  // namespace

void FitToScreen(QWidget* window) {
    const std::optional<QSize> room = RoomFor(window);
    if (!room) return;
    FitSize(window, *room);
    const QRect area = window->screen()->availableGeometry();
    const QMargins margins = FrameMarginsOf(window);
    const QRect frame(window->pos(), window->size() + Extra(margins));
    const QRect fitted = FittedFrame(frame, margins, area);
    const QSize client = fitted.size() - Extra(margins);
    if (client != window->size()) window->resize(client);
    if (fitted.topLeft() != window->pos()) window->move(fitted.topLeft());
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    const QMargins margins = FrameMarginsOf(window);
    QRect frame(window->pos(), window->size() + Extra(margins));
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
    FitToScreen(window);
}

namespace {

// Fits the window once the events before it have been handled: once it has
// placed itself, or has finished growing.
void FitSoon(QWidget* window) {
    QMetaObject::invokeMethod(
        window,
        [window = QPointer<QWidget>(window)] {
            if (window && window->isVisible()) FitToScreen(window);
        },
        Qt::QueuedConnection);
}

}  // namespace

// A window is fitted as it shows (its size; its place once it has placed
// itself), and again whenever it grows beyond its screen while shown (a
// message box sizes itself anew as its style or text settle). A window the
// operator moves partly off the screen stays where it was put.
bool WindowFitFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (!IsFittedWindow(widget)) return QObject::eventFilter(watched, event);
    const std::optional<QSize> room = RoomFor(widget);
    if (type == QEvent::Show) {
        if (room) FitSize(widget, *room);
        FitSoon(widget);
    } else if (room && widget->isVisible() &&
               (widget->width() > room->width() || widget->height() > room->height())) {
        FitSoon(widget);
    }
    return QObject::eventFilter(watched, event);
}
