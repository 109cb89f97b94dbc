// SPDX-License-Identifier: GPL-3.0-or-later
// View > Trend on the whole window over the simulated unit and a fake clock:
// two values chosen, the chart holds the points that were polled, a silence
// of the unit is a gap, and the choices are kept in the settings file.

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>
#include <QTest>
#include <QStringList>
#include <cmath>
#include <string>
#include <vector>

#include "support/fake_file_dialogs.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "unit/register_map.h"
#include "widgets/settings_file.h"

namespace {

// What a live read brought, as the unit held it at that read.
struct Polled {
    // In mA, as the unit's register pair divided by 1e6.
    double analog2;
    // 1 for on and 0 for off, after the unit's input inversion is applied; a double so that it
    // compares directly with a graph value.
    double digIn3;
};

class TrendWindowTest : public ::testing::Test {
protected:
    // Leaves the trend window open with Analog 1 already chosen. The settings file is written
    // before the main window is created, so the window starts from it, and the fake dialogs are in
    // place before a test can export.
    TrendWindow& Open() {
        f_.paths = DeriveExePaths(folder_.PathOf("tool"));
        TempFolder::WriteFile(f_.paths.IniPath, "; site notes\n[COMMS]\nINTERVAL=75\n");
        TFmain& window = f_.CreateOnSimulatedUnit();
        window.UseFileDialogs(files_);
        // These ticks go through Poll rather than f_.Tick, because live values read before the
        // trend window exists are also on its chart and must be in polled_ too.
        Poll(4);  // the serial number confirmed: live reads from now on
        window.Trend1()->trigger();
        EXPECT_NE(window.TrendView(), nullptr);
        return *window.TrendView();
    }

    // Ticks, keeping what each reply to a live read carried on the line.
    void Poll(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            f_.Tick();
            for (const SimulatedPort::SentReply& sent : f_.SimPort().RepliesSent()) {
                const std::vector<uint8_t>& bytes = sent.reply.bytes;
                // A reply does not carry the register it was asked for, so a live read is told by
                // its function code and a byte count large enough for the whole live block. The
                // size check comes first, as it guards the two indexes.
                const bool liveRead = bytes.size() > 3 && bytes[1] == kFnReadHolding &&
                                      bytes[2] >= 2 * reg::kLiveCount;
                if (!liveRead || sent.reply.faults.BytesAltered()) continue;
                // Finds a register in the reply: three leading bytes (address, function, byte
                // count), then two bytes a register, high byte first. Register kLiveBlock + 2 is
                // at 3 + 2 * 2 = 7, so bytes 7 and 8.
                const auto word = [&bytes](uint16_t reg) {
                    const std::size_t at = 3 + 2 * (reg - reg::kLiveBlock);
                    return static_cast<uint32_t>(bytes.at(at) << 8 | bytes.at(at + 1));
                };
                // Each analog value takes two registers, high word first, so Analog 2 starts at
                // kAnalog1 + 2. Words 0x003D and 0x0900 make 4000000, which is 4.0 mA.
                const uint32_t analog2 = word(reg::kAnalog1 + 2) << 16 | word(reg::kAnalog1 + 3);
                // An inverted input reads as the opposite of its line level. DigIn 3 is bit 2:
                // state 0x4 with inversion 0x4 gives 0, with inversion 0 it gives 1.
                const uint32_t digIn = word(reg::kDigInState + 1) ^ word(reg::kDigInInvertRead + 1);
                polled_.push_back({analog2 / 1e6, static_cast<double>((digIn >> 2) & 1u)});
            }
            // Without this the next tick would find the same replies again and count them twice in
            // polled_.
            f_.SimPort().ClearRepliesSent();
        }
    }

    // The values in time order, with the NaN that marks a gap left in.
    static std::vector<double> ValuesOf(QCPGraph* graph) {
        std::vector<double> values;
        for (auto point = graph->data()->constBegin(); point != graph->data()->constEnd(); ++point)
            values.push_back(point->value);
        return values;
    }

    // Declared before f_ and so destroyed after it, since f_.paths points into this folder.
    TempFolder folder_;
    WindowFixture f_;
    FakeFileDialogs files_;
    // What the chart is expected to hold, in the order polled, from the first tick in Open.
    std::vector<Polled> polled_;
};

