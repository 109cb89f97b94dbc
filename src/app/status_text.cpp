#include "app/status_text.h"

#include <QEvent>
#include <QStyle>

StatusText::StatusText(QWidget* parent) : QLabel(parent) {
    // Port names, states, counters and file names: never markup.
    setTextFormat(Qt::PlainText);
}

QSize StatusText::sizeHint() const {
    return text().isEmpty() ? QLabel::sizeHint() : MeasuredSize();
}

QSize StatusText::minimumSizeHint() const {
    return text().isEmpty() ? QLabel::minimumSizeHint() : MeasuredSize();
}

void StatusText::changeEvent(QEvent* event) {
    // What the text is measured with has changed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange)
        measuredText_.clear();
    QLabel::changeEvent(event);
}

// QLabel's measure of a text that does not wrap: the text's bounding box in a
// box 2000 pixels wide, aligned but not centred, with the margins and the
// frame around it. The tab expansion is QLabel's own, which it always asks for.
QSize StatusText::MeasuredSize() const {
    if (!measuredText_.isNull() && measuredText_ == text()) return measuredSize_;
    ensurePolished();
    const Qt::LayoutDirection direction =
        text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = (QStyle::visualAlignment(direction, alignment()) | Qt::TextExpandTabs) &
                      ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QMargins frame = contentsMargins();
    const int extra = 2 * margin();
    const int width = 2000 - extra - frame.left() - frame.right();
    const QRect box = fontMetrics().boundingRect(0, 0, width, 2000, flags, text());
    measuredSize_ = (QSize(box.width() + extra + frame.left() + frame.right(),
                           box.height() + extra + frame.top() + frame.bottom()))
                        .expandedTo(minimumSize());
    measuredText_ = text();
    return measuredSize_;
}
