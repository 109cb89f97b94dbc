// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Object names of the descendants of root that take the focus by Tab, in
// the order Tab visits them, starting after root.
QStringList TabFocusOrder(QWidget* root);

// Types the text into the widget key by key, as the keyboard would: ASCII
// through QTest's key clicks, other characters as key presses that carry
// only their text (as an input method delivers them).
void TypeText(QWidget* widget, const QString& text);

// The ways an operator's text gets into a field, for tables of input cases.
enum class Entry { Typed, Pasted, SetText };
const char* EntryName(Entry entry);
