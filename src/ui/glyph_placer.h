#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPointF;
class QTextLayout;
class QTextLine;

// A short plain text on one line, placed as QTextLayout places it on an
// unwrapped left-to-right line at (0, 0).
struct PlacedLine {
    QGlyphRun glyphs;    // as QTextLayout::glyphRuns(): x from 0, y on the baseline
    qreal advance;       // QTextLine::horizontalAdvance()
    qreal naturalWidth;  // QTextLine::naturalTextWidth(): the advance and the last glyph's overhang
    qreal ascent;        // QTextLine::ascent()
    qreal descent;       // QTextLine::descent()
    qreal height;        // QTextLine::height(): ascent and descent in whole pixels
};

// Places short plain texts in a font without shaping each new text.
//
// The value panels and the status line's counters change with every poll,
// and shaping each new text (HarfBuzz, under QPainter::drawText and
// QTextLayout) was most of what painting them cost. Here each character of a
// font is shaped once on its own and each adjacent pair once; a pair's step
// (the second glyph's x less the first's) carries the pair's kerning, and a
// text is placed by adding the steps up.
//
// That is exact only for plain, simply shaped text, so Place gives nothing,
// and the caller takes the full path, for: an empty text; a character outside
// printable Latin-1 and Latin Extended-A (no control characters, tabs, soft
// hyphen, marks, right-to-left or surrogates); trailing white space (which
// QPainter counts in a line's width and QTextLayout does not); a character
// that does not shape to one glyph of the font itself (a missing glyph, a
// fallback font); a pair that does not shape to its two lone glyphs (a
// ligature) or moves the lone glyphs other than by the first one's advance;
// and a font with decorations, spacing or capitals of its own.
//
// Tables are kept per font as the painter resolves it (its QFont and the font
// engine that draws it), for a few fonts at a time. Window thread only.
class GlyphPlacer {
public:
    GlyphPlacer();
    ~GlyphPlacer();

    std::optional<PlacedLine> Place(const QFont& font, const QString& text);

private:
    class FontTable;

    FontTable& TableFor(const QFont& font, const QRawFont& rawFont);

    std::vector<std::unique_ptr<FontTable>> tables_;  // the most recently used first
};

// The placer the widgets of the window thread share.
GlyphPlacer& SharedGlyphPlacer();

// Draws a placed line with its top-left at topLeft, as QTextLine::draw draws
// the laid-out line there. False, and nothing drawn, when the painter does
// more than move by whole pixels: the glyphs could then land elsewhere.
bool DrawPlacedLine(QPainter& painter, const PlacedLine& line, const QPointF& topLeft);

// Lays the text out in `layout` as QPainter lays out a line it draws: on one
// unwrapped left-to-right line at (0, 0).
QTextLine LayOutOneLine(QTextLayout& layout, const QFont& font, const QString& text);
