#pragma once

#include <optional>

#include <QByteArray>
#include <QDate>
#include <QString>

#include "editing/version_merge.h"
#include "storage/folder/dictionary_folder.h"

// A new version of the database merged into a dictionary folder, in two steps so that the program can
// show the summary and let the user pick a side per conflict between them: prepareVersionMerge reads
// everything and works the merge out (nothing written), commitVersionMerge commits the merged lines as
// one save (source merge, so it can be undone) and keeps the new version's csdat.vrn as the base of the
// next merge.
struct PreparedVersionMerge
{
    VersionMerge merge;
    // The new version's csdat.vrn as it came.
    QByteArray newForwardFile;
    // The new version's [Date] Update from its data.ini, when it has one (putVersionDate puts it into
    // the data.ini the program reads).
    std::optional<QString> newUpdateDate;
    // The [Date] Update of the data.ini the program reads, as the merge found it.
    std::optional<QString> currentUpdateDate;
    // The user's forward file as the merge read it: the commit goes ahead only while it is unchanged.
    std::optional<DictionaryFileVersion> basedOn;

    // Whether the new version is dated before the dictionary it is merged into (both dates read as
    // calendar dates; a date that cannot be read as one is never taken for older).
    bool newVersionIsOlder() const;
};

// The calendar date of a [Date] Update text as suppliers write it ("15. 1. 2027", "15.01.2027",
// "2027-01-15"); none for any other text.
std::optional<QDate> versionDate(const QString &text);

// Reads the new version from newVersionFolder through a DictionaryFolder of its own, under that folder's
// shared lock (csdat.vrn, and data.ini where present), the user's dictionary from folder and the base
// from folder's history. Throws StorageError (with a Czech reason) when newVersionFolder is no folder,
// is folder itself (the same folder or the same dictionary file, through links too), holds no csdat.vrn,
// an empty one or one that cannot be read whole, or when a file of folder cannot be read.
PreparedVersionMerge prepareVersionMerge(const DictionaryFolder &folder, const QString &newVersionFolder);

// Commits prepared.merge.mergedLines() (the conflicts resolved as they stand) to folder as one save of
// source merge, with the new version kept as the next base and the merge's own changes handed to the
// history. ChangedMeanwhile when the user's dictionary changed since prepareVersionMerge read it;
// nothing is written then.
CommitOutcome commitVersionMerge(
    const DictionaryFolder &folder, const PreparedVersionMerge &prepared, const LockWait &wait = {});

// The same for a caller that commits the merge once and needs no more of it than its counts and
// summary (the tool): prepared.merge lets go of its inputs before the files are compressed, so that the
// commit does not hold them too.
CommitOutcome commitVersionMergeOnce(
    const DictionaryFolder &folder, PreparedVersionMerge &prepared, const LockWait &wait = {});

// After a merge was saved: the new version's [Date] Update becomes the database date in the data.ini the
// program reads, as when the supplier's files were copied in whole. Nothing when the new version has no
// date. Throws StorageError when data.ini cannot be written.
void putVersionDate(const PreparedVersionMerge &prepared);
