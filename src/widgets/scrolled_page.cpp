// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scrolled_page.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

// Makes a page scroll in two steps: ScrolledContent returns the widget to put controls on, and
// KeepRoomForControls, called once they have their places, sets the minimum size below which
// scrolling starts.
QWidget* ScrolledContent(QWidget* page) {
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls on it
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(page->objectName() + QStringLiteral("Content"));
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return content;
}

void KeepRoomForControls(QWidget* content) {
    QRect controls;
    for (QWidget* control : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        controls |= control->geometry();
    // QRect's right() is left + width - 1, so a control at 200 and 100 wide gives 299 + 1 = 300.
    content->setMinimumSize(controls.right() + 1, controls.bottom() + 1);
}
