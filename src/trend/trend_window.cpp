// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_window.h"

#include <qcustomplot.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "trend/trend_export.h"
#include "unit/time_stamp.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/last_folders.h"
#include "widgets/settings_file.h"
#include "widgets/unused_name.h"

namespace {

// Draws the chosen trend signals as stacked strips over one time range and exports them as a
// picture or CSV. While the window is shown, a timer runs Refresh, which appends what the buffer
// gained since shownAdded_ and moves the time axis to now; pausing skips both. A changed tick, or
// a ring that outran the graphs, leads to RebuildStrips, which makes the strips anew from the
// whole buffer. strips_ holds plain pointers to objects the plot owns, so both must be cleared
// together.
constexpr int kDefaultSpanMinutes = 10;
constexpr const char* kDefaultValues = "ANALOG1";
// A little room below 0 and above 1 keeps a digital line off the edges of its strip.
constexpr double kDigitalLow = -0.2;
constexpr double kDigitalHigh = 1.2;

// One colour per strip, told apart on a white background and in print; the
// fifth is the scheme's text colour.
const std::array<QColor, 8> kColours = {
    QColor(0, 90, 200), QColor(200, 60, 0),  QColor(0, 140, 60),  QColor(150, 0, 150),
    QColor(),           QColor(180, 140, 0), QColor(0, 150, 170), QColor(120, 70, 20),
};

// On a dark base the colours are lightened, so the lines stand out as on white.
QColor StripColour(std::size_t strip, const QPalette& palette) {
    // The colours repeat after eight strips: strip 8 gives 8 % 8 = 0, the first colour again. A
    // default QColor is invalid, which is how the text colour's place is recognised below.
    const QColor colour = kColours[strip % kColours.size()];
    if (!colour.isValid()) return palette.color(QPalette::Text);
    return palette.color(QPalette::Base).lightness() < 128 ? colour.lighter(170) : colour;
}

// The plot's date axis counts seconds since the epoch, the buffer milliseconds: 1500 ms becomes
// 1.5.
double Seconds(int64_t ms) {
    return static_cast<double>(ms) / 1000.0;
}

// Rounds to the nearest millisecond, so a time that went through Seconds comes back unchanged.
// Cutting off instead would turn 1.0006 s into 1000 ms rather than 1001.
int64_t Milliseconds(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * 1000.0));
}

QString Caption(const TrendSignal& signal) {
    return QString::fromStdString(signal.unit.empty() ? signal.name
                                                      : signal.name + " (" + signal.unit + ")");
}

}  // namespace

const std::vector<int>& TrendWindow::SpanMinutes() {
    static const std::vector<int> spans = {1, 2, 5, 10, 15, 30, 60};
    return spans;
}

