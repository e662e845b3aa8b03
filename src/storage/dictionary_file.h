#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include "storage/dictionary_lines.h"
#include "storage/dictionary_text.h"
#include "storage/line_collation.h"

// The two dictionary files, found by bare name in the working directory.
inline const QString kForwardDictionaryFile = QStringLiteral("csdat.vrn");
inline const QString kReverseDictionaryFile = QStringLiteral("ruddat.vrn");

// The decompressed text of a dictionary file. A 0-byte file gives the empty text. Throws StorageError
// when the file cannot be read or is not one valid zlib stream. Files may be read on several threads
// at once.
QByteArray ReadDictionaryText(const QString &name);

// Starts reading and inflating a dictionary file on a thread of its own, so that the next
// ReadDictionaryText of that file finds its text ready. The text read ahead is used only while the
// file is still the version it came from; otherwise, and after any failure, the file is read again.
void ReadDictionaryTextAhead(const QString &name);

// The lines of a dictionary file in file order (see forEachDictionaryLine for the reading rules).
QByteArrayList ReadDictionaryFile(const QString &name);
// The same lines in one buffer, for the large lists that the windows work on.
DictionaryLines ReadDictionaryLines(const QString &name);

// Replaces the file with the lines, each followed by CR LF, compressed. The old file stays as it was
// when anything fails; a file without write permission bits is never replaced.
void WriteDictionaryFile(const QString &name, const QByteArrayList &lines);

// The reverse lines of the forward lines: right word, "|", left word for every line, sorted by the
// line comparison. Duplicates stay.
QByteArrayList DeriveReverseLines(const QByteArrayList &forwardLines,
                                  const LineCollation &collation = LineCollation());
DictionaryLines DeriveReverseLines(const DictionaryLines &forwardLines,
                                   const LineCollation &collation = LineCollation());

// The commit of a dictionary: writes forwardLines as the forward file and their derived reverse lines
// as the reverse file, and replaces the old pair only when both new files are complete. When anything
// fails, neither file has changed.
void WriteDictionaryPair(const QByteArrayList &forwardLines,
                         const QString &forwardName = kForwardDictionaryFile,
                         const QString &reverseName = kReverseDictionaryFile,
                         const LineCollation &collation = LineCollation());
void WriteDictionaryPair(const DictionaryLines &forwardLines,
                         const QString &forwardName = kForwardDictionaryFile,
                         const QString &reverseName = kReverseDictionaryFile,
                         const LineCollation &collation = LineCollation());
