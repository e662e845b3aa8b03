#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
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

// The lines of a plain text that hold no "|". Each would become a pair with an empty Czech word,
// which no lookup finds, so the import takes them only when asked to. An empty line is not among
// them: it stays an empty line, as the dictionary keeps it.
struct LinesWithoutBar
{
    // How many line numbers are kept for a message; the count goes on beyond them.
    static constexpr qsizetype kNumbersKept = 5;

    qsizetype count = 0;
    QList<qsizetype> firstNumbers; // ascending, counting from 1

    void add(qsizetype number);
    // Adds those of a text that came after this one's.
    void append(const LinesWithoutBar &later);
    // "line 4", "lines 4 and 9", "lines 4, 9, 12, 20, 31 and 6 more".
    QString where() const;
};

// The pair lines (windows-1250) of a text in the given form. The plain and TSV forms end lines at
// LF, CR LF or a lone CR, skip a UTF-8 byte-order mark at the start and take nothing that a
// dictionary line cannot hold: invalid UTF-8, a NUL, a character that windows-1250 lacks, and in the
// TSV form a line without a tab or a Czech word holding "|". The raw form is read by the dictionary's
// own line rules but refuses a NUL too, which the dictionary would take for the end of its text.
// Throws PairTextError for the first such line, and (with line 0) for a text of more lines than a
// dictionary may hold, before the lines are gathered. The lines of the plain form without "|" are
// taken, and told in withoutBar when it is given.
DictionaryLines parsePairText(QByteArrayView input, PairTextForm form, LinesWithoutBar *withoutBar = nullptr);

// Hands the lines of a dictionary text, in the plain or TSV form, to write piece by piece, so that a
// large dictionary is never held twice. Throws PairTextError, before anything is handed over, for a
// line whose Czech word holds a tab, as the TSV form could not tell it from the separator.
void formatPairLines(
    QByteArrayView text, PairTextForm form, const std::function<void(QByteArrayView)> &write);
