// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_control.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

bool IsOperatorInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The tabs: 32 pixels high, and every input on them is the operator's.
class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(PageControl* owner) : QTabBar(owner), owner_(owner) {}

protected:
    QSize tabSizeHint(int index) const override {
        return {QTabBar::tabSizeHint(index).width(), PageControl::TabHeight};
    }
    QSize minimumTabSizeHint(int index) const override {
        return {QTabBar::minimumTabSizeHint(index).width(), PageControl::TabHeight};
    }
    bool event(QEvent* event) override {
        return owner_->AsOperatorInput(event, [&] { return QTabBar::event(event); });
    }

private:
    PageControl* owner_;
};

template <typename Dispatch>
bool PageControl::AsOperatorInput(QEvent* event, Dispatch&& dispatch) {
    if (!IsOperatorInput(event)) return dispatch();
    const bool outer = operatorInput_;
    operatorInput_ = true;
    const bool handled = dispatch();
    operatorInput_ = outer;
    return handled;
}

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new PageTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, &PageControl::OnCurrentChanged);
}

// Ctrl+Tab and Ctrl+PgUp/PgDn reach the tab widget rather than its tab bar.
bool PageControl::event(QEvent* event) {
    return AsOperatorInput(event, [&] { return QTabWidget::event(event); });
}

void PageControl::OnCurrentChanged(int index) {
    // Taken once: a page selected by code while this change is handled (the
    // show work lets window events through) is not the operator's.
    const bool byOperator = operatorInput_;
    operatorInput_ = false;
    QWidget* page = widget(index);
    if (page == nullptr) return;
    QWidget* leaving = shown_;
    if (byOperator && mayLeave && leaving != nullptr && leaving != page && indexOf(leaving) >= 0) {
        // The operator stays on the page until the question is answered;
        // what the answer does may itself change the page.
        {
            const QSignalBlocker quiet(this);
            setCurrentWidget(leaving);
        }
        if (!mayLeave(leaving) || currentWidget() != leaving) return;
        const QSignalBlocker quiet(this);
        setCurrentWidget(page);
    }
    shown_ = page;
    emit PageShown(page);
    if (byOperator) emit OperatorChangedPage(page);
}
