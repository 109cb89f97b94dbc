// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic/traffic_window.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <iterator>
#include <stdexcept>

namespace {

// Shows the logged frames in a table and keeps it in step with the log by sequence number. On each
// timer tick Refresh asks the log for what changed from the model's Next() on, and CatchUp turns
// the answer into row removals and insertions; a row's text is made later, in data(). Copying and
// saving read the model rather than the log, so they give what the view holds, also while it is
// paused. The scroll and selection handlers connected in the constructor also run during Refresh,
// which therefore guards the state it shares with them.
std::string AskSavePath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save traffic"),
                                        QStringLiteral("traffic.txt"),
                                        QStringLiteral("Text files (*.txt);;All files (*)"))
        .toLocal8Bit()
        .toStdString();
}

std::string AskCapturePath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save capture"),
                                        QStringLiteral("capture.jsonl"),
                                        QStringLiteral("Captures (*.jsonl);;All files (*)"))
        .toLocal8Bit()
        .toStdString();
}

// Written whole or not at all.
void WriteWhole(const std::string& path, const std::string& text) {
    QSaveFile file(QString::fromLocal8Bit(path));
    const QByteArray bytes = QByteArray::fromStdString(text);
    // The tests run in this order and stop at the first failure. A short write counts as one, and
    // only commit() puts the new content under the final name, so a throw before it leaves an
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Unable to write to " + path);
}

// A row that went wrong is tinted over the palette's own base colour, so it
// stands out on a light and on a dark scheme alike.
QVariant RowBackground(FrameKind kind) {
    QColor tint;
    // A kind not named here gets an empty QVariant, which leaves the cell its normal background.
    if (kind == FrameKind::DamagedReply)
        tint = QColor(220, 40, 40);
    else if (kind == FrameKind::NoReply || kind == FrameKind::SilentAttempt ||
             kind == FrameKind::NotSent || kind == FrameKind::LateReply ||
             kind == FrameKind::ExceptionReply)
        tint = QColor(230, 160, 0);
    else
        return {};
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    constexpr float kTint = 0.35f;
    // Each channel moves 35% of the way from the base to the tint. On a white base the red tint
    // gives red 1 + (0.863 - 1) * 0.35 = 0.95 and green 1 + (0.157 - 1) * 0.35 = 0.70.
    return QColor::fromRgbF(base.redF() + (tint.redF() - base.redF()) * kTint,
                            base.greenF() + (tint.greenF() - base.greenF()) * kTint,
                            base.blueF() + (tint.blueF() - base.blueF()) * kTint);
}

// The bytes a cell shows: a reply of 177 bytes would be laid out whole, only
// to be cut at the column's edge, on every repaint; the cell stops after what
// a wide column holds (the tooltip and the detail line show all of it).
constexpr std::size_t kCellHexChars = 3 * 64;

QString CellBytes(const std::string& hex) {
    if (hex.size() <= kCellHexChars) return QString::fromStdString(hex);
    // A byte takes three characters with its space, so 191 characters are 64 whole bytes without
    // the space after the last. A frame of 64 bytes passes uncut above; one of 65 has 194
    // characters and ends here in an ellipsis.
    return QString::fromStdString(hex.substr(0, kCellHexChars - 1)) + QChar(0x2026);
}

}  // namespace

