#pragma once

#include <ctime>
#include <optional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include "storage/folder/atomic_file.h"
#include "storage/text/dictionary_lines.h"
#include "storage/text/dictionary_text.h"
#include "storage/text/line_collation.h"

// The names of the two dictionary files in their folder. Only the folder (DictionaryFolder) and its
// file layer name them; everyone else asks a DictionaryFolder for its files.
inline const QString kForwardDictionaryFile = QStringLiteral("csdat.vrn");
inline const QString kReverseDictionaryFile = QStringLiteral("ruddat.vrn");

// What tells one version of a dictionary file from another, the one version type of the folder: a file
// replaced by a commit is a new inode, and a file written in place changes its size or its time of
// change.
struct DictionaryFileVersion
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed {};

    bool operator==(const DictionaryFileVersion &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The version of a file as it is now, without looking for an interrupted commit; none when the file
// cannot be looked at.
std::optional<DictionaryFileVersion> statVersion(const QString &path);

// The version of a dictionary file now, once a commit that was interrupted in its folder is finished;
// none when the file cannot be looked at (it is missing, say).
// wait says how long to wait for the folder's lock while another program holds it.
std::optional<DictionaryFileVersion> dictionaryFileVersion(const QString &name, const LockWait &wait = {});

// A dictionary file as a commit wrote it: the bytes put down and the text they were compressed from.
struct WrittenDictionaryFile
{
    QString path; // as its folder names it
    QByteArray compressed;
    QByteArray text;
};

// The two files of one commit.
struct WrittenDictionaryPair
{
    WrittenDictionaryFile forward;
    WrittenDictionaryFile reverse;
};

// A dictionary text with the version of the file it came from (none when the file changed while it
// was read).
struct VersionedDictionaryText
{
    QByteArray text;
    std::optional<DictionaryFileVersion> version;
};

// The decompressed text of a dictionary file. A 0-byte file gives the empty text. Throws StorageError
// when the file cannot be read or is not one valid zlib stream. A commit that was interrupted in the
// file's folder is finished first. Files may be read on several threads at once.
QByteArray readDictionaryText(const QString &name);

// The same, with the version of the file read. When written is given and the file holds exactly the
// bytes written (the reload right after a commit), its text is taken without inflating them again.
VersionedDictionaryText readVersionedDictionaryText(
    const QString &name, const WrittenDictionaryFile *written = nullptr, const LockWait &wait = {});

// The lines of a dictionary file in file order (see forEachDictionaryLine for the reading rules).
DictionaryLines ReadDictionaryFile(const QString &name);

// Replaces the file with the lines, each followed by CR LF, compressed. The old file stays as it was
// when anything fails; a file without write permission bits is never replaced.
void WriteDictionaryFile(const QString &name, const DictionaryLines &lines);

// The reverse lines of the forward lines: right word, "|", left word for every line, sorted by the
// line comparison. Duplicates stay.
DictionaryLines DeriveReverseLines(
    const DictionaryLines &forwardLines, const LineCollation &collation = LineCollation());

// The texts of both files of a commit, forwardLines and their derived reverse lines, each with its
// compressed bytes; paths are left empty. The two are compressed at once, on two threads, and come out
// byte for byte as compressText gives them one after the other.
WrittenDictionaryPair compressDictionaryPair(
    const DictionaryLines &forwardLines, const LineCollation &collation = LineCollation());
