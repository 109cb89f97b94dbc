// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTabWidget>
#include <functional>

// The main window's page control. A page change always runs the shown page's
// own show work (PageShown); only a change the operator made, by mouse,
// wheel or keyboard on the tabs, then also runs the change work
// (OperatorChangedPage). setCurrentWidget/setCurrentIndex from code emit
// PageShown only. Selecting the page that is already active emits nothing.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int TabHeight = 32;

    explicit PageControl(QWidget* parent = nullptr);

    // Asked before the operator leaves `page` for another; false keeps the
    // operator on it. Nothing asked when unset.
    std::function<bool(QWidget* page)> mayLeave;

signals:
    // The page that has just become active; runs before OperatorChangedPage.
    void PageShown(QWidget* page);
    void OperatorChangedPage(QWidget* page);

protected:
    bool event(QEvent* event) override;

private:
    friend class PageTabBar;
    // Runs the handling of one operator input event, during which a page
    // change counts as the operator's.
    template <typename Dispatch>
    bool AsOperatorInput(QEvent* event, Dispatch&& dispatch);
    void OnCurrentChanged(int index);

    bool operatorInput_ = false;
    QWidget* shown_ = nullptr;  // the page whose show work ran last
};
