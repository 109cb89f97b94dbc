// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// What an operator does to the window's tabs and the configuration tab's
// controls, through the keyboard and the mouse, so that the controls tell
// their handlers it was the operator.

// Selects a page of the tab widget with a click on its tab.
inline void OperatorSelects(QTabWidget* tabs, QWidget* page) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
}

// Replaces the field's text by typing: select all, then the keys, or
// Backspace for an empty text.
inline void TypeInto(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    if (*text == '\0') {
        QTest::keyClick(edit, Qt::Key_Backspace);
        return;
    }
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

inline void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Picks an item of a drop-down list, as a click in its open list does.
inline void PickItem(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}
