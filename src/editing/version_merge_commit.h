#pragma once

#include <optional>

#include <QByteArray>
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
    // The new version's csdat.vrn as it came (empty for a folder without one: an empty dictionary).
    QByteArray newForwardFile;
    // The new version's [Date] Update from its data.ini, when it has one (the caller puts it into the
    // data.ini the program reads).
    std::optional<QString> newUpdateDate;
    // The user's forward file as the merge read it: the commit goes ahead only while it is unchanged.
    std::optional<DictionaryFileVersion> basedOn;
};

// Reads the new version from newVersionFolder (csdat.vrn, and data.ini where present; a folder without
// csdat.vrn is an empty dictionary), the user's dictionary from folder and the base from folder's
// history. Throws StorageError (with a Czech reason) when newVersionFolder is no folder or a file cannot
// be read.
PreparedVersionMerge prepareVersionMerge(const DictionaryFolder &folder, const QString &newVersionFolder);

// Commits prepared.merge.mergedLines() (the conflicts resolved as they stand) to folder as one save of
// source merge, with the new version kept as the next base. ChangedMeanwhile when the user's dictionary
// changed since prepareVersionMerge read it; nothing is written then.
CommitOutcome commitVersionMerge(
    const DictionaryFolder &folder, const PreparedVersionMerge &prepared, const LockWait &wait = {});
