#pragma once

#include <exception>

#include <QFileInfo>
#include <QString>

#include "storage/folder/dictionary_folder.h"
#include "storage/text/storage_error.h"

// A commit that was saved but is completed only when the folder is next opened: thrown by
// writeDictionaryPair, so that a test tells it from a commit completed at once.
class CommitCompletedLater : public StorageError
{
public:
    using StorageError::StorageError;
};

// Commits lines to the folder of forwardName (the working directory for bare names), whatever its
// files are now, and gives what was written. Throws the failure of a failed commit.
inline WrittenDictionaryPair writeDictionaryPair(const DictionaryLines &lines,
    const QString &forwardName = kForwardDictionaryFile, const QString &reverseName = kReverseDictionaryFile,
    const LineCollation &collation = LineCollation())
{
    if (QFileInfo(forwardName).path() != QFileInfo(reverseName).path()
        || QFileInfo(forwardName).fileName() != kForwardDictionaryFile
        || QFileInfo(reverseName).fileName() != kReverseDictionaryFile)
        throw StorageError(QStringLiteral("Files replaced together must share one directory"));
    const DictionaryFolder folder(QFileInfo(forwardName).path());
    CommitOutcome outcome
        = folder.commit(lines, CommitBase::unconditional(), DictionaryFolder::Files::Both, {}, collation);
    if (outcome.state == CommitOutcome::State::Failed)
        std::rethrow_exception(outcome.failure);
    if (outcome.state == CommitOutcome::State::CompletedOnNextOpen)
        throw CommitCompletedLater(outcome.detail);
    return outcome.written;
}
