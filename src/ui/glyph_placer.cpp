#include "ui/glyph_placer.h"

#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>

namespace {

// Fonts with tables at a time, and pairs kept per font before starting over.
constexpr std::size_t kMaxFonts = 8;
constexpr qsizetype kMaxPairs = 4096;
// The characters placed lie below the end of Latin Extended-A.
constexpr char16_t kCharacterEnd = 0x0180;

// Printable Latin-1 and Latin Extended-A: each character is left to right or
// neutral and none is a mark. The soft hyphen shows only where a line breaks.
bool IsPlaceable(char16_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    return !control && c < kCharacterEnd && c != 0xAD;
}

// How far the lines of a font reach above and below their baseline.
struct LineMetrics {
    qreal ascent = 0;
    qreal descent = 0;
    qreal height = 0;
    bool operator==(const LineMetrics&) const = default;
};

// A text shaped as QPainter shapes one line of it.
struct ShapedLine {
    QList<QGlyphRun> runs;
    qreal advance = 0;
    qreal naturalWidth = 0;
    LineMetrics metrics;
};

ShapedLine Shape(const QFont& font, const QString& text) {
    QTextLayout layout;
    const QTextLine line = LayOutOneLine(layout, font, text);
    return {layout.glyphRuns(),
            line.horizontalAdvance(),
            line.naturalTextWidth(),
            {line.ascent(), line.descent(), line.height()}};
}

struct Glyph {
    quint32 index;
    QPointF position;
};

// QTextLine::draw takes its position in 64ths of a pixel, cut toward zero.
qreal InLayoutUnits(qreal coordinate) {
    return static_cast<int>(coordinate * 64) / 64.0;
}

bool MovesByWholePixels(const QTransform& transform) {
    return transform.type() <= QTransform::TxTranslate &&
           transform.dx() == qRound(transform.dx()) && transform.dy() == qRound(transform.dy());
}

}  // namespace

// The glyphs of one font: each character's, and the step of each pair.
class GlyphPlacer::FontTable {
public:
    FontTable(const QFont& font, const QRawFont& rawFont) : font_(font), rawFont_(rawFont) {}

    bool IsFor(const QFont& font, const QRawFont& rawFont) const {
        return rawFont_ == rawFont && font_ == font;
    }

    std::optional<PlacedLine> Place(const QString& text);

private:
    struct Lone {
        enum State : quint8 { NotShaped, Refused, Placeable } state = NotShaped;
        quint32 index = 0;
        qreal advance = 0;
        qreal overhang = 0;  // beyond the advance, in the width of a line it ends
    };

    const Lone* LoneGlyph(char16_t c);
    Lone ShapeLone(char16_t c);
    std::optional<qreal> Step(char16_t first, char16_t second);
    std::optional<qreal> ShapePair(char16_t first, char16_t second);
    std::optional<QList<Glyph>> OwnGlyphs(const ShapedLine& line);
    PlacedLine Placed(QList<quint32> indexes, QList<QPointF> positions, const Lone& last) const;

    const QFont font_;
    const QRawFont rawFont_;
    std::optional<LineMetrics> metrics_;  // of every line of the font's own glyphs
    std::array<Lone, kCharacterEnd> lone_{};
    QHash<quint32, std::optional<qreal>> steps_;  // none: the pair is not placed
};

std::optional<PlacedLine> GlyphPlacer::FontTable::Place(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    const Lone* glyph = nullptr;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        glyph = LoneGlyph(c);
        if (glyph == nullptr) return std::nullopt;
        if (i > 0) {
            const std::optional<qreal> step = Step(text[i - 1].unicode(), c);
            if (!step) return std::nullopt;
            x += *step;
        }
        indexes.append(glyph->index);
        positions.append(QPointF(x, metrics_->ascent));
    }
    return Placed(std::move(indexes), std::move(positions), *glyph);
}

PlacedLine GlyphPlacer::FontTable::Placed(QList<quint32> indexes, QList<QPointF> positions,
                                          const Lone& last) const {
    PlacedLine line;
    line.glyphs.setRawFont(rawFont_);
    line.advance = positions.back().x() + last.advance;
    line.naturalWidth = line.advance + last.overhang;
    line.glyphs.setGlyphIndexes(std::move(indexes));
    line.glyphs.setPositions(std::move(positions));
    line.ascent = metrics_->ascent;
    line.descent = metrics_->descent;
    line.height = metrics_->height;
    return line;
}

const GlyphPlacer::FontTable::Lone* GlyphPlacer::FontTable::LoneGlyph(char16_t c) {
    if (!IsPlaceable(c)) return nullptr;
    Lone& lone = lone_[c];
    if (lone.state == Lone::NotShaped) lone = ShapeLone(c);
    return lone.state == Lone::Placeable ? &lone : nullptr;
}

