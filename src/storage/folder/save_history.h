#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "storage/folder/atomic_file.h"
#include "storage/text/dictionary_lines.h"
#include "storage/text/storage_error.h"

// The history of a dictionary folder: every save (commit) leaves a numbered entry in the hidden folder
// ".vuvedida-history" beside the dictionary files (in the folder the files really live in, see
// DictionaryFolder::storagePath). An entry holds
//   N.record               what the save was: its number, time, source, counts, pairs after it and the
//                          size and CRC-32 of every file it kept (a small versioned text);
//   N.changes              the lines it added, deleted and edited (old and new line), zlib-compressed;
//   N.before.csdat.vrn     the files as they were before the save, and
//   N.before.ruddat.vrn
//   N.after.csdat.vrn      the files the save produced, kept as copies of their own (a reflink where the
//   N.after.ruddat.vrn     file system has them), never linked to the live files, so that a program
//                          writing the live files in place cannot change them and either version comes
//                          back byte for byte (a "before" file is a hard link to the previous entry's
//                          "after" file when the live file still holds exactly its bytes);
//   N.base.csdat.vrn       for a merge: the new version's csdat.vrn as it came, the base of the next one.
// The entry is put down under the folder's exclusive lock after the new files are written and before
// the journal that commits them, marked pending with the inodes of the new files; once the renames
// are done (under the same lock) the record is rewritten as complete. After a kill at any step, either
// the journal is down and the live files are the pending record's new files (the next saver marks it
// complete), or it is not and the record describes files that never came: a stale entry, which every
// reader ignores and the next save removes, reusing its number, which no one has ever been shown. A
// complete entry is never hidden, removed or renumbered, whatever the live files hold later: a save
// that finds them other than the newest entry left them records that another program changed them.
//
// The history is outside input: names that are not its own, symbolic links, FIFOs, directories, huge or
// garbage records are ignored, never followed. A broken history never stops a load or a save: the save
// goes ahead and says what it could not record (CommitOutcome::historyProblem).

// What made a save.
enum class SaveSource {
    Add, // the add dialog
    Delete, // the delete dialog
    Edit, // the edit dialog
    Import, // vuvedida-db import (and every caller that writes a dictionary whole)
    Repair, // vuvedida-db repair
    Undo,
    Restore,
    Merge,
};
// "add", "delete", "edit", "import", "repair", "undo", "restore", "merge".
QString saveSourceName(SaveSource source);
std::optional<SaveSource> saveSourceFromName(const QString &name);

// How much of the history keeps its files. The records themselves (and their changed lines) stay
// listed well beyond it (up to kHistoryRecordLimit entries); an entry whose files were dropped is
// marked not restorable. The oldest entries lose their files first, the newest is never dropped, nor
// the base of the last merge.
struct HistoryBound
{
    int versions = 50; // entries whose files are kept, the newest counted first
    qint64 bytes = qint64(1) << 30; // total size of the files kept (each file counted once)
};
inline constexpr int kHistoryRecordLimit = 1000;

// One save as history() lists it.
struct HistoryEntry
{
    qint64 number = 0;
    QDateTime time; // local time with its offset, as the record holds it
    SaveSource source = SaveSource::Import;
    qsizetype added = 0;
    qsizetype deleted = 0;
    qsizetype edited = 0;
    qsizetype pairs = 0; // the forward pairs after the save
    // restore(number) can give the dictionary as it was right after this save: its files are kept
    // (present, regular, of the recorded size).
    bool restorable = false;
    // The files as they were before this save are kept (what an undo of the newest save needs).
    bool beforeKept = false;
    // This save was a merge and put down the base of the next one.
    bool merge = false;
    // When not 0: the files this save found were not those save changedOutsideSince left, another
    // program having written them meanwhile (the entry's "before" files are what it found).
    qint64 changedOutsideSince = 0;
    // The [Date] Update (as data.ini holds it) of the version before and after this save; empty when
    // not known (a record of an older program, or a caller that has no date).
    QString dateBefore;
    QString dateAfter;

    // "2026-12-31T17:30:00+01:00".
    QString isoTime() const;
};

// The lines one save changed, forward lines ("czech|rudlec", windows-1250). An edit is a deleted and an
// added line of the same Czech word (the text before the first "|"), paired in their order.
struct SaveChanges
{
    DictionaryLines added;
    DictionaryLines deleted;
    DictionaryLines editedOld; // editedOld.at(i) became editedNew.at(i)
    DictionaryLines editedNew;
};

// The multiset difference of two lists of forward lines (a line held twice counts twice), with the
// deleted and added lines of one Czech word paired as edits. One hashing pass over each list: cheap at
// a million pairs.
SaveChanges diffDictionaryLines(const DictionaryLines &before, const DictionaryLines &after);

// The changed lines of a save, one at a time, in the order of the record: '+' added, '-' deleted, '<'
// an edited line as it was, '>' as it became (always right after its '<'). The callback returns false to
// stop.
using ChangedLineSink = std::function<bool(char mark, QByteArrayView line)>;

// Thrown by a save when the history's entry cannot be written (a full disk, a failing one) even once the
// history was cut down to its newest entry: the save did not happen, and may be made again without
// recording it (CommitRequest::recordHistory).
class HistoryUnwritable : public StorageError
{
public:
    using StorageError::StorageError;
};

// Tests make chosen file operations of the history fail through this hook (apart from the one of
// setFaultInjector, so that the operations of the dictionary files keep their count); it returns true
// to make the operation fail with error (EIO, or ENOSPC for a full disk). Links count as Write.
void setHistoryFaultInjector(FaultInjector injector, int error = EIO);
