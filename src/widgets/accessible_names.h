// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;
class QWidget;

// What a screen reader says about the controls of the tool's windows.

// The control's accessible name says what it is ("Channel A frequency"),
// never what it shows; `description`, where given, says in what unit its
// value is (a control without one is described by its tooltip).
void NameForReaders(QWidget* control, const QString& name, const QString& description = {});

// Ties a caption to the field it names: a reader finds the field "labelled
// by" the caption, and the caption's mnemonic, where it has one, moves the
// focus to the field.
void TieCaption(QLabel* caption, QWidget* field);

// Every drop-down list of the tool is, to a reader, named by the name given
// here or else by its caption, and its current item is its value (Qt on its
// own names a list by its current item on Linux). This holds for the lists
// made after the first call of any function here (Qt keeps the view of a
// control it was once asked about); the main window makes its value panels
// before any list.

// A value panel shows its value as its text, which a reader would otherwise
// take for its name. From here on a reader finds the panel's accessible name
// as its name and its text as its value, and the panel's focus proxy (the
// object that takes the focus for it) speaks for the panel.
void PresentAsValuePanel(QLabel* panel);