// One glyph of the font itself, at the start of the line.
GlyphPlacer::FontTable::Lone GlyphPlacer::FontTable::ShapeLone(char16_t c) {
    const ShapedLine line = Shape(font_, QString(QChar(c)));
    const std::optional<QList<Glyph>> glyphs = OwnGlyphs(line);
    if (!glyphs || glyphs->size() != 1) return {Lone::Refused};
    const Glyph& glyph = glyphs->front();
    // Glyph 0 is the font's box for a character it lacks.
    if (glyph.index == 0 || glyph.position.x() != 0) return {Lone::Refused};
    return {Lone::Placeable, glyph.index, line.advance, line.naturalWidth - line.advance};
}

std::optional<qreal> GlyphPlacer::FontTable::Step(char16_t first, char16_t second) {
    const quint32 key = quint32(first) << 16 | second;
    if (const auto known = steps_.constFind(key); known != steps_.constEnd()) return *known;
    if (steps_.size() >= kMaxPairs) steps_.clear();
    return *steps_.insert(key, ShapePair(first, second));
}

// The two lone glyphs, the first where it stands alone. The pair's kerning
// must lie in the first glyph's advance: a second glyph moved on its own would
// not carry the rest of a text along with it.
std::optional<qreal> GlyphPlacer::FontTable::ShapePair(char16_t first, char16_t second) {
    const QChar pair[] = {QChar(first), QChar(second)};
    const ShapedLine line = Shape(font_, QString(pair, 2));
    const std::optional<QList<Glyph>> glyphs = OwnGlyphs(line);
    if (!glyphs || glyphs->size() != 2) return std::nullopt;
    const Glyph& left = (*glyphs)[0];
    const Glyph& right = (*glyphs)[1];
    if (left.index != lone_[first].index || right.index != lone_[second].index) return std::nullopt;
    const qreal step = right.position.x();
    if (left.position.x() != 0 || line.advance != step + lone_[second].advance) return std::nullopt;
    return step;
}

// The glyphs of a line drawn wholly in the font itself, all on the baseline
// its lines share; none if another font drew any of them.
std::optional<QList<Glyph>> GlyphPlacer::FontTable::OwnGlyphs(const ShapedLine& line) {
    const bool own = std::all_of(line.runs.begin(), line.runs.end(), [this](const QGlyphRun& run) {
        return run.rawFont() == rawFont_;
    });
    if (!own) return std::nullopt;
    if (!metrics_) metrics_ = line.metrics;
    if (line.metrics != *metrics_) return std::nullopt;
    QList<Glyph> glyphs;
    for (const QGlyphRun& run : line.runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            if (positions[i].y() != metrics_->ascent) return std::nullopt;
            glyphs.append({indexes[i], positions[i]});
        }
    }
    return glyphs;
}

GlyphPlacer::GlyphPlacer() = default;
GlyphPlacer::~GlyphPlacer() = default;

std::optional<PlacedLine> GlyphPlacer::Place(const QFont& font, const QString& text) {
    // The layout draws these itself, around or between the glyphs.
    const bool ownLook = font.underline() || font.overline() || font.strikeOut() ||
                         font.letterSpacing() != 0 || font.wordSpacing() != 0 ||
                         font.capitalization() != QFont::MixedCase;
    if (ownLook) return std::nullopt;
    const QRawFont rawFont = QRawFont::fromFont(font);
    if (!rawFont.isValid()) return std::nullopt;
    return TableFor(font, rawFont).Place(text);
}

GlyphPlacer::FontTable& GlyphPlacer::TableFor(const QFont& font, const QRawFont& rawFont) {
    auto table = std::find_if(tables_.begin(), tables_.end(),
                              [&](const auto& t) { return t->IsFor(font, rawFont); });
    if (table == tables_.end()) {
        if (tables_.size() >= kMaxFonts) tables_.pop_back();
        tables_.push_back(std::make_unique<FontTable>(font, rawFont));
        table = tables_.end() - 1;
    }
    std::rotate(tables_.begin(), table, table + 1);
    return *tables_.front();
}

GlyphPlacer& SharedGlyphPlacer() {
    static GlyphPlacer placer;
    return placer;
}

bool DrawPlacedLine(QPainter& painter, const PlacedLine& line, const QPointF& topLeft) {
    if (!MovesByWholePixels(painter.deviceTransform())) return false;
    painter.drawGlyphRun(QPointF(InLayoutUnits(topLeft.x()), InLayoutUnits(topLeft.y())),
                         line.glyphs);
    return true;
}

QTextLine LayOutOneLine(QTextLayout& layout, const QFont& font, const QString& text) {
    // QPainter lays a text out on a line this long unless it wraps it.
    constexpr qreal kUnwrappedLineWidth = 0x01000000;
    layout.setFont(font);
    layout.setText(text);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnwrappedLineWidth);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}
