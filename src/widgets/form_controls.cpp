// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/form_controls.h"

#include <QEvent>
#include <QRegularExpressionValidator>

#include "widgets/accessible_names.h"
#include "widgets/panel_look.h"

namespace {

// Space between a labelled edit and the caption above it.
constexpr int kEditLabelSpacing = 3;

}  // namespace

QString RowName(const QString& stem, int number) {
    return stem + QString::number(number);
}

QFont FormFont() {
    // The layout's boxes were sized for Tahoma; where it is missing, faces of
    // about its width keep captions inside them.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Arial")});
    font.setPixelSize(13);
    return font;
}

QFont BoldFont(const QFont& base) {
    QFont font(base);
    font.setBold(true);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QLabel* MakeRightAlignedLabel(QWidget* parent, const QString& text, int rightEdge, int top) {
    auto* label = new QLabel(text, parent);
    label->adjustSize();
    label->move(rightEdge - label->width(), top);
    return label;
}

QLabel* MakeBoxLabel(QWidget* parent, const QString& text, const QRect& box,
                     Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment);
    label->setGeometry(box);
    return label;
}

void UseButtonFaceBackground(QWidget* form) {
    QPalette background = form->palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    form->setPalette(background);
}

QLabel* MakeValuePanel(QWidget* parent, const QString& name, const QRect& box) {
    auto* panel = new QLabel(parent);
    // Before anything about it reaches a screen reader, which keeps the view
    // of a control it was once told of.
    PresentAsValuePanel(panel);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    panel->setMargin(1);
    panel->setAlignment(Qt::AlignCenter);
    // A value, never markup.
    panel->setTextFormat(Qt::PlainText);
    panel->setAutoFillBackground(true);
    UseValuePanelColours(panel, panel->palette());
    panel->setGeometry(box);
    // Its size never follows its text, so a new value does not ask the page
    // to lay itself out.
    panel->setFixedSize(box.size());
    return panel;
}

QGroupBox* MakeGroupBox(QWidget* parent, const QString& name, const QString& title,
                        const QRect& box) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setGeometry(box);
    return group;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QRect& box) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(box);
    return edit;
}

LabeledEdit::LabeledEdit(QWidget* parent, const QString& name, const QString& caption,
                         const QRect& box)
    : QLineEdit(parent), label_(new QLabel(caption, parent)) {
    setObjectName(name);
    setGeometry(box);
    label_->setObjectName(name + QStringLiteral("Label"));
    label_->adjustSize();
    label_->move(box.left(), box.top() - kEditLabelSpacing - label_->height());
    TieCaption(label_, this);
}

void LabeledEdit::setVisible(bool visible) {
    QLineEdit::setVisible(visible);
    label_->setVisible(visible);
}

void LabeledEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) label_->setEnabled(isEnabled());
    QLineEdit::changeEvent(event);
}

void AcceptDigitsOnly(QLineEdit* edit, int maxLength) {
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    edit->setValidator(new QRegularExpressionValidator(digits, edit));
    if (maxLength > 0) edit->setMaxLength(maxLength);
}
