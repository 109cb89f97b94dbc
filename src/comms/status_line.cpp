// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/status_line.h"

#include <QEvent>
#include <QGridLayout>
#include <utility>

#include "widgets/elided_label.h"
#include "widgets/form_controls.h"

namespace {

// The bar's one item: it holds the rows of labels and tells the bar of a new
// size only when the rows' size has changed. A label whose text changes asks
// its layout to lay the rows out again; passed on as it is, that request
// reaches QStatusBar, which answers it by repainting the whole bar, and then
// the main window, which lays itself out again: on every poll, for a counter
// that moved on by one. The rows are still laid out again, so a label whose
// text grew or shrank gets its new place and is repainted there.
class StatusRows final : public QWidget {
public:
    explicit StatusRows(QWidget* parent) : QWidget(parent), rows_(new QWidget(this)) {}

    QWidget* Rows() const { return rows_; }
    QSize sizeHint() const override { return rows_->sizeHint(); }
    // The window's width never follows what the line says: a text longer
    // than its place is cut there and shown whole in its tooltip.
    QSize minimumSizeHint() const override { return {0, rows_->minimumSizeHint().height()}; }

protected:
    // The rows ask here once they have been laid out again (this widget has
    // no layout of its own, so Qt posts their request to it).
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) PassOnSizeChange();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { rows_->setGeometry(rect()); }

private:
    void PassOnSizeChange() {
        const std::pair<QSize, QSize> hints{rows_->sizeHint(), rows_->minimumSizeHint()};
        if (hints == passedOn_) return;
        passedOn_ = hints;
        updateGeometry();
    }

    QWidget* rows_;
    std::pair<QSize, QSize> passedOn_;  // invalid sizes until the first request
};

// What the system told of the line, as a paragraph of its own.
QString LineAdvice(const LinkStatus& status) {
    if (status.LineAdvice().empty()) return {};
    return QString::fromStdString(status.LineAdvice()) + QStringLiteral("\n\n");
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusLine"));
    setSizeGripEnabled(false);
    auto* item = new StatusRows(this);
    QWidget* body = item->Rows();
    port_ = AddLabel("StatusPort");
    state_ = AddLabel("StatusState");
    state_->setFont(BoldFont(font()));
    unit_ = AddLabel("StatusUnit");
    lastGood_ = AddLabel("StatusLastGood");
    counters_ = AddLabel("StatusCounters");
    detection_ = AddLabel("StatusDetection");
    // What a command did and where its files went: cut in the middle, so
    // the file name at the end stays in view.
    notice_ = AddLabel("StatusNotice", new ElidedLabel(this));
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(NoticeMs);
    connect(&noticeTimer_, &QTimer::timeout, notice_, &QLabel::clear);
    log_ = AddLabel("StatusLog", new ElidedLabel(this));
    report_ = AddLabel("StatusReport", new ElidedLabel(this));
    reportTimer_.setSingleShot(true);
    reportTimer_.setInterval(NoticeMs);
    connect(&reportTimer_, &QTimer::timeout, this, [this] { ShowReportState({}); });
    outputs_ = AddLabel("StatusOutputs");
    outputs_->setFont(BoldFont(font()));
    setup_ = new QPushButton(tr("&Setup..."), this);
    setup_->setObjectName(QStringLiteral("StatusSetup"));
    setup_->hide();

    // Rows, so that every text fits the window's width: what the link is
    // doing, how clean it has been, what a command just did.
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->addWidget(port_, 0, 0);
    grid->addWidget(state_, 0, 1);
    grid->addWidget(setup_, 0, 2);
    grid->addWidget(unit_, 0, 3);
    grid->addWidget(lastGood_, 1, 0);
    grid->addWidget(counters_, 1, 1, 1, 2);
    grid->addWidget(detection_, 1, 3);
    grid->addWidget(notice_, 2, 0, 1, 4);
    // A fourth row for the files, shown only once there is one, and a fifth
    // for outputs a test left driven, whose unit is named in full.
    grid->addWidget(log_, 3, 0, 1, 2);
    grid->addWidget(report_, 3, 2, 1, 2);
    grid->addWidget(outputs_, 4, 0, 1, 4);
    log_->hide();
    report_->hide();
    outputs_->hide();
    grid->setColumnStretch(3, 1);
    addWidget(item, 1);
}

QLabel* StatusLine::AddLabel(const char* name, QLabel* label) {
    if (label == nullptr) label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    // Words from the link and the commands, never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void StatusLine::Show(const LinkStatus& status, uint32_t nowTickMs) {
    const bool newState = ShowState(status);
    if (newState || CountsDue(nowTickMs)) ShowCounts(status, nowTickMs);
}

// What to do about the state, where there is something to do.
QString StatusLine::StateHint(const LinkStatus& status) {
    switch (status.CurrentState()) {
        case LinkStatus::State::NoReply:
            return LineAdvice(status) +
                   tr("The unit does not answer at this line speed: try Comms > "
                      "AutoBaud (F6), and check the cable and the port under "
                      "Comms > Setup.");
        case LinkStatus::State::Damaged:
            return LineAdvice(status).trimmed();
        case LinkStatus::State::PortClosed:
            return QString::fromStdString(status.PortFailureMessage());
        case LinkStatus::State::PortNotFound:
            return QString::fromStdString(status.PortsThereInstead()) +
                   tr(" Choose the port under Comms > Setup.");
        default:
            return {};
    }
}

bool StatusLine::ShowState(const LinkStatus& status) {
    port_->setText(QString::fromStdString(status.PortText()));
    const QString state = QString::fromStdString(status.StateText());
    const bool newState = state != state_->text();
    // Where the last report went is news of an earlier state.
    if (newState) ShowReportState({});
    state_->setText(state);
    unit_->setText(QString::fromStdString(status.UnitText()));
    unit_->setToolTip(unit_->text());
    lastGood_->setText(QString::fromStdString(status.LastGoodText()));
    detection_->setText(QString::fromStdString(status.DetectionText()));
    setup_->setVisible(status.CurrentState() == LinkStatus::State::PortNotFound);
    state_->setToolTip(StateHint(status));
    return newState;
}

void StatusLine::ShowCounts(const LinkStatus& status, uint32_t nowTickMs) {
    counters_->setText(QString::fromStdString(status.CountersText(nowTickMs)));
    counters_->setToolTip(QString::fromStdString(status.CountersDetailText(nowTickMs)));
    countsShownAt_ = nowTickMs;
}

void StatusLine::ShowNotice(const QString& text) {
    notice_->setText(text);
    noticeTimer_.start();
}

void StatusLine::ShowAnotherUnit(const std::string& serial) {
    ShowNotice(tr("Another unit: S/No %1").arg(QString::fromStdString(serial)));
}

void StatusLine::ShowLogState(const std::string& text) {
    log_->setText(QString::fromLocal8Bit(text));
    log_->setVisible(!text.empty());
}

void StatusLine::ShowReportState(const std::string& text) {
    report_->setText(QString::fromLocal8Bit(text));
    report_->setVisible(!text.empty());
    if (text.empty()) {
        reportTimer_.stop();
    } else {
        reportTimer_.start();
    }
}

void StatusLine::ShowOutputsNotRestored(bool owed, const std::string& owedTo) {
    const QString text = owedTo.empty()
                             ? tr("Outputs not restored")
                             : tr("Outputs of %1 not restored").arg(QString::fromStdString(owedTo));
    outputs_->setText(owed ? text : QString());
    outputs_->setVisible(owed);
}