int TrafficModel::CatchUp(TrafficChanges changes) {
    // The subtraction is unsigned, so it is made only when the log's first frame is the later one.
    // More frames may be gone than the model ever held: with 50 rows from number 100 and a log
    // starting at 200, gone is 100 but dropped is 50.
    const uint64_t gone = changes.first > first_ ? changes.first - first_ : 0;
    const int dropped = static_cast<int>(std::min<uint64_t>(entries_.size(), gone));
    if (dropped > 0) {
        // The erase has to stand between the begin and end calls, which let the view and its
        // selection move their row numbers along with it.
        beginRemoveRows({}, 0, dropped - 1);
        entries_.erase(entries_.begin(), entries_.begin() + dropped);
        endRemoveRows();
    }
    // With rows left, the first number advances by what was dropped. With none left it jumps to
    // the log's first, past frames this model never saw, so that Next() still matches the frames
    // appended below.
    first_ = entries_.empty() ? changes.first : first_ + static_cast<uint64_t>(dropped);
    // An insertion of no rows would give Qt a last row before the first, so it is skipped. The
    // start row is read after the removal, when the row numbers are the new ones.
    if (!changes.added.empty()) {
        const int from = rowCount();
        beginInsertRows({}, from, from + static_cast<int>(changes.added.size()) - 1);
        std::move(changes.added.begin(), changes.added.end(), std::back_inserter(entries_));
        endInsertRows();
    }
    return dropped;
}

TrafficRow TrafficModel::Row(int row) const {
    // A row out of range throws std::out_of_range; a negative one becomes a huge index and throws
    // as well.
    return MakeTrafficRow(entries_.at(static_cast<std::size_t>(row)));
}

std::string TrafficModel::Text(const std::vector<int>& rows) const {
    std::vector<TrafficRow> lines;
    lines.reserve(rows.size());
    for (int row : rows) lines.push_back(Row(row));
    return TrafficText(lines);
}

// Goes through Text with every row number in order, so a full copy and a partial one have the same
// format.
std::string TrafficModel::AllText() const {
    std::vector<int> rows(entries_.size());
    for (std::size_t n = 0; n < rows.size(); ++n) rows[n] = static_cast<int>(n);
    return Text(rows);
}