TEST_F(TrendWindowTest, TwoValuesChosenHoldThePolledPointsWithAGapForASilence) {
    TrendWindow& view = Open();
    for (std::size_t signal : view.Chosen()) view.Choose(signal, false);
    // The offsets count from zero: + 1 is Analog 2 and + 2 is DigIn 3, the two values that Polled
    // keeps.
    view.Choose(kTrendAnalog1 + 1, true);
    view.Choose(kTrendDigIn1 + 2, true);
    ASSERT_EQ(view.Chosen(), (std::vector<std::size_t>{kTrendAnalog1 + 1, kTrendDigIn1 + 2}));

    Poll(6);
    // Two ticks pass in silence, yet the chart must show one gap for the whole silence, not one
    // for each failed read.
    f_.Slave().Faults().silence = 1;
    Poll(2);
    f_.Slave().Faults().silence = 0;
    Poll(6);
    view.Refresh();

    QCPGraph* analog = view.GraphOf(kTrendAnalog1 + 1);
    QCPGraph* digital = view.GraphOf(kTrendDigIn1 + 2);
    ASSERT_NE(analog, nullptr);
    ASSERT_NE(digital, nullptr);
    EXPECT_EQ(view.GraphOf(kTrendAnalog1), nullptr);
    // A step holds the last level until the next sample; a sloped line would show an input
    // somewhere between off and on.
    EXPECT_EQ(digital->lineStyle(), QCPGraph::lsStepLeft);
    EXPECT_EQ(analog->lineStyle(), QCPGraph::lsLine);

    // The polled values in order, one NaN where the unit fell silent.
    std::vector<double> analogValues = ValuesOf(analog);
    std::vector<double> digitalValues = ValuesOf(digital);
    // Keeps the comparison below from passing on a chart with next to nothing in it.
    ASSERT_GE(polled_.size(), 8u);
    ASSERT_EQ(analogValues.size(), polled_.size() + 1);
    std::size_t gaps = 0;
    // i walks the chart and p the polled values; p stands still at a gap. With the NaN at i = 5,
    // point 6 is compared with polled_[5].
    for (std::size_t i = 0, p = 0; i < analogValues.size(); ++i) {
        if (std::isnan(analogValues[i])) {
            ++gaps;
            EXPECT_TRUE(std::isnan(digitalValues[i])) << i;
            continue;
        }
        EXPECT_DOUBLE_EQ(analogValues[i], polled_[p].analog2) << i;
        EXPECT_EQ(digitalValues[i], polled_[p].digIn3) << i;
        ++p;
    }
    EXPECT_EQ(gaps, 1u);

    // The time axis runs up to now over the chosen span.
    const auto [from, to] = view.TimeRangeMs();
    // The range is in milliseconds: a span of 10 minutes is 600,000. Graph keys are in seconds,
    // hence the factor of 1000 below.
    EXPECT_EQ(to - from, view.SpanMinutesShown() * 60'000LL);
    EXPECT_GE(analog->data()->constBegin()->key * 1000.0, static_cast<double>(from));

    // The cursor on the last point reads out its time and both values.
    const int64_t lastMs = std::llround((analog->data()->constEnd() - 1)->key * 1000.0);
    view.MoveCursorTo(lastMs);
    const QString readout = view.CursorReadout()->text();
    EXPECT_TRUE(readout.contains(QString::number(polled_.back().analog2, 'f', 6) + " mA"))
        << readout.toStdString();
    EXPECT_TRUE(readout.contains(polled_.back().digIn3 != 0 ? "DigIn 3: on" : "DigIn 3: off"))
        << readout.toStdString();
}

// Strips whose value labels differ in width ("4.000000", "off") draw one
// moment at one x, in the window and in the exported picture, which has a
// title line naming the unit, the date and the span.
TEST_F(TrendWindowTest, EveryStripDrawsAMomentAtTheSameX) {
    TrendWindow& view = Open();
    view.Choose(kTrendCount1, true);
    view.Choose(kTrendDigIn1 + 2, true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    Poll(10);
    view.Refresh();
    // The layout of the strips is worked out in a replot, so pixel positions are asked for after
    // it.
    view.Plot()->replot();
    ASSERT_EQ(view.Chosen().size(), 3u);
    const auto [from, to] = view.TimeRangeMs();
    // One moment could agree by chance between strips of different width; the start, a third and
    // the end together show the same offset and scale.
    for (const int64_t moment : {from, from + (to - from) / 3, to}) {
        const double x = view.PixelOfTime(0, moment);
        for (std::size_t strip = 1; strip < 3; ++strip)
            EXPECT_DOUBLE_EQ(view.PixelOfTime(strip, moment), x) << "strip " << strip;
    }
    const QList<QCPAxisRect*> rects = view.Plot()->axisRects();
    for (QCPAxisRect* rect : rects) {
        EXPECT_EQ(rect->left(), rects.front()->left());
        EXPECT_EQ(rect->right(), rects.front()->right());
    }

    EXPECT_TRUE(view.PictureTitle().startsWith(
        "Unit 001234-56789A, " +
        QDateTime::fromMSecsSinceEpoch(from).toString(QStringLiteral("yyyy-MM-dd"))))
        << view.PictureTitle().toStdString();
    EXPECT_TRUE(view.PictureTitle().endsWith("(10 min)")) << view.PictureTitle().toStdString();
    files_.saveAs = folder_.PathOf("trend.png");
    view.ExportPngButton()->click();
    const QImage picture(QString::fromStdString(folder_.PathOf("trend.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), view.Plot()->width());
    EXPECT_GT(picture.height(), view.Plot()->height()) << "the title line above the chart";
    EXPECT_EQ(view.Plot()->axisRects().size(), 3) << "the title is in the picture only";
    // Asked again after the export, since making room for the title must not leave the strips in
    // the window shifted.
    EXPECT_DOUBLE_EQ(view.PixelOfTime(2, from), view.PixelOfTime(0, from));
}

// In a dark scheme the chart is dark as well, its text light.
TEST_F(TrendWindowTest, TheChartFollowsThePalette) {
    TrendWindow& view = Open();
    QPalette dark = view.palette();
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::Text, QColor(239, 240, 241));
    dark.setColor(QPalette::Window, QColor(49, 54, 59));
    view.setPalette(dark);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    Poll(3);
    view.Refresh();
    view.Plot()->replot();
    const QImage chart = view.Plot()->grab().toImage();
    // Three pixels in from the top right corner lies outside the axes. On the 0 to 255 scale the
    // Base colour set above has a lightness of 38 and the Window colour 54, both under the limit.
    EXPECT_LT(chart.pixelColor(chart.width() - 3, 3).lightness(), 60) << "the background";
    QCPAxis* time = view.Plot()->axisRect(0)->axis(QCPAxis::atBottom);
    EXPECT_EQ(time->tickLabelColor(), QColor(239, 240, 241));
    EXPECT_EQ(time->basePen().color(), QColor(239, 240, 241));
    EXPECT_GT(view.GraphOf(kTrendAnalog1)->pen().color().lightness(), 100) << "a line seen on it";
}

TEST_F(TrendWindowTest, TheCursorFollowsTheMouseOverTheChart) {
    TrendWindow& view = Open();
    Poll(4);
    view.Refresh();
    view.Plot()->replot();
    QCPAxis* time = view.Plot()->axisRect(0)->axis(QCPAxis::atBottom);
    const double lastKey = (view.GraphOf(kTrendAnalog1)->data()->constEnd() - 1)->key;
    // The position is cut to a whole pixel, and at 10 minutes over 600 pixels one pixel is a
    // second. The readout is therefore compared by its date and not to the millisecond.
    const QPoint over(static_cast<int>(time->coordToPixel(lastKey)), view.Plot()->height() / 2);

    // Through the window, as the platform delivers a move with no button held.
    ASSERT_NE(view.windowHandle(), nullptr);
    // The event goes to the top-level window, so the point is mapped from the chart's coordinates
    // to the window's.
    QTest::mouseMove(view.windowHandle(), view.Plot()->mapTo(&view, over));

    const QString readout = view.CursorReadout()->text();
    EXPECT_TRUE(readout.startsWith(QDateTime::fromMSecsSinceEpoch(std::llround(lastKey * 1000))
                                       .toString(QStringLiteral("yyyy-MM-dd'T'"))))
        << readout.toStdString();
    EXPECT_TRUE(readout.contains("Analog 1: ")) << readout.toStdString();
}

TEST_F(TrendWindowTest, PauseHoldsThePictureAndResumeCatchesUp) {
    TrendWindow& view = Open();
    Poll(3);
    view.Refresh();
    const int before = view.GraphOf(kTrendAnalog1)->data()->size();
    const std::size_t polledBefore = polled_.size();
    view.PauseButton()->setChecked(true);
    Poll(4);
    view.Refresh();
    EXPECT_EQ(view.GraphOf(kTrendAnalog1)->data()->size(), before);
    view.PauseButton()->setChecked(false);
    // No Refresh is called after the release: resuming alone must bring in every point polled
    // during the pause.
    EXPECT_EQ(view.GraphOf(kTrendAnalog1)->data()->size(),
              before + static_cast<int>(polled_.size() - polledBefore));
    // Without new polls the equality above would hold even if resuming did nothing.
    EXPECT_GT(polled_.size(), polledBefore);
}

TEST_F(TrendWindowTest, TheChoicesAreKeptInTheSettingsFileBesideWhatItHeld) {
    TrendWindow& view = Open();
    view.Choose(kTrendDigOut1 + 4, true);
    // Looked up by the minutes stored with the entry, so the test does not depend on the order or
    // wording of the list.
    view.SpanBox()->setCurrentIndex(view.SpanBox()->findData(60));

    const std::string ini = TempFolder::ReadFile(f_.paths.IniPath);
    // rfind from position 0 matches at the start of the file only: the comment and the other
    // section must stand there unchanged, ahead of the new one.
    EXPECT_EQ(ini.rfind("; site notes\n[COMMS]\nINTERVAL=75\n", 0), 0u) << ini;
    // Nothing is saved explicitly, so each choice must reach the file as it is made. Names count
    // from one: kTrendDigOut1 + 4 is DIGOUT5.
    EXPECT_NE(ini.find("[TREND]\nVALUES=ANALOG1,DIGOUT5\nSPAN=60\n"), std::string::npos) << ini;

    // A trend opened anew takes them up.
    const SettingsFile settings(f_.paths.IniPath);
    LastFolders folders(settings);
    // Built directly on settings read afresh from the file, so the choices checked below come from
    // there and not from the window still open.
    TrendWindow again(
        TrendWindowDeps{f_.Window().Trend(), f_.dialogs, settings, [] { return int64_t{0}; },
                        [] { return std::string("trend"); }, "\u00B0F", folders,
                        [] { return std::string("unit 001234-56789A"); }},
        files_);
    EXPECT_EQ(again.Chosen(), (std::vector<std::size_t>{kTrendAnalog1, kTrendDigOut1 + 4}));
    EXPECT_EQ(again.SpanMinutesShown(), 60);
}

TEST_F(TrendWindowTest, ExportsThePictureAndTheDataThroughTheFileDialogs) {
    TrendWindow& view = Open();
    Poll(5);
    view.Refresh();

    files_.saveAs = folder_.PathOf("trend.png");
    view.ExportPngButton()->click();
    const QImage picture(QString::fromStdString(folder_.PathOf("trend.png")));
    EXPECT_FALSE(picture.isNull());
    // Checked before the CSV export, which may add a suggestion of its own.
    ASSERT_EQ(files_.suggestions.size(), 1u);
    EXPECT_NE(files_.suggestions[0].find("001234-56789A-"), std::string::npos)
        << files_.suggestions[0];

    files_.saveAs = folder_.PathOf("trend.csv");
    view.ExportCsvButton()->click();
    const std::string csv = TempFolder::ReadFile(folder_.PathOf("trend.csv"));
    // The file starts with the three-byte UTF-8 mark, which is cut off before the lines are split
    // so that it does not stick to the first column name.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    const QStringList lines = QString::fromStdString(csv.substr(3)).split('\n', Qt::SkipEmptyParts);
    // One header line and one line for each polled value; the unit was never silent here, so no
    // gap adds to the count.
    ASSERT_EQ(lines.size(), static_cast<int>(polled_.size()) + 1) << csv;
    EXPECT_EQ(lines[0], "Time,Local Time,Status,Analog 1 (mA)");
    EXPECT_TRUE(f_.dialogs.errors.empty());
}

}  // namespace
