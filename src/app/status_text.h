#pragma once

#include <QLabel>

// A label of the status line: one line of plain text, sized to its text as a
// QLabel is. It measures each new text once: QLabel measures it three times
// over for its size hint and its minimum size hint, and the status line lays
// its rows out again whenever a text changes, which for the counters is every
// poll. An empty label keeps QLabel's own size.
class StatusText final : public QLabel {
    Q_OBJECT
public:
    explicit StatusText(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // One line that never wraps: its least size is its size.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QSize MeasuredSize() const;

    mutable QString measuredText_;
    mutable QSize measuredSize_;
};