std::vector<LinkFrame> TrafficModel::Frames() const {
    std::vector<LinkFrame> frames;
    frames.reserve(entries_.size());
    for (const TrafficEntry& entry : entries_) frames.push_back(entry.frame);
    return frames;
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    // A table has no rows beneath a cell, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TrafficEntry& entry = entries_.at(static_cast<std::size_t>(index.row()));
    // The view asks for several roles for each cell it paints. The colour needs only the frame's
    // kind, and roles not served return before a row's text is made.
    if (role == Qt::BackgroundRole) return RowBackground(entry.frame.kind);
    if (role == Qt::ToolTipRole) {
        const std::string line = TrafficText({MakeTrafficRow(entry)});
        // The last character, which ends the line in a text of several rows, is cut.
        // ShowCurrentRow puts this same string in the detail line.
        return QString::fromStdString(line.substr(0, line.size() - 1));
    }
    if (role != Qt::DisplayRole) return {};
    const TrafficRow row = MakeTrafficRow(entry);
    switch (index.column()) {
        case Time:
            return QString::fromStdString(row.time);
        case Direction:
            return QString::fromStdString(row.direction);
        case Outcome:
            return QString::fromStdString(row.outcome);
        case Bytes:
            return CellBytes(row.hex);
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    static const char* const kTitles[] = {"Time", "Dir", "Outcome", "Bytes"};
    // The titles stand in the order of the Column enum; a new column needs its title at the same
    // place.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}

// The log and the dialogs are held by reference and must outlive the window. Qt::Window makes it a
// window of its own even with a parent.
TrafficWindow::TrafficWindow(TrafficLog& log, Dialogs& dialogs, QWidget* parent,
                             std::function<std::string(QWidget*)> chooseSavePath)
    : QWidget(parent, Qt::Window),
      log_(log),
      dialogs_(dialogs),
      chooseSavePath_(chooseSavePath ? std::move(chooseSavePath) : AskSavePath),
      table_(new QTableView(this)),
      detail_(new QLabel(this)),
      adapter_(new QLabel(this)) {
    setObjectName(QStringLiteral("TrafficWindow"));
    setWindowTitle(QStringLiteral("Traffic"));
    table_->setObjectName(QStringLiteral("TrafficTable"));
    table_->setAccessibleName(QStringLiteral("Frames"));
    // Setting a model gives the table a new selection model, so this must come before the
    // connections to selectionModel() below.
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    // Fixed heights spare the table measuring rows by their contents.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(TrafficModel::Time, 100);
    table_->setColumnWidth(TrafficModel::Direction, 40);
    table_->setColumnWidth(TrafficModel::Outcome, 190);
    adapter_->setObjectName(QStringLiteral("TrafficAdapter"));
    adapter_->setTextFormat(Qt::PlainText);
    detail_->setObjectName(QStringLiteral("TrafficDetail"));
    detail_->setAccessibleName(QStringLiteral("Frame detail"));
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    pause_ = AddButton("TrafficPause", "&Pause");
    pause_->setCheckable(true);
    clear_ = AddButton("TrafficClear", "C&lear");
    copy_ = AddButton("TrafficCopy", "&Copy");
    save_ = AddButton("TrafficSave", "&Save as text...");
    saveCapture_ = AddButton("TrafficSaveCapture", "Save capt&ure...");
    saveCapture_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {pause_, clear_, copy_, save_, saveCapture_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(adapter_);
    layout->addWidget(table_);
    layout->addWidget(detail_);
    resize(720, 420);

    auto* copyKey = new QAction(this);
    copyKey->setShortcut(QKeySequence::Copy);
    // The key also works while a child such as the table has the focus, not just the window
    // itself.
    copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyKey);
    connect(copyKey, &QAction::triggered, this, &TrafficWindow::CopyClick);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TrafficWindow::ShowCurrentRow);
    // Whether the view follows the newest frame is the operator's choice, made
    // by scrolling: a change of the list's height (the window resized, the
    // line under it wrapping another line) leaves a following view at the end.
    QScrollBar* bar = table_->verticalScrollBar();
    // Refresh moves the bar too; without the flag its scrolling would count as the operator's
    // choice.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!refreshing_) following_ = value == bar->maximum();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // This raises valueChanged with the value at the maximum, so following_ stays true.
        if (following_) bar->setValue(maximum);
    });
    // A new selection starts afresh; Refresh counts what the log drops of it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectedRowsGone_ = 0; });
    // Releasing Pause catches up at once instead of waiting for the next tick.
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        if (!paused) Refresh();
    });
    connect(clear_, &QPushButton::clicked, this, &TrafficWindow::ClearClick);
    connect(copy_, &QPushButton::clicked, this, &TrafficWindow::CopyClick);
    connect(save_, &QPushButton::clicked, this, &TrafficWindow::SaveClick);
    connect(saveCapture_, &QPushButton::clicked, this, &TrafficWindow::SaveCaptureClick);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &TrafficWindow::Refresh);
}

QPushButton* TrafficWindow::AddButton(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

void TrafficWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes in what was logged while the window was hidden, before the first tick is due.
    Refresh();
    refresh_.start();
}

// Closed, the view reads nothing: the log only records.
void TrafficWindow::hideEvent(QHideEvent* event) {
    refresh_.stop();
    QWidget::hideEvent(event);
}

// Following, the view shows the newest frame; scrolled back, it keeps the rows
// it shows in place while the oldest are dropped. The current row dropped
// moves to the oldest row left: the view must not scroll after it.
void TrafficWindow::Refresh() {
    if (pause_->isChecked()) return;
    // Read before the rows change, since it is the place to restore; it is -1 when no row is at
    // the top, as in an empty table.
    const int topRow = table_->rowAt(0);
    TrafficChanges changes = log_.ChangesFrom(model_.Next());
    // The log's first frame can move with nothing added, when frames only leave it, so both are
    // compared.
    if (changes.added.empty() && changes.first == model_.First()) return;  // nothing new
    const uint64_t gone = changes.first > model_.First() ? changes.first - model_.First() : 0;
    // Counted before CatchUp, because removed rows leave the selection. The limit keeps the count
    // within an int.
    const int selectedGoing =
        SelectedAmongFirst(static_cast<int>(std::min<uint64_t>(gone, INT_MAX)));
    // Removing selected rows raises selectionChanged, whose handler sets the count to zero. It is
    // saved here and put back with the new losses added after CatchUp.
    const int selectedGoneBefore = selectedRowsGone_;
    const bool autoScroll = table_->hasAutoScroll();
    table_->setAutoScroll(false);
    refreshing_ = true;
    const int dropped = model_.CatchUp(std::move(changes));
    selectedRowsGone_ = selectedGoneBefore + selectedGoing;
    if (following_)
        table_->scrollToBottom();
    else if (dropped > 0 && topRow >= 0)
        table_->scrollTo(model_.index(std::max(0, topRow - dropped), 0),
                         QAbstractItemView::PositionAtTop);
    refreshing_ = false;
    table_->setAutoScroll(autoScroll);
}

