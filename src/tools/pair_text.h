#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "storage/text/dictionary_lines.h"

// The text forms in which vuvedida-db hands pair lines out and takes them in.
enum class PairTextForm {
    // UTF-8, one pair line ("czech|rudlec") a line, LF after each.
    Plain,
    // UTF-8, the two words of a line separated by a tab.
    Tsv,
    // The dictionary text itself: windows-1250 bytes with CR LF, exactly as a file stores it.
    Raw,
};

// A line of a text that cannot become a pair line, or a pair line that cannot be shown in a form.
// line counts from 1.
struct PairTextError
{
    qsizetype line;
    QString reason;
};

// The pair lines (windows-1250) of a text in the given form. The plain and TSV forms end lines at
// LF, CR LF or a lone CR, skip a UTF-8 byte-order mark at the start and take nothing that a
// dictionary line cannot hold: invalid UTF-8, a NUL, a character that windows-1250 lacks, and in the
// TSV form a line without a tab or a Czech word holding "|". The raw form is read by the dictionary's
// own line rules but refuses a NUL too, which the dictionary would take for the end of its text.
// Throws PairTextError for the first such line, and (with line 0) for a text of more lines than a
// dictionary may hold, before the lines are gathered.
DictionaryLines parsePairText(QByteArrayView input, PairTextForm form);

// Hands the lines of a dictionary text, in the plain or TSV form, to write piece by piece, so that a
// large dictionary is never held twice. Throws PairTextError, before anything is handed over, for a
// line whose Czech word holds a tab, as the TSV form could not tell it from the separator.
void formatPairLines(
    QByteArrayView text, PairTextForm form, const std::function<void(QByteArrayView)> &write);
