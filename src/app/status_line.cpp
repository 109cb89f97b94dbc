/*
 * Lays out the link's state as a two-row status bar and refreshes it from a LinkStatus. The
 * constructor builds the labels and a setup button once, and Show then only replaces their texts
 * and switches the button's visibility. Nothing is kept between calls except the widgets, so each
 * Show must be given the complete status.
 */
#include "app/status_line.h"

#include <QGridLayout>

#include "ui/form_controls.h"

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusLine"));
    setSizeGripEnabled(false);
    auto* body = new QWidget(this);
    port_ = AddLabel("StatusPort");
    state_ = AddLabel("StatusState");
    state_->setFont(BoldFont(font()));
    unit_ = AddLabel("StatusUnit");
    lastGood_ = AddLabel("StatusLastGood");
    counters_ = AddLabel("StatusCounters");
    detection_ = AddLabel("StatusDetection");
    setup_ = new QPushButton(QStringLiteral("Setup..."), this);
    setup_->setObjectName(QStringLiteral("StatusSetup"));
    // Stays hidden until Show meets the PortNotFound state; a hidden widget takes no room in the
    // grid.
    setup_->hide();

    // Two rows, so that every text fits the window's width: what the link is
    // doing above, how clean it has been below.
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->addWidget(port_, 0, 0);
    grid->addWidget(state_, 0, 1);
    grid->addWidget(setup_, 0, 2);
    grid->addWidget(unit_, 0, 3);
    grid->addWidget(lastGood_, 1, 0);
    // Spans columns 1 and 2, below both the state and the button.
    grid->addWidget(counters_, 1, 1, 1, 2);
    grid->addWidget(detection_, 1, 3);
    // The last column takes the spare width, keeping the others packed to the left.
    grid->setColumnStretch(3, 1);
    addWidget(body, 1);
}

// The label starts as a child of the bar; adding it to the grid moves it under body.
QLabel* StatusLine::AddLabel(const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void StatusLine::Show(const LinkStatus& status) {
    port_->setText(QString::fromStdString(status.PortText()));
    state_->setText(QString::fromStdString(status.StateText()));
    unit_->setText(QString::fromStdString(status.UnitText()));
    lastGood_->setText(QString::fromStdString(status.LastGoodText()));
    counters_->setText(QString::fromStdString(status.CountersText()));
    detection_->setText(QString::fromStdString(status.DetectionText()));
    setup_->setVisible(status.CurrentState() == LinkStatus::State::PortNotFound);
}