// signals_ is made from deps_, since the parameter has been moved from by then; this needs deps_
// to be declared before it. The controls must exist before the choices are loaded into them, and
// the choices before strips are built from them. The timer is set up here but starts in showEvent.
TrendWindow::TrendWindow(TrendWindowDeps deps, FileDialogs& files, QWidget* parent)
    : QWidget(parent, Qt::Window),
      deps_(std::move(deps)),
      files_(&files),
      signals_(TrendSignals(deps_.tempUnit)) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QStringLiteral("Trend"));
    BuildControls();
    LoadChoices();
    RebuildStrips();
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &TrendWindow::Refresh);
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::BuildControls() {
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("TrendValues"));
    list_->setAccessibleName(QStringLiteral("Values"));
    // A row's number is the signal's index. Chosen, Choose and LoadChoices rely on this, so the
    // list must not be sorted or given other rows.
    for (const TrendSignal& signal : signals_) {
        auto* item = new QListWidgetItem(Caption(signal), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    span_ = new QComboBox(this);
    span_->setObjectName(QStringLiteral("TrendSpan"));
    span_->setAccessibleName(QStringLiteral("Span"));
    // The minutes go in as item data, so the span is read back and looked up without parsing the
    // text.
    for (int minutes : SpanMinutes())
        span_->addItem(minutes == 60 ? QStringLiteral("1 hour") : QStringLiteral("%1 min").arg(minutes),
                       minutes);
    pause_ = new QPushButton(QStringLiteral("Pause"), this);
    pause_->setObjectName(QStringLiteral("TrendPause"));
    pause_->setCheckable(true);
    exportPng_ = new QPushButton(QStringLiteral("Export PNG..."), this);
    exportPng_->setObjectName(QStringLiteral("TrendExportPng"));
    exportCsv_ = new QPushButton(QStringLiteral("Export CSV..."), this);
    exportCsv_->setObjectName(QStringLiteral("TrendExportCsv"));
    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("TrendCursor"));
    readout_->setAccessibleName(QStringLiteral("Cursor readout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setWordWrap(true);

    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("TrendPlot"));
    plot_->setAccessibleName(QStringLiteral("Chart"));
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->setNoAntialiasingOnDrag(true);
    // A new plot comes with an axis rect of its own; it goes, as each strip brings one.
    plot_->plotLayout()->clear();
    edges_ = new QCPMarginGroup(plot_);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Values"), this));
    side->addWidget(list_, 1);
    side->addWidget(new QLabel(QStringLiteral("Span"), this));
    side->addWidget(span_);
    for (QPushButton* button : {pause_, exportPng_, exportCsv_}) side->addWidget(button);
    auto* chart = new QVBoxLayout;
    chart->addWidget(plot_, 1);
    chart->addWidget(readout_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addLayout(chart, 1);
    resize(900, 560);
    // There are no strips yet, so this sets just the background; AddStrip colours its own axes.
    FollowPalette();

    connect(list_, &QListWidget::itemChanged, this, [this] {
        // LoadChoices sets the ticks one by one, and each change arrives here. Without this check
        // a half-loaded choice would be written to the settings file and the strips rebuilt for
        // each row.
        if (loading_) return;
        SaveChoices();
        RebuildStrips();
    });
    connect(span_, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_) return;
        SaveChoices();
        // While paused the time axis stays where it is, and the new span takes effect when Pause
        // is let go.
        if (!Paused()) FollowNow();
        plot_->replot();
    });
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        // Catches up at once instead of waiting for the next tick of the timer.
        if (!paused) Refresh();
    });
    connect(exportPng_, &QPushButton::clicked, this, &TrendWindow::ExportPngClick);
    connect(exportCsv_, &QPushButton::clicked, this, &TrendWindow::ExportCsvClick);
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
        // The press alone pauses, before it is known whether a drag follows, so a refresh can't
        // move the axis under the mouse.
        if (event->button() == Qt::LeftButton) OperatorMovedTimeAxis();
    });
    connect(plot_, &QCustomPlot::mouseWheel, this, [this] { OperatorMovedTimeAxis(); });
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        if (strips_.empty()) return;
        // The strips share their edges and time range, so the first one's axis converts x for a
        // mouse over any of them.
        ShowCursor(strips_.front().rect->axis(QCPAxis::atBottom)->pixelToCoord(event->position().x()));
    });
}

// --- the choices and the settings file ---------------------------------------

void TrendWindow::LoadChoices() {
    loading_ = true;
    const QStringList keys = QString::fromStdString(
                                 deps_.settings.IniReadString(kSection, "VALUES", kDefaultValues))
                                 .split(',', Qt::SkipEmptyParts);
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        // A name in the file that belongs to no signal matches nothing and is passed over.
        const bool chosen = keys.contains(QString::fromStdString(signals_[i].key).trimmed());
        list_->item(static_cast<int>(i))->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    const int minutes = deps_.settings.IniReadInteger(kSection, "SPAN", kDefaultSpanMinutes);
    // findData gives -1 for a span that is not offered: 7 in the file falls back to 10 minutes.
    const int index = span_->findData(minutes);
    span_->setCurrentIndex(index >= 0 ? index : span_->findData(kDefaultSpanMinutes));
    loading_ = false;
}

// Only the trend's own keys change; the rest of the file stays as it is.
void TrendWindow::SaveChoices() {
    RunHandler(deps_.dialogs, [this] {
        std::string keys;
        // Joined by commas with none in front of the first key, the form LoadChoices splits again.
        for (std::size_t signal : Chosen()) keys += (keys.empty() ? "" : ",") + signals_[signal].key;
        deps_.settings.IniWriteString(kSection, "VALUES", keys);
        deps_.settings.IniWriteString(kSection, "SPAN", std::to_string(SpanMinutesShown()));
    });
}

// Read from the ticks at each call, so no second copy of the choice can fall out of step. The
// ascending order also sets the order of the strips and of the CSV columns.
std::vector<std::size_t> TrendWindow::Chosen() const {
    std::vector<std::size_t> chosen;
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->checkState() == Qt::Checked)
            chosen.push_back(static_cast<std::size_t>(row));
    return chosen;
}

