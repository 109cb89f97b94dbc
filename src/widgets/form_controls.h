// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <array>
#include <cstddef>

// Small builders for the fixed pixel layouts of the tool's windows: every
// control gets its system name as objectName and a position in pixels within
// its parent.

// A row of like controls numbered from 1 (Pdigin1 ... Pdigin7). The number
// is the one in the control's name.
template <typename Control, std::size_t N>
struct ControlRow {
    std::array<Control*, N> items{};

    Control* operator()(int number) const { return items.at(static_cast<std::size_t>(number - 1)); }
    static constexpr int Count = static_cast<int>(N);
};

// "Pdigin" + 3 -> "Pdigin3"
QString RowName(const QString& stem, int number);

// The font of the main window and the network dialog: Tahoma, 13 pixels high.
// Where Tahoma is missing a sans face of about its width stands in.
QFont FormFont();
// A form's background: the system's button-face colour.
void UseButtonFaceBackground(QWidget* form);
QFont BoldFont(const QFont& base);

// A label that sizes itself to its text, top-left at (left, top).
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top);
// A label that sizes itself to its text with its right edge at rightEdge.
QLabel* MakeRightAlignedLabel(QWidget* parent, const QString& text, int rightEdge, int top);
// A label of fixed size with its text placed by alignment. Labels whose text
// is written later get a box wide enough for it, so a right-aligned one keeps
// its right edge and a left-aligned one its left edge.
QLabel* MakeBoxLabel(QWidget* parent, const QString& text, const QRect& box,
                     Qt::Alignment alignment);

// The value panels: plain-text labels, flat, a single-line border with 1 pixel
// inside it, the background filled in the system's
// highlighted-text colour (the base colour in a dark scheme), text centred,
// empty at start, of a fixed size. A screen reader finds the text as the
// panel's value; its name is given with NameForReaders.
QLabel* MakeValuePanel(QWidget* parent, const QString& name, const QRect& box);

QGroupBox* MakeGroupBox(QWidget* parent, const QString& name, const QString& title,
                        const QRect& box);
QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QRect& box);

// An edit with its caption above it. The caption goes with the edit: it is
// hidden, shown, enabled and disabled together with it, and is the caption a
// screen reader finds the edit labelled by.
class LabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    LabeledEdit(QWidget* parent, const QString& name, const QString& caption, const QRect& box);

    QLabel* EditLabel() const { return label_; }
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* label_;
};

// Only the digits 0-9 may be typed; maxLength 0 means no limit.
void AcceptDigitsOnly(QLineEdit* edit, int maxLength = 0);
