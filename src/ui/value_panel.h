#pragma once

#include <QLabel>

// A value panel of the information tab: a QLabel with a single-line box, one
// pixel of margin inside it, its face filled from the palette's Window colour
// and its text centred, as a plain QLabel with those settings shows it.
//
// It paints all of that itself: the panels change with every poll, and a
// QLabel's paint goes through the style (a stroked rectangle for the box) and
// a second painter for the face, and shapes each new text. Here the face and
// the box are filled rectangles on one painter, only where the paint event
// asks for them, and the text is drawn from glyphs placed without shaping it
// where that is exact (GlyphPlacer). Where the fast way would not give
// QLabel's pixels (a scaled display, another frame), QLabel paints.
class ValuePanel final : public QLabel {
    Q_OBJECT
public:
    explicit ValuePanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool PaintsItself() const;
    void PaintFace(QPainter& painter, const QRect& area) const;
    void PaintBox(QPainter& painter) const;
    void PaintText(QPainter& painter) const;
    bool PaintPlacedText(QPainter& painter, const QRect& area) const;
};