int TrafficWindow::SelectedAmongFirst(int dropped) const {
    int count = 0;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (index.row() < dropped) ++count;
    return count;
}

void TrafficWindow::ShowCurrentRow(const QModelIndex& current) {
    // Moving to another row also replaces a message CopyClick left here.
    detail_->setText(current.isValid() ? model_.data(current, Qt::ToolTipRole).toString()
                                       : QString());
}

void TrafficWindow::ClearClick() {
    log_.Clear();
    // Catches up directly, as Refresh would return early while paused. A frame logged between the
    // two calls is simply appended. The count is reset by hand because no selectionChanged comes
    // when nothing held is selected.
    model_.CatchUp(log_.ChangesFrom(model_.Next()));
    selectedRowsGone_ = 0;
}

// Selected rows the log has dropped cannot be copied: what is copied is what
// is still held of the selection, never all rows in its place, and the line
// under the list says what was left out.
void TrafficWindow::CopyClick() {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection may list its rows in another order than the table; sorted, the text runs from
    // oldest to newest.
    std::sort(rows.begin(), rows.end());
    if (selectedRowsGone_ > 0) {
        const QString keeps = QStringLiteral(" (the traffic log keeps the newest %1 frames)")
                                  .arg(log_.Capacity());
        // Returning here keeps an emptied selection from reaching the line below, where no rows
        // means all rows.
        if (rows.empty()) {
            detail_->setText(QStringLiteral("Nothing copied: the selected rows have left the "
                                            "traffic log") +
                             keeps + QStringLiteral("."));
            return;
        }
        // With five rows selected and two of them dropped, this says 3 still held and 2 more gone.
        detail_->setText(QStringLiteral("Copied the %1 selected rows still held; %2 more had left "
                                        "the traffic log")
                             .arg(rows.size())
                             .arg(selectedRowsGone_) +
                         keeps + QStringLiteral("."));
    }
    const std::string text = rows.empty() ? model_.AllText() : model_.Text(rows);
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TrafficWindow::SaveClick() {
    // An exception from WriteWhole leaves the lambda for RunHandler. The text is made after the
    // path is chosen, so it includes any rows taken in while the dialog was open.
    RunHandler(dialogs_, [this] {
        const std::string path = chooseSavePath_(this);
        if (!path.empty()) WriteWhole(path, model_.AllText());
    });
}

void TrafficWindow::SetCaptureSave(CaptureOfFrames capture,
                                   std::function<std::string(QWidget*)> choosePath) {
    captureOfFrames_ = std::move(capture);
    chooseCapturePath_ = choosePath ? std::move(choosePath) : AskCapturePath;
    // An empty capture turns the button off again, so a click cannot call an empty function.
    saveCapture_->setEnabled(static_cast<bool>(captureOfFrames_));
}

void TrafficWindow::SaveCaptureClick() {
    RunHandler(dialogs_, [this] {
        const std::string path = chooseCapturePath_(this);
        // The capture text is finished before WriteWhole opens the file, so a failure in making it
        // leaves the file untouched.
        if (!path.empty()) WriteWhole(path, captureOfFrames_(model_.Frames()));
    });
}
