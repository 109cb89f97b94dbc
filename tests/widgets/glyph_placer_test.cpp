// The glyph placer places a text from glyphs and pair steps shaped once per
// font. Whatever it places must be, glyph for glyph and to the 64th of a
// pixel, what QTextLayout makes of the whole text; whatever it cannot place
// exactly it must refuse.

#include "ui/glyph_placer.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <random>
#include <string>
#include <vector>

#include "ui/form_controls.h"

namespace {

// A font as a widget's painter draws with it.
QFont AsShown(const QFont& font) {
    QLabel widget;
    widget.setFont(font);
    return QFont(widget.font(), &widget);
}

QFont FormFontAsShown() {
    return AsShown(FormFont());
}

QFont FamilyAsShown(const QString& family) {
    QFont font(family);
    font.setPixelSize(13);
    return AsShown(font);
}

// What QTextLayout makes of the whole text on one unwrapped line at (0, 0).
struct Reference {
    QList<QGlyphRun> runs;
    qreal advance;
    qreal naturalWidth;
    qreal ascent;
    qreal descent;
    qreal height;
};

Reference LaidOut(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return {layout.glyphRuns(), line.horizontalAdvance(), line.naturalTextWidth(),
            line.ascent(),      line.descent(),           line.height()};
}

QList<quint32> IndexesOf(const QList<QGlyphRun>& runs) {
    QList<quint32> indexes;
    for (const QGlyphRun& run : runs) indexes += run.glyphIndexes();
    return indexes;
}

// Exact coordinates: QPointF compares with a tolerance.
using Coordinates = std::vector<std::pair<qreal, qreal>>;

Coordinates CoordinatesOf(const QList<QPointF>& positions) {
    Coordinates coordinates;
    for (const QPointF& p : positions) coordinates.emplace_back(p.x(), p.y());
    return coordinates;
}

Coordinates PositionsOf(const QList<QGlyphRun>& runs) {
    Coordinates positions;
    for (const QGlyphRun& run : runs) {
        const Coordinates ofRun = CoordinatesOf(run.positions());
        positions.insert(positions.end(), ofRun.begin(), ofRun.end());
    }
    return positions;
}

// The layout draws each character as a glyph of the font itself: no
// ligature, no fallback font, no missing glyph.
bool OneOwnGlyphPerCharacter(const QFont& font, const QString& text) {
    const Reference reference = LaidOut(font, text);
    const QRawFont own = QRawFont::fromFont(font);
    for (const QGlyphRun& run : reference.runs)
        if (run.rawFont() != own || run.glyphIndexes().contains(0u)) return false;
    return IndexesOf(reference.runs).size() == text.size();
}

std::string Describe(const QFont& font, const QString& text) {
    return "\"" + text.toStdString() + "\" in " + font.toString().toStdString();
}

// The placed line is the layout's, exactly.
void ExpectPlacedAsLaidOut(const QFont& font, const QString& text, const PlacedLine& placed) {
    const Reference reference = LaidOut(font, text);
    const std::string name = Describe(font, text);
    EXPECT_TRUE(placed.glyphs.rawFont() == QRawFont::fromFont(font)) << name;
    EXPECT_EQ(placed.glyphs.glyphIndexes(), IndexesOf(reference.runs)) << name;
    EXPECT_EQ(CoordinatesOf(placed.glyphs.positions()), PositionsOf(reference.runs)) << name;
    EXPECT_EQ(placed.advance, reference.advance) << name;
    EXPECT_EQ(placed.naturalWidth, reference.naturalWidth) << name;
    EXPECT_EQ(placed.ascent, reference.ascent) << name;
    EXPECT_EQ(placed.descent, reference.descent) << name;
    EXPECT_EQ(placed.height, reference.height) << name;
}

// The characters it places: printable Latin-1 and Latin Extended-A.
QString PlaceableCharacters() {
    QString characters;
    for (char16_t c = 0x20; c < 0x180; ++c)
        if (c < 0x7F || (c >= 0xA0 && c != 0xAD)) characters += QChar(c);
    return characters;
}

TEST(GlyphPlacer, PlacesWhatThePanelsAndTheStatusLineShowAsTheLayoutDoes) {
    const QString texts[] = {
        "1246.69",
        "   1240.40",
        "8414",
        "0",
        QString::fromUtf8("74.5 \u00B0F"),
        "4.1085",
        "OFF-LO",
        "ON-HI",
        "OPEN",
        "001234-56789A",
        "1v01r05 [821A]",
        "good 46  no reply 0  damaged 0  exception 0",
        "good 123456  no reply 7  damaged 0  exception 12",
        "last good 15:33:38",
        "ttySIM0  57600",
        "10008 with debounce",
        "11",
        "1111.11",
        "AV",
        "AVAV",
        "Te",
        "To",
        "r.",
        "W.",
        "L'",
        "f",
        "fr",
        "trailing  ",
        QString::fromUtf8("Logging to /tmp/Me\u00DFwerte \u00B0C.csv"),
        QString::fromUtf8("\u0141\u00F3d\u017A \u017Ee\u00F1a \u00BD\u00A0\u00D7"),
    };
    for (const QFont& font :
         {FormFontAsShown(), AsShown(BoldFont(FormFont())), FamilyAsShown("DejaVu Sans")}) {
        GlyphPlacer placer;
        for (const QString& text : texts) {
            const std::optional<PlacedLine> placed = placer.Place(font, text);
            // Every one of these is one glyph of the font per character.
            ASSERT_TRUE(placed.has_value()) << Describe(font, text);
            ExpectPlacedAsLaidOut(font, text, *placed);
        }
    }
}

// Random texts of the placeable characters, more pairs than a font keeps at
// once. Those it places are exact; it places every one the layout draws
// one glyph of the font per character (these fonts kern by advances only).
TEST(GlyphPlacer, PlacesRandomTextsAsTheLayoutDoes) {
    const QString characters = PlaceableCharacters();
    for (const QFont& font :
         {FormFontAsShown(), AsShown(BoldFont(FormFont())), FamilyAsShown("DejaVu Sans")}) {
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> length(1, 16);
        std::uniform_int_distribution<qsizetype> pick(0, characters.size() - 1);
        GlyphPlacer placer;
        int placedCount = 0;
        for (int i = 0; i < 1500; ++i) {
            QString text;
            for (int n = length(random); n > 0; --n) text += characters[pick(random)];
            const std::optional<PlacedLine> placed = placer.Place(font, text);
            const bool placeable = OneOwnGlyphPerCharacter(font, text);
            ASSERT_EQ(placed.has_value(), placeable) << Describe(font, text);
            if (!placed) continue;
            ++placedCount;
            ExpectPlacedAsLaidOut(font, text, *placed);
        }
        EXPECT_GT(placedCount, 1000) << font.toString().toStdString();
    }
}

TEST(GlyphPlacer, RefusesWhatItCannotPlaceExactly) {
    QFont underlined = FormFont();
    underlined.setUnderline(true);
    QFont spaced = FormFont();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    QFont capitals = FormFont();
    capitals.setCapitalization(QFont::SmallCaps);
    const struct {
        const char* name;
        QString text;
        QFont font = FormFont();
    } cases[] = {
        {"empty", ""},
        {"Hebrew", QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD")},
        {"Hebrew after digits", QString::fromUtf8("57600 \u05E9")},
        {"Arabic", QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627")},
        {"a combining mark", QString::fromUtf8("e\u0301")},
        {"a right-to-left mark", QString::fromUtf8("12\u200F")},
        {"a tab", "a\tb"},
        {"a line break", "a\nb"},
        {"a control character", QString::fromUtf8("1\u00852")},
        {"a soft hyphen", QString::fromUtf8("ab\u00ADcd")},
        {"beyond Latin Extended-A", QString::fromUtf8("\u0180")},
        {"a CJK character", QString::fromUtf8("1\u4E002")},
        {"a surrogate pair", QString::fromUtf8("1\U0001F6002")},
        {"a lone surrogate", QString(QChar(0xD800))},
        {"an underlined font", "8414", underlined},
        {"a spaced font", "8414", spaced},
        {"small capitals", "Open", capitals},
    };
    GlyphPlacer placer;
    for (const auto& c : cases)
        EXPECT_FALSE(placer.Place(AsShown(c.font), c.text).has_value()) << c.name;
    // Refusals are not kept against later texts.
    EXPECT_TRUE(placer.Place(FormFontAsShown(), "8414").has_value());
}

// What a pair like "fi" becomes depends on the font: a ligature is refused,
// two glyphs are placed as the layout places them.
TEST(GlyphPlacer, RefusesLigaturesWhereTheFontHasThem) {
    const QString families[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"};
    std::vector<QFont> fonts = {FormFontAsShown(), AsShown(BoldFont(FormFont()))};
    for (const QString& family : families) fonts.push_back(FamilyAsShown(family));
    GlyphPlacer placer;
    for (const QFont& font : fonts) {
        for (const QString pair : {"fi", "fl", "ff"}) {
            const QString text = "1" + pair + "1";
            const std::optional<PlacedLine> placed = placer.Place(font, text);
            if (IndexesOf(LaidOut(font, pair).runs).size() < pair.size()) {
                EXPECT_FALSE(placed.has_value()) << Describe(font, text);
            } else {
                ASSERT_TRUE(placed.has_value()) << Describe(font, text);
                ExpectPlacedAsLaidOut(font, text, *placed);
            }
        }
    }
}

// A face that lacks one of the placeable characters draws it from another
// font, or as its missing-glyph box: either way it is refused.
TEST(GlyphPlacer, RefusesACharacterTheFontLacks) {
    const QString characters = PlaceableCharacters();
    for (const QString& family : QFontDatabase::families()) {
        const QFont font = FamilyAsShown(family);
        const QRawFont own = QRawFont::fromFont(font);
        for (const QChar c : characters) {
            if (own.supportsCharacter(c)) continue;
            GlyphPlacer placer;
            EXPECT_FALSE(placer.Place(font, QString("1") + c + "1").has_value())
                << Describe(font, QString(c));
            EXPECT_TRUE(placer.Place(font, "11").has_value()) << Describe(font, "11");
            return;
        }
    }
    GTEST_SKIP() << "every installed face has every placeable character";
}

// Tables are kept per font, a few at a time: cycling through more fonts than
// it keeps, each text is placed in its own font.
TEST(GlyphPlacer, KeepsEachFontsGlyphsApart) {
    std::vector<QFont> fonts;
    for (int pixels = 9; pixels <= 30; pixels += 3) {
        QFont font = FormFont();
        font.setPixelSize(pixels);
        fonts.push_back(AsShown(font));
        fonts.push_back(AsShown(BoldFont(font)));
    }
    GlyphPlacer placer;
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : fonts) {
            const std::optional<PlacedLine> placed = placer.Place(font, "AV 11.7");
            ASSERT_TRUE(placed.has_value()) << Describe(font, "AV 11.7");
            ExpectPlacedAsLaidOut(font, "AV 11.7", *placed);
        }
    }
}

QImage Blank() {
    QImage image(90, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Drawn where QTextLine::draw draws the laid-out line, to the pixel, also
// from positions between the 64ths of a pixel the layout works in.
TEST(GlyphPlacer, DrawsTheLineAsTheLayoutDraws) {
    const QFont font = FormFontAsShown();
    const QString text = "1246.69 AV";
    const std::optional<PlacedLine> placed = SharedGlyphPlacer().Place(font, text);
    ASSERT_TRUE(placed.has_value());
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(0x01000000);
    layout.endLayout();
    const QPointF topLefts[] = {
        {0, 0}, {3, 2}, {4.5, 2.25}, {4.5390625, 4.7421875}, {10.99, 1.01}, {7.0078125, 3.9921875}};
    for (const QPointF& topLeft : topLefts) {
        QImage laidOut = Blank();
        QImage drawn = Blank();
        {
            QPainter painter(&laidOut);
            layout.lineAt(0).draw(&painter, topLeft);
        }
        {
            QPainter painter(&drawn);
            ASSERT_TRUE(DrawPlacedLine(painter, *placed, topLeft));
        }
        EXPECT_EQ(drawn, laidOut) << topLeft.x() << ", " << topLeft.y();
    }

    // A painter that scales or moves by a fraction of a pixel is left alone.
    for (const QTransform& transform :
         {QTransform::fromScale(2, 2), QTransform::fromTranslate(0.5, 0)}) {
        QImage drawn = Blank();
        QPainter painter(&drawn);
        painter.setTransform(transform);
        EXPECT_FALSE(DrawPlacedLine(painter, *placed, QPointF(2, 2)));
        painter.end();
        EXPECT_EQ(drawn, Blank());
    }
}

}  // namespace
