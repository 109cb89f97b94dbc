#include "app/status_text.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

StatusText::StatusText(QWidget* parent) : QLabel(parent) {
    // Port names, states, counters and file names: never markup.
    setTextFormat(Qt::PlainText);
}

QSize StatusText::sizeHint() const {
    if (!IsSingleLine()) return QLabel::sizeHint();
    // QLabel's measure: the text's box, whole pixels, inside margin and frame.
    const QSize text = QRectF(QPointF(0, 0), LineSize()).toAlignedRect().size();
    const QMargins frame = contentsMargins();
    return (text + QSize(2 * margin() + frame.left() + frame.right(),
                         2 * margin() + frame.top() + frame.bottom()))
        .expandedTo(minimumSize());
}

QSize StatusText::minimumSizeHint() const {
    return IsSingleLine() ? sizeHint() : QLabel::minimumSizeHint();
}

void StatusText::changeEvent(QEvent* event) {
    // What the text is laid out with has changed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        laidOutText_ = QString();
    QLabel::changeEvent(event);
}

void StatusText::paintEvent(QPaintEvent* event) {
    if (!PaintsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    // As QPainter::drawText places one left-aligned, vertically centred line
    // in the label: its top on a whole pixel.
    QPainter painter(this);
    qreal top = (height() - LineSize().height()) / 2;
    const QTransform& transform = painter.transform();
    if (transform.type() <= QTransform::TxScale && transform.m22() != 0)
        top = -qRound(-top * transform.m22()) / transform.m22();
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    if (DrawLine(painter, QPointF(0, top))) return;
    painter.end();
    QLabel::paintEvent(event);
}

// Text that QPainter lays out as one line, left to right, without expanding
// tabs or reordering any of it.
bool StatusText::IsSingleLine() const {
    const QString& shown = text();
    if (shown.isEmpty() || !shown.isSimpleText()) return false;
    return std::none_of(shown.begin(), shown.end(), [](QChar c) {
        return c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x9c);
    });
}

// The label's own look: no frame, margin or indent, left-aligned and
// vertically centred, on a display whose pixels are the layout's. The text
// then fills the label, whose own edges clip it.
bool StatusText::PaintsItself() const {
    return IsSingleLine() && devicePixelRatio() == 1 && contentsRect() == rect() && margin() == 0 &&
           indent() < 0 && buddy() == nullptr &&
           alignment() == (Qt::AlignLeft | Qt::AlignVCenter) &&
           !(textInteractionFlags() &
             (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable));
}

// The text on one line, laid out once per text as QPainter lays it out:
// placed from the font's glyphs where that is exact, else by QTextLayout.
void StatusText::LayOut() const {
    if (!laidOutText_.isNull() && laidOutText_ == text()) return;
    ensurePolished();
    const QFont shownFont(font(), this);
    placed_ = SharedGlyphPlacer().Place(shownFont, text());
    if (!placed_) {
        layout_.setCacheEnabled(true);
        LayOutOneLine(layout_, shownFont, text());
    }
    laidOutText_ = text();
}

// The line's natural width and its height in whole pixels.
QSizeF StatusText::LineSize() const {
    LayOut();
    if (placed_) return {placed_->naturalWidth, placed_->height};
    const QTextLine line = layout_.lineAt(0);
    return {line.naturalTextWidth(), line.height()};
}

// False when the placed glyphs cannot be drawn exactly on this painter.
bool StatusText::DrawLine(QPainter& painter, const QPointF& topLeft) const {
    LayOut();
    if (placed_) return DrawPlacedLine(painter, *placed_, topLeft);
    layout_.lineAt(0).draw(&painter, topLeft);
    return true;
}
