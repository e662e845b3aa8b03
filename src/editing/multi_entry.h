#pragma once

#include <optional>

#include <QByteArrayView>

#include "storage/text/dictionary_lines.h"

// The "Multi zápis" page of the add dialog: one pair per line, written as Czech*Rudlec.
//
// text is the memo's text in windows-1250 with LF between lines. Each line becomes a pair line: the
// text before its first "*", "|", the text after it (further "*" stay in the right half). Nothing is
// trimmed and either half may be empty. A line break at the very end adds no line, so an empty text
// gives no pairs. When any line lacks "*" the result is nothing at all: the memo counts as a whole.
std::optional<DictionaryLines> parseMultiEntry(QByteArrayView text);