// Goes through the tick like a click by the operator, so the change is saved and the strips are
// rebuilt by the list's own handler.
void TrendWindow::Choose(std::size_t signal, bool chosen) {
    list_->item(static_cast<int>(signal))->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
}

int TrendWindow::SpanMinutesShown() const {
    return span_->currentData().toInt();
}

// The button's state is the one record of the pause; there is no separate flag to keep in step.
bool TrendWindow::Paused() const {
    return pause_->isChecked();
}

// --- the strips ----------------------------------------------------------------

// One strip per chosen value, stacked over one time axis; the time axis is
// labelled under the lowest strip only.
void TrendWindow::RebuildStrips() {
    // Taken before the strips go, as the range lives in their axes. With no strips there is none
    // to keep.
    const std::optional<QCPRange> shown =
        strips_.empty() ? std::nullopt
                        : std::optional(strips_.front().rect->axis(QCPAxis::atBottom)->range());
    // Graphs and cursor lines refer to the axes of the rects, so they are removed before the
    // layout deletes those. strips_ is emptied next, since its pointers are dead, and AddStrip
    // counts on it for the row and colour.
    plot_->clearItems();
    plot_->clearGraphs();
    plot_->plotLayout()->clear();
    strips_.clear();
    for (std::size_t signal : Chosen()) AddStrip(signal);
    // A screen reader names the strips from the top down.
    QStringList stripNames;
    for (const Strip& strip : strips_) stripNames << Caption(signals_[strip.signal]);
    plot_->setAccessibleDescription(stripNames.join(QStringLiteral(", ")));

    // Each strip gets the time axes of all strips, so dragging or zooming in one moves them
    // together. This needs a pass of its own after the last strip is added. The empty second list
    // leaves the value axes still.
    QList<QCPAxis*> timeAxes;
    for (const Strip& strip : strips_) timeAxes << strip.rect->axis(QCPAxis::atBottom);
    for (const Strip& strip : strips_) {
        strip.rect->setRangeDragAxes(timeAxes, {});
        strip.rect->setRangeZoomAxes(timeAxes, {});
        strip.rect->axis(QCPAxis::atBottom)->setTickLabels(&strip == &strips_.back());
    }
    // The new graphs are empty, so the whole buffer goes in. Noting Added() right after keeps the
    // next Refresh from putting the same entries in twice.
    AppendEntries(0);
    shownAdded_ = deps_.buffer.Added();
    // A paused picture keeps its moment when a value is ticked or unticked; otherwise, or with no
    // earlier strip to take a range from, the axis goes to now.
    if (shown && Paused()) {
        SetTimeRange(shown->lower, shown->upper);
    } else {
        FollowNow();
    }
    // The new cursor lines start hidden, so the remembered cursor is put back.
    if (cursorSeconds_) ShowCursor(*cursorSeconds_);
    plot_->replot();
}

// Appends a strip at the bottom. Until push_back at the end, strips_.size() is the new strip's own
// number, used for its row in the layout and its colour.
void TrendWindow::AddStrip(std::size_t signal) {
    const TrendSignal& info = signals_[signal];
    auto* rect = new QCPAxisRect(plot_);
    plot_->plotLayout()->addElement(static_cast<int>(strips_.size()), 0, rect);
    QCPAxis* time = rect->axis(QCPAxis::atBottom);
    QCPAxis* value = rect->axis(QCPAxis::atLeft);

    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    ticker->setTimeZone(QTimeZone::systemTimeZone());
    time->setTicker(ticker);
    value->setLabel(Caption(info));
    // Digital strips keep this fixed range; SetTimeRange leaves them out when it fits the value
    // axes.
    if (info.digital) {
        auto onOff = QSharedPointer<QCPAxisTickerText>::create();
        onOff->addTick(0, QStringLiteral("off"));
        onOff->addTick(1, QStringLiteral("on"));
        value->setTicker(onOff);
        value->setRange(kDigitalLow, kDigitalHigh);
    }
    rect->setRangeDrag(Qt::Horizontal);
    rect->setRangeZoom(Qt::Horizontal);
    // The value labels differ in width from strip to strip; the strips'
    // edges follow the widest, so the time axis is one to the pixel.
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);
    for (QCPAxis* axis : {time, value}) FollowPalette(axis);

    QCPGraph* graph = plot_->addGraph(time, value);
    graph->setName(QString::fromStdString(info.name));
    // A digital value holds until the next point, so a change shows as an upright edge at the read
    // that found it, not as a slope.
    graph->setLineStyle(info.digital ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
    graph->setPen(QPen(StripColour(strips_.size(), palette()), 1));

    auto* cursor = new QCPItemStraightLine(plot_);
    cursor->setClipAxisRect(rect);
    // Both points are tied to this strip's axes, so they can be placed by time. The line itself
    // has no ends; the clip rect set above keeps it from running through the other strips.
    for (QCPItemPosition* end : {cursor->point1, cursor->point2}) {
        end->setAxisRect(rect);
        end->setAxes(time, value);
    }
    cursor->setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    cursor->setVisible(false);
    strips_.push_back({signal, rect, graph, cursor});
}

