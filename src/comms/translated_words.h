// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

// Words of the link's views, built as std::string away from the widgets, in
// the reader's language: `words` (marked with QT_TRANSLATE_NOOP under
// `context`, so that lupdate finds it) is looked up in the translation
// catalogue and the pieces take the places %1, %2, ... in one pass, so that a
// piece holding "%2" stays as it is.
template <typename... Pieces>
std::string TranslatedWords(const char* context, const char* words, const Pieces&... pieces) {
    const QString translated = QCoreApplication::translate(context, words);
    if constexpr (sizeof...(pieces) == 0) {
        return translated.toStdString();
    } else {
        return translated.arg(QString::fromStdString(pieces)...).toStdString();
    }
}
