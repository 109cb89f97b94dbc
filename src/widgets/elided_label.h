// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A one-line label whose text, when it is longer than the label's place, is
// cut in the middle with an ellipsis: the start says what the words are
// about ("Report written to"), the end keeps the file name a technician
// looks for. The tooltip then shows the whole text; text() is always the
// whole text. It never asks for more width than its ellipsis needs, so a long
// text never widens its window.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What the label paints in its present width.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateToolTip();
};