QCPGraph* TrendWindow::GraphOf(std::size_t signal) const {
    for (const Strip& strip : strips_)
        if (strip.signal == signal) return strip.graph;
    return nullptr;
}

// --- following the buffer ------------------------------------------------------

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Brings in what the buffer gained while the window was hidden, and sets the interval before
    // the timer starts.
    Refresh();
    refresh_.start();
}

void TrendWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        FollowPalette();
        // New pens and colours show only once the plot is drawn again.
        plot_->replot();
    }
}

// The chart on the window's base colour with its text colour, as the lists
// and panels are drawn: in a dark scheme it is dark too.
void TrendWindow::FollowPalette() {
    plot_->setBackground(palette().color(QPalette::Base));
    for (std::size_t i = 0; i < strips_.size(); ++i) {
        for (QCPAxis* axis : strips_[i].rect->axes()) FollowPalette(axis);
        // The strip's place picks the colour as in AddStrip, so a strip keeps its colour within
        // the new scheme.
        strips_[i].graph->setPen(QPen(StripColour(i, palette()), 1));
        strips_[i].cursor->setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    }
}

void TrendWindow::FollowPalette(QCPAxis* axis) const {
    const QColor text = palette().color(QPalette::Text);
    const QColor grid = palette().color(QPalette::Mid);
    // A pen of width 0 is drawn one pixel wide whatever the scaling.
    axis->setBasePen(QPen(text, 0));
    axis->setTickPen(QPen(text, 0));
    axis->setSubTickPen(QPen(text, 0));
    axis->setTickLabelColor(text);
    axis->setLabelColor(text);
    axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
}

double TrendWindow::PixelOfTime(std::size_t index, int64_t timeMs) const {
    // An index beyond the last strip throws std::out_of_range.
    return strips_.at(index).rect->axis(QCPAxis::atBottom)->coordToPixel(Seconds(timeMs));
}

