#pragma once

#include <QLabel>
#include <QTextLayout>
#include <optional>

#include "ui/glyph_placer.h"

// A label of the status line: one line of plain text, left-aligned, sized to
// its text and painted as a QLabel is. The status line lays its rows out again
// whenever a text changes, which for the counters is every poll; a QLabel then
// lays the new text out three times over for its two size hints and once more
// to paint it. Here a text is laid out once, as QPainter lays out a text it
// draws, and that one layout gives both the size and the paint. Where it is
// exact the layout is placed from the font's glyphs without shaping the text
// (GlyphPlacer), as the counters change with every poll.
//
// Other texts (empty, right to left or in another script that needs more
// than simple shaping, with tabs or line breaks) and other looks are measured
// and painted by QLabel itself.
class StatusText final : public QLabel {
    Q_OBJECT
public:
    explicit StatusText(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // One line that never wraps: its least size is its size.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool IsSingleLine() const;
    bool PaintsItself() const;
    void LayOut() const;
    QSizeF LineSize() const;
    bool DrawLine(QPainter& painter, const QPointF& topLeft) const;

    mutable std::optional<PlacedLine> placed_;  // none: laid out in layout_
    mutable QTextLayout layout_;
    mutable QString laidOutText_;  // null: no layout yet, or an outdated one
};
