#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "storage/folder/atomic_file.h"
#include "storage/text/dictionary_lines.h"

// The history of a dictionary folder: every save (commit) leaves a numbered entry in the hidden folder
// ".vuvedida-history" beside the dictionary files (in the folder the files really live in, see
// DictionaryFolder::storagePath). An entry holds
//   N.record               what the save was: its number, time, source, counts, pairs after it and the
//                          size and CRC-32 of every file it kept (a small versioned text);
//   N.changes              the lines it added, deleted and edited (old and new line), zlib-compressed;
//   N.before.csdat.vrn     the files as they were before the save, and
//   N.before.ruddat.vrn
//   N.after.csdat.vrn      the files the save produced, both kept by hard link (a copy only where the
//   N.after.ruddat.vrn     file system cannot link), so that either version comes back byte for byte;
//   N.base.csdat.vrn       for a merge: the new version's csdat.vrn as it came, the base of the next one.
// The entry is put down under the folder's exclusive lock after the new files are written and before
// the journal that commits them: after a kill at any step, either the journal is down and the entry
// describes the files the next opener completes, or it is not and the entry describes files that never
// came, which every reader then ignores (a stale entry: above the newest entry whose files are the
// folder's files). The next save removes stale entries under the lock and reuses their numbers, which
// no one has ever been shown; every other number only grows.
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

// Tests make chosen file operations of the history fail through this hook (apart from the one of
// setFaultInjector, so that the operations of the dictionary files keep their count); it returns true
// to make the operation fail with error (EIO, or ENOSPC for a full disk). Links count as Write.
void setHistoryFaultInjector(FaultInjector injector, int error = EIO);
