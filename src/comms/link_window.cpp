// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/link_window.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "widgets/accessible_names.h"

namespace {

// Builds the link window as captioned rows in groups, with a box of causes below, and fills them
// all from one set of texts. The constructor creates each row under an object name and Show finds
// it again by that name, so the two lists must agree. Data takes one path: Refresh takes the
// port's facts and the tallies at the present link time, has DescribeLink turn them into texts and
// hands these to Show. A timer repeats that, started in showEvent and stopped in hideEvent.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Room for a row of the longest kind without wrapping, and for a few causes with their fixes.
constexpr int kRowCharacters = 110;
constexpr int kCauseLines = 10;

QString CausesText(const std::vector<LikelyCause>& causes) {
    if (causes.empty()) return LinkWindow::tr("None seen.");
    QStringList lines;
    // The two-text form of arg() fills both places in one pass, so a "%2" inside a cause's own
    // text is left as it stands.
    for (const LikelyCause& cause : causes)
        lines.append(LinkWindow::tr("• %1.\n   Fix: %2.").arg(Text(cause.cause), Text(cause.fix)));
    return lines.join(QStringLiteral("\n"));
}

}  // namespace

// tally is kept by reference and must outlive the window. facts and nowMs are already called by
// the Refresh at the end of the constructor, so both must work by then.
LinkWindow::LinkWindow(std::function<PortFacts()> facts, LinkTally& tally,
                       std::function<uint32_t()> nowMs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      facts_(std::move(facts)),
      tally_(tally),
      nowMs_(std::move(nowMs)) {
    setObjectName(QStringLiteral("LinkWindow"));
    setWindowTitle(tr("Link"));
    auto* layout = new QVBoxLayout(this);
    // The form is set on its group box at once, so form->parentWidget() in AddRow gives that box
    // as the label's parent.
    const auto addGroup = [this, layout](const QString& title) {
        auto* group = new QGroupBox(title, this);
        layout->addWidget(group);
        return new QFormLayout(group);
    };
    QFormLayout* port = addGroup(tr("Port"));
    AddRow(port, "Ladapter", tr("Adapter"));
    AddRow(port, "Llatency", tr("Latency timer"));
    AddRow(port, "Llines", tr("Control lines"));
    AddRow(port, "Lline", tr("Line"));
    QFormLayout* timing = addGroup(tr("Replies in the last minute"));
    AddRow(timing, "LfirstByte", tr("First byte"));
    AddRow(timing, "LlastByte", tr("Last byte"));
    AddRow(timing, "Lgaps", tr("Between bytes"));
    QFormLayout* besides = addGroup(tr("Besides good replies, since the start"));
    AddRow(besides, "Lecho", tr("Echo"));
    AddRow(besides, "Lstray", tr("Stray bytes"));
    AddRow(besides, "Ldamaged", tr("Damaged"));
    AddRow(besides, "Lexceptions", tr("Exceptions"));
    // The causes wrap and may run long: they scroll in a box of their own.
    auto* causesGroup = new QGroupBox(tr("Likely causes"), this);
    auto* causesLayout = new QVBoxLayout(causesGroup);
    causes_ = new QPlainTextEdit(causesGroup);
    causes_->setObjectName(QStringLiteral("Tcauses"));
    causes_->setReadOnly(true);
    NameForReaders(causes_, tr("Likely causes"));
    // Measured in the window's font, so the room grows with the text size: at 7 pixels a character
    // the width is 110 * 7 = 770 pixels.
    const QFontMetrics metrics(font());
    causes_->setMinimumSize(metrics.averageCharWidth() * kRowCharacters,
                            metrics.lineSpacing() * kCauseLines);
    causesLayout->addWidget(causes_);
    layout->addWidget(causesGroup, 1);

    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &LinkWindow::Refresh);
    Refresh();  // the first show sizes the window to its texts
}

QLabel* LinkWindow::AddRow(QFormLayout* form, const char* name, const QString& caption) {
    auto* label = new QLabel(form->parentWidget());
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, label);
    NameForReaders(label, caption);
    return label;
}

// An unknown name gives null. Show uses the result unchecked, so each name in its table needs an
// AddRow in the constructor.
QLabel* LinkWindow::Row(const char* name) const {
    return findChild<QLabel*>(QString::fromLatin1(name));
}

void LinkWindow::Refresh() {
    Show(DescribeLink(facts_(), tally_.Take(nowMs_())));
}

void LinkWindow::Show(const LinkViewTexts& texts) {
    const std::pair<const char*, const std::string*> rows[] = {
        {"Ladapter", &texts.adapter},
        {"Llatency", &texts.latencyTimer},
        {"Llines", &texts.controlLines},
        {"Lline", &texts.line},
        {"LfirstByte", &texts.firstByte},
        {"LlastByte", &texts.lastByte},
        {"Lgaps", &texts.gaps},
        {"Lecho", &texts.echo},
        {"Lstray", &texts.stray},
        {"Ldamaged", &texts.damaged},
        {"Lexceptions", &texts.exceptions},
    };
    for (const auto& [name, text] : rows) Row(name)->setText(Text(*text));
    const QString causes = CausesText(texts.causes);
    // Set again only when it changed, so a reader's scroll position and selection stay.
    if (causes_->toPlainText() != causes) causes_->setPlainText(causes);
}

// Open, it follows the link; closed, it costs nothing.
void LinkWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer's first tick comes only after kRefreshMs; without this call a reopened window
    // would show its old texts for a second.
    Refresh();
    refresh_.start();
}

void LinkWindow::hideEvent(QHideEvent* event) {
    refresh_.stop();
    QWidget::hideEvent(event);
}
