/*
 * Shows the traffic log in a table and lets the operator hold, empty, copy or save what is listed.
 * While the window is visible a timer calls Refresh, which compares the log's generation number
 * with the one last shown and, when they differ, hands the model a fresh set of rows. Copy and
 * Save work from the model's rows rather than the log, so they deliver what the table shows, also
 * during a pause. Clear acts on the log first and then brings the table and the remembered
 * generation into step with it.
 */
#include "app/traffic_window.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>
#include <set>
#include <stdexcept>

namespace {

// A cancelled dialog gives a null QString, which becomes the empty string that SaveClick takes as
// a cancel. The path leaves here in the local 8-bit encoding, so whoever opens it has to decode it
// with fromLocal8Bit.
std::string AskSavePath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save traffic"),
                                        QStringLiteral("traffic.txt"),
                                        QStringLiteral("Text files (*.txt);;All files (*)"))
        .toLocal8Bit()
        .toStdString();
}

}  // namespace

void TrafficModel::SetRows(std::vector<TrafficRow> rows) {
    // The rows may change only between the begin and end calls. A reset also makes the view drop
    // its selection, so rows the operator had marked are unmarked by each reload.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell; a flat table has none, so the answer must be
    // 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // at() throws std::out_of_range for an index kept from a longer list, where operator[] would
    // read past the end.
    const TrafficRow& row = rows_.at(static_cast<std::size_t>(index.row()));
    switch (index.column()) {
        case Time:
            return QString::fromStdString(row.time);
        case Direction:
            return QString::fromStdString(row.direction);
        case Outcome:
            return QString::fromStdString(row.outcome);
        case Bytes:
            return QString::fromStdString(row.hex);
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    // Indexed by section, so the titles must stay in the order of the Column enum, with one for
    // each value before ColumnCount.
    static const char* const kTitles[] = {"Time", "Dir", "Outcome", "Bytes"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}

TrafficWindow::TrafficWindow(TrafficLog& log, Dialogs& dialogs, QWidget* parent,
                             std::function<std::string(QWidget*)> chooseSavePath)
    : QWidget(parent, Qt::Window),
      log_(log),
      dialogs_(dialogs),
      chooseSavePath_(chooseSavePath ? std::move(chooseSavePath) : AskSavePath),
      table_(new QTableView(this)) {
    setObjectName(QStringLiteral("TrafficWindow"));
    setWindowTitle(QStringLiteral("Traffic"));
    table_->setObjectName(QStringLiteral("TrafficTable"));
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // The widths are set after setModel because a header without a model has no sections to
    // resize. Bytes gets none, being the last section, which stretches.
    table_->setColumnWidth(TrafficModel::Time, 100);
    table_->setColumnWidth(TrafficModel::Direction, 40);
    table_->setColumnWidth(TrafficModel::Outcome, 190);

    pause_ = AddButton("TrafficPause", "Pause");
    // The button's checked state is the pause flag itself: Refresh asks isChecked(), and no second
    // copy is kept.
    pause_->setCheckable(true);
    clear_ = AddButton("TrafficClear", "Clear");
    copy_ = AddButton("TrafficCopy", "Copy");
    save_ = AddButton("TrafficSave", "Save as text...");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {pause_, clear_, copy_, save_}) buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(table_);
    resize(720, 420);

    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        if (!paused) Refresh();
    });
    connect(clear_, &QPushButton::clicked, this, &TrafficWindow::ClearClick);
    connect(copy_, &QPushButton::clicked, this, &TrafficWindow::CopyClick);
    connect(save_, &QPushButton::clicked, this, &TrafficWindow::SaveClick);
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
    // Filled once by hand, since the first timeout comes only after kRefreshMs.
    Refresh();
    refresh_.start();
}

// Closed, the view reads nothing: the log only records.
void TrafficWindow::hideEvent(QHideEvent* event) {
    refresh_.stop();
    QWidget::hideEvent(event);
}

void TrafficWindow::Refresh() {
    // Leaves before the generation is noted, so whatever was logged during a pause still counts as
    // new afterwards.
    if (pause_->isChecked()) return;
    const uint64_t generation = log_.Generation();
    // An empty table is reloaded even when the numbers agree: shownGeneration_ starts at 0, so a
    // log that is also at 0 but holds rows would otherwise not appear.
    if (generation == shownGeneration_ && !model_.Rows().empty()) return;
    shownGeneration_ = generation;
    // Measured before SetRows, whose reset changes the scroll range. A list that fits the view has
    // value 0 and maximum 0, so it counts as being at the end and starts following as it grows.
    const bool atEnd =
        table_->verticalScrollBar()->value() == table_->verticalScrollBar()->maximum();
    model_.SetRows(log_.Rows());
    if (atEnd) table_->scrollToBottom();
}

void TrafficWindow::ClearClick() {
    log_.Clear();
    shownGeneration_ = log_.Generation();
    // Emptied directly, since Refresh would return at once during a pause.
    model_.SetRows({});
}

void TrafficWindow::CopyClick() {
    std::set<int> selected;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        selected.insert(index.row());
    std::vector<TrafficRow> rows;
    // Walking the model instead of the selection keeps the table's order: rows picked as 5, then
    // 2, are copied as 2, 5.
    for (int row = 0; row < model_.rowCount(); ++row) {
        if (selected.empty() || selected.count(row) > 0)
            rows.push_back(model_.Rows()[static_cast<std::size_t>(row)]);
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(TrafficText(rows)));
}

void TrafficWindow::SaveClick() {
    RunHandler(dialogs_, [this] {
        const std::string path = chooseSavePath_(this);
        if (path.empty()) return;
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed save leaves an existing file as it was.
        QSaveFile file(QString::fromLocal8Bit(path));
        const QByteArray text = QByteArray::fromStdString(TrafficText(model_.Rows()));
        // The order matters, as each step runs only if the one before it succeeded. A short write
        // and the -1 of a failed one both differ from text.size().
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            throw std::runtime_error("Unable to write to " + path);
    });
}