QString TrendWindow::PictureTitle() const {
    const auto [from, to] = TimeRangeMs();
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(from);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(to);
    // Half a minute is added so the division rounds to the nearest: 599 600 ms gives 629 600 / 60
    // 000 = 10 minutes. A range under 30 seconds reads as 0 min.
    const int64_t minutes = (to - from + 30'000) / 60'000;
    const QString name =
        deps_.unitName ? QString::fromStdString(deps_.unitName()) : QStringLiteral("unit");
    return QStringLiteral("%1, %2 %3 to %4 (%5)")
        .arg(name.left(1).toUpper() + name.mid(1), start.toString(QStringLiteral("yyyy-MM-dd")),
             start.toString(QStringLiteral("HH:mm:ss")),
             end.toString(start.date() == end.date() ? QStringLiteral("HH:mm:ss")
                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             minutes == 60 ? QStringLiteral("1 hour") : QStringLiteral("%1 min").arg(minutes));
}

// Closed, the view draws nothing: the buffer only records.
void TrendWindow::hideEvent(QHideEvent* event) {
    refresh_.stop();
    QWidget::hideEvent(event);
}

// The line moves on by one pixel in span / width: a refresh more often than
// that would draw the same picture again. At a span of an hour a pixel is
// several seconds; the picture is still brought up to date every two.
int TrendWindow::RefreshIntervalMs() const {
    const int width = strips_.empty() ? plot_->width() : strips_.front().rect->width();
    // A 10 minute span on 600 pixels gives 600 000 / 600 = 1000 ms. One minute gives 100, raised
    // to 500; an hour gives 6000, cut to 2000. The max keeps a width of 0 from dividing by zero.
    const int64_t msPerPixel = SpanMinutesShown() * 60'000LL / std::max(width, 1);
    return static_cast<int>(std::clamp<int64_t>(msPerPixel, kRefreshMs, kSlowestRefreshMs));
}

void TrendWindow::Refresh() {
    // Set before the pause check and at each tick, so a resized window or another span changes the
    // pace without a handler of its own.
    refresh_.setInterval(RefreshIntervalMs());
    if (Paused()) return;
    const TrendBuffer& buffer = deps_.buffer;
    // Added() keeps counting while Size() is what the ring holds now. With 1200 added, 1190 shown
    // and 1000 held, 10 are fresh and reading starts at index 990.
    const uint64_t fresh = buffer.Added() - shownAdded_;
    if (fresh > buffer.Size()) {
        RebuildStrips();  // the ring turned over more than the graphs hold
        return;
    }
    AppendEntries(buffer.Size() - static_cast<std::size_t>(fresh));
    shownAdded_ = buffer.Added();
    FollowNow();
    // The cursor stays at its moment while the axis moves on; its value is looked up again from
    // the buffer as it now is.
    if (cursorSeconds_) ShowCursor(*cursorSeconds_);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// A break is a NaN point: the line stops there and starts again at the next
// good read. What the ring has dropped leaves the graphs as well.
void TrendWindow::AppendEntries(std::size_t from) {
    const TrendBuffer& buffer = deps_.buffer;
    // With no entries there is no oldest one for At(0) to give below.
    if (buffer.Size() == 0) return;
    for (const Strip& strip : strips_) {
        QVector<QCPGraphData> points;
        points.reserve(static_cast<int>(buffer.Size() - from));
        for (std::size_t i = from; i < buffer.Size(); ++i) {
            const TrendPoint& point = buffer.At(i);
            points.append(QCPGraphData(Seconds(point.timeMs), point.values[strip.signal]));
        }
        // `true` says the points are already in time order, which spares a sort; it holds as long
        // as the buffer's times do not go back.
        strip.graph->data()->add(points, true);
        // Removes what is older than the oldest entry held; that entry itself stays.
        strip.graph->data()->removeBefore(Seconds(buffer.At(0).timeMs));
    }
}

void TrendWindow::FollowNow() {
    const double now = Seconds(deps_.nowMs());
    SetTimeRange(now - SpanMinutesShown() * 60.0, now);
}

// The value axes of the analog strips fit what the time axis shows.
void TrendWindow::SetTimeRange(double lowerSeconds, double upperSeconds) {
    for (const Strip& strip : strips_) {
        strip.rect->axis(QCPAxis::atBottom)->setRange(lowerSeconds, upperSeconds);
        if (signals_[strip.signal].digital) continue;
        bool found = false;
        const QCPRange values =
            strip.graph->getValueRange(found, QCP::sdBoth, QCPRange(lowerSeconds, upperSeconds));
        // With no value in the range, as in a long gap, the axis keeps its last range.
        if (!found) continue;
        // Values from 4 to 20 get 5 % of 16 = 0.8 on each side. A flat line at 20 gets about 0.02,
        // and one at 0 still gets 1e-6, so the range never shrinks to nothing.
        const double pad = std::max(values.size() * 0.05, std::abs(values.center()) * 1e-3 + 1e-6);
        strip.rect->axis(QCPAxis::atLeft)->setRange(values.lower - pad, values.upper + pad);
    }
}

std::pair<int64_t, int64_t> TrendWindow::TimeRangeMs() const {
    // With nothing chosen there is no axis to ask, so the answer is the span up to now; the
    // picture title and the CSV export still have a range.
    if (strips_.empty()) {
        const int64_t now = deps_.nowMs();
        return {now - SpanMinutesShown() * 60'000LL, now};
    }
    const QCPRange range = strips_.front().rect->axis(QCPAxis::atBottom)->range();
    return {Milliseconds(range.lower), Milliseconds(range.upper)};
}

// Dragging or zooming the time axis looks at a moment of the past: the
// picture holds still until Pause is let go.
void TrendWindow::OperatorMovedTimeAxis() {
    pause_->setChecked(true);
}

// --- the cursor ----------------------------------------------------------------

void TrendWindow::MoveCursorTo(int64_t timeMs) {
    ShowCursor(Seconds(timeMs));
    // Draws at once, where ShowCursor alone only queues a drawing.
    plot_->replot();
}

void TrendWindow::ShowCursor(double seconds) {
    // Remembered so that Refresh and RebuildStrips can put the cursor back at the same time.
    cursorSeconds_ = seconds;
    const int64_t ms = Milliseconds(seconds);
    QStringList parts{QString::fromStdString(TimeStampText(QDateTime::fromMSecsSinceEpoch(ms)))};
    for (const Strip& strip : strips_) {
        // The heights 0 and 1 only make two different points with the same x, which gives an
        // upright line through the whole strip.
        strip.cursor->point1->setCoords(seconds, 0);
        strip.cursor->point2->setCoords(seconds, 1);
        strip.cursor->setVisible(true);
        const TrendSignal& info = signals_[strip.signal];
        const std::optional<double> value = deps_.buffer.ValueAt(strip.signal, ms);
        QString text = QStringLiteral("no value");
        if (value && info.digital) {
            text = *value != 0 ? QStringLiteral("on") : QStringLiteral("off");
        } else if (value) {
            text = QString::fromStdString(TrendValueText(info, *value) +
                                          (info.unit.empty() ? "" : " " + info.unit));
        }
        parts << QString::fromStdString(info.name) + ": " + text;
    }
    readout_->setText(parts.join(QStringLiteral("   ")));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// --- export --------------------------------------------------------------------

// In the folder of the last export, also of an earlier run.
std::optional<std::string> TrendWindow::AskExportPath(const std::string& title,
                                                      const std::string& ending,
                                                      const std::string& filter) {
    const std::string folder = deps_.folders.FolderFor(FileKind::Export);
    // The name is sought without its ending, which is passed along for the search and put on for
    // the dialog.
    const std::string suggested = UnusedBase(folder + "/" + deps_.suggestedName(), {ending});
    return files_->AskSaveFile(title, suggested + ending, filter);
}

void TrendWindow::ExportPngClick() {
    RunHandler(deps_.dialogs, [this] {
        const std::optional<std::string> path =
            AskExportPath("Export Trend Picture", ".png", "PNG images (*.png)");
        // A cancelled dialog writes nothing and leaves the remembered folder as it was.
        if (!path) return;
        // Thrown before Remember, so a folder is kept only after a picture was written there.
        if (!SavePicture(*path)) throw std::runtime_error("Unable to write to " + *path);
        deps_.folders.Remember(FileKind::Export, *path);
    });
}

// The chart as shown, under a title line that says whose values they are and
// when: a picture attached to a ticket tells it without the file name. The
// title is in the picture only.
bool TrendWindow::SavePicture(const std::string& path) {
    QCPLayoutGrid* layout = plot_->plotLayout();
    // Moves the strips down one row to make room for the title at the top.
    layout->insertRow(0);
    QFont bold = font();
    bold.setBold(true);
    auto* title = new QCPTextElement(plot_, PictureTitle(), bold);
    title->setTextColor(palette().color(QPalette::Text));
    layout->addElement(0, 0, title);
    // The size hint is public in the base class but not in QCPTextElement, hence the call through
    // a base pointer.
    const QCPLayoutElement* titleRow = title;
    // The picture is taller than the chart by the title's height, so the strips are not squeezed
    // to fit it.
    const bool saved = plot_->savePng(QString::fromLocal8Bit(path), plot_->width(),
                                      plot_->height() + titleRow->minimumOuterSizeHint().height());
    // Removing the title deletes it but leaves an empty row; simplify takes that out, so the
    // strips are back in the rows AddStrip gave them. This runs after a failed save too.
    layout->remove(title);
    layout->simplify();
    plot_->replot();
    return saved;
}

// The entries on the time axis as it is shown.
void TrendWindow::ExportCsvClick() {
    RunHandler(deps_.dialogs, [this] {
        const std::optional<std::string> path =
            AskExportPath("Export Trend Data", ".csv", "CSV files (*.csv)");
        if (!path) return;
        // The range is taken once the file name is chosen, so it is the one on the axis at the
        // time of writing.
        const auto [from, to] = TimeRangeMs();
        const QByteArray csv =
            QByteArray::fromStdString(TrendCsv(deps_.buffer, signals_, Chosen(), from, to));
        QSaveFile file(QString::fromLocal8Bit(*path));
        // QSaveFile writes beside the target and replaces it in commit, so a failed or short write
        // leaves an existing file as it was. The three steps run in this order and stop at the
        // first failure.
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
            throw std::runtime_error("Unable to write to " + *path);
        deps_.folders.Remember(FileKind::Export, *path);
    });
}
