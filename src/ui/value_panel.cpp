#include "ui/value_panel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "ui/glyph_placer.h"

ValuePanel::ValuePanel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMargin(1);
    setAlignment(Qt::AlignCenter);
    // A value, never markup.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    // The paint covers every pixel, so Qt neither fills the face first nor
    // paints what lies behind the panel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ValuePanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintFace(painter, event->rect());
    if (!PaintsItself()) {
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    // A new text repaints only the contents (QLabel updates its contents
    // rect), and the box outside them would be clipped away.
    if (!contentsRect().contains(event->rect())) PaintBox(painter);
    PaintText(painter);
}

// The look the panel was made with, on a display whose pixels are the
// layout's: QLabel then draws its box as whole pixels and its text as the
// style draws plain, centred text.
bool ValuePanel::PaintsItself() const {
    constexpr Qt::TextInteractionFlags kTextControl =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return devicePixelRatio() == 1 && frameStyle() == (QFrame::Box | QFrame::Plain) &&
           alignment() == Qt::AlignCenter && textFormat() == Qt::PlainText &&
           !(textInteractionFlags() & kTextControl);
}

// What QWidget paints for autoFillBackground, over the area to repaint.
void ValuePanel::PaintFace(QPainter& painter, const QRect& area) const {
    painter.fillRect(area, palette().brush(backgroundRole()));
}

// The style's plain box: lineWidth one-pixel rings in the foreground colour.
void ValuePanel::PaintBox(QPainter& painter) const {
    const QColor colour = palette().color(foregroundRole());
    QRect ring = rect();
    for (int i = 0; i < lineWidth() && ring.width() > 0 && ring.height() > 0; ++i) {
        painter.fillRect(ring.left(), ring.top(), ring.width(), 1, colour);
        painter.fillRect(ring.left(), ring.bottom(), ring.width(), 1, colour);
        painter.fillRect(ring.left(), ring.top(), 1, ring.height(), colour);
        painter.fillRect(ring.right(), ring.top(), 1, ring.height(), colour);
        ring.adjust(1, 1, -1, -1);
    }
}

// As QLabel hands plain text to the style: inside the frame and the margin,
// aligned, in the foreground colour.
void ValuePanel::PaintText(QPainter& painter) const {
    if (text().isEmpty()) return;
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    if (PaintPlacedText(painter, area)) return;
    const Qt::LayoutDirection direction =
        text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        QStyle::visualAlignment(direction, alignment()) |
        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    painter.drawText(area, flags, text());
}

// As QPainter::drawText centres one line in the area: by its advance and by
// its ascent and descent. A line whose box leaves the area is left to
// drawText, which clips it to the area.
bool ValuePanel::PaintPlacedText(QPainter& painter, const QRect& area) const {
    const std::optional<PlacedLine> line = SharedGlyphPlacer().Place(painter.font(), text());
    if (!line) return false;
    const qreal height = line->ascent + line->descent;
    const qreal top = area.y() + (area.height() - height) / 2;
    const QRectF box(area.x() + (area.width() - line->naturalWidth) / 2, top, line->naturalWidth,
                     height);
    if (!QRectF(area).contains(box)) return false;
    return DrawPlacedLine(painter, *line,
                          QPointF(area.x() + (area.width() - line->advance) / 2, top));
}
