#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

class DictionaryFolder;

class PairList;

// Pairs in the forms other programs read: JSON for scripts, and Anki's text import for learners.

// The pairs at rows as one JSON array of objects {"czech": ..., "rudlec": ...}, in UTF-8, one object a
// line, followed by a line end. With czechOnRight the pairs are Rudlec to Czech (ruddat.vrn), so the
// Czech word is the right one; it always goes under "czech".
QByteArray pairsAsJson(const PairList &pairs, const std::vector<qsizetype> &rows, bool czechOnRight);

// The pairs of csdat.vrn as Anki's tab-separated import: the header lines (#separator:tab, #html:false,
// #guid column:3, and no column names, so that Anki maps the columns to the note's fields by position:
// Front the Czech word, Back the Rudlec one, in every language of Anki), then one row per pair line
// (Czech, Rudlec, GUID), in file order, UTF-8.
// The GUID of a row comes from its pair line alone, so a later export of the same pairs gives the same
// notes the same GUIDs, and Anki updates them instead of adding them again; equal pair lines, which
// would be one note, get the second and further ones numbered. A field holding the separator, a quote or
// a line end, or a first field beginning with "#" (which Anki would take for a comment), is quoted as
// Anki's import reads it ("..." with "" for a quote), so every word arrives as it is.
QByteArray pairsAsAnki(const PairList &pairs);

// The GUID of the n-th (from 0) pair line equal to line: letters and digits, the same on every run.
QByteArray ankiGuid(QByteArrayView line, qsizetype repeat);

// export --format anki FILE: writes the database in the current directory to FILE, atomically. Returns
// the exit code; throws ToolFailure.
int exportAnki(const QString &file, const DictionaryFolder &folder);
