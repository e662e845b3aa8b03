#pragma once

#include <QFileInfo>
#include <QString>

#include "storage/folder/dictionary_folder.h"
#include "storage/text/storage_error.h"

// Commits lines to the folder of forwardName (the working directory for bare names), whatever its
// files are now, and gives how it ended.
inline CommitOutcome commitDictionaryPair(const DictionaryLines &lines,
    const QString &forwardName = kForwardDictionaryFile, const QString &reverseName = kReverseDictionaryFile,
    const LineCollation &collation = LineCollation())
{
    if (QFileInfo(forwardName).path() != QFileInfo(reverseName).path()
        || QFileInfo(forwardName).fileName() != kForwardDictionaryFile
        || QFileInfo(reverseName).fileName() != kReverseDictionaryFile)
        return CommitOutcome::failed(
            StorageError(QStringLiteral("Files replaced together must share one directory")));
    const DictionaryFolder folder(QFileInfo(forwardName).path());
    return folder.commit(lines, CommitBase::unconditional(), DictionaryFolder::Files::Both, {}, collation);
}

// The same commit, for a test that needs it done: gives what was written, and throws the failure of a
// commit that failed. A commit completed only when the folder is next opened is saved too.
inline WrittenDictionaryPair writeDictionaryPair(const DictionaryLines &lines,
    const QString &forwardName = kForwardDictionaryFile, const QString &reverseName = kReverseDictionaryFile,
    const LineCollation &collation = LineCollation())
{
    CommitOutcome outcome = commitDictionaryPair(lines, forwardName, reverseName, collation);
    if (outcome.state == CommitOutcome::State::Failed)
        throw StorageError(outcome.failure);
    return std::move(outcome.written);
}
