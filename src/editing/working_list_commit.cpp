#include "editing/working_list_commit.h"

#include <memory>

#include "storage/text/storage_error.h"

namespace {

// How often a commit that finds the file changed by another copy starts again on the file as it is.
constexpr int kCommitAttempts = 5;

// What the dialog's changes (and the memo's pairs) come to for the history: every line they removed
// and every line they added, a line added and removed again cancelling out. Known here, they spare the
// save a comparison of the whole old dictionary with the new.
SaveChanges changesOf(const std::vector<WorkingList::Change> &changes, const DictionaryLines &memoPairs)
{
    DictionaryLines removed;
    DictionaryLines added;
    for (const WorkingList::Change &change : changes) {
        if (change.removed)
            removed.append(*change.removed);
        if (change.added)
            added.append(*change.added);
    }
    added.appendLines(memoPairs);
    return diffDictionaryLines(removed, added);
}

} // namespace

WorkingListCommit commitWorkingList(const DictionaryFolder &folder, const WorkingList &list,
    const DictionaryLines &lines, const DictionaryLines &memoPairs,
    const std::optional<DictionaryFileVersion> &basedOn, SaveSource source, const LockWait &wait)
{
    WorkingListCommit result;
    std::optional<DictionaryFileVersion> startedFrom = basedOn;
    // The working list's changes made again on the file as another copy left it, once one did.
    std::unique_ptr<WorkingList> redone;
    for (int attempt = 1;; ++attempt) {
        // Made again on another copy's file, the changes are those made there; the memo's pairs are
        // among them then.
        const SaveChanges changes
            = redone ? changesOf(redone->changes(), DictionaryLines()) : changesOf(list.changes(), memoPairs);
        result.outcome = folder.commit(redone ? redone->lines() : lines, CommitBase::forwardFile(startedFrom),
            CommitRequest { source, changes, std::nullopt }, DictionaryFolder::Files::Both, wait);
        if (result.outcome.state != CommitOutcome::State::ChangedMeanwhile)
            break;
        try {
            if (attempt == kCommitAttempts)
                throw StorageError(QStringLiteral("%1 keeps changing").arg(folder.forwardPath()));
            VersionedDictionaryText now = folder.readForward();
            redone = std::make_unique<WorkingList>(list.order());
            redone->load(DictionaryLines::fromText(std::move(now.text)));
            startedFrom = now.version;
            result.notMade.clear();
            for (const WorkingList::Change &change : list.changes()) {
                if (!redone->apply(change))
                    result.notMade.push_back(change);
            }
            for (qsizetype row = 0; row < memoPairs.count(); ++row)
                redone->apply({ std::nullopt, memoPairs.at(row).toByteArray() });
        } catch (const std::exception &error) {
            result.outcome = CommitOutcome::failed(error);
            break;
        }
    }
    if (redone) {
        result.redone = true;
        result.made = redone->changes();
    }
    return result;
}
