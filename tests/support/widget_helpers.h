// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>

// What the screen shows of the window: the pixels its paints left behind.
QImage OnScreen(QWidget& window);

// Runs the events a change of texts, sizes or colours posts: layouts are done
// again and the window paints.
void LetTheWindowCatchUp();

// Object names of the descendants of root that take the focus by Tab, in
// the order Tab visits them, starting after root.
QStringList TabFocusOrder(QWidget* root);

// Types the text into the widget key by key, as the keyboard would: ASCII
// through QTest's key clicks, other characters as key presses that carry
// only their text (as an input method delivers them).
void TypeText(QWidget* widget, const QString& text);

// One test of this program run again in a child process, with `environment`
// added to this one's: for what the platform reads only at start-up (a scale
// factor, another screen). `finished` is false when it did not end within a
// minute; `output` holds what it printed, both channels.
struct ChildTestRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};
ChildTestRun RunTestInChild(const QString& testName,
                            const QList<std::pair<QString, QString>>& environment);

// The ways an operator's text gets into a field, for tables of input cases.
enum class Entry { Typed, Pasted, SetText };
const char* EntryName(Entry entry);

// Junk an operator can put into a field, for the same tables: control
// characters, digits and letters of other scripts (full-width 42, e acute),
// long runs of digits and of letters, and digits enough to overflow any field
// when typed.
inline const QString kControl = QStringLiteral("1\x01\x1b\x7f");
inline const QString kOtherScript = QStringLiteral("\uFF14\uFF12\u00E9");
inline const QString kLongDigits(100'000, QLatin1Char('7'));
inline const QString kLongJunk(100'000, QLatin1Char('x'));
inline const QString kTypedLong(1'000, QLatin1Char('7'));
