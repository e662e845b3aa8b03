#pragma once

#include <optional>
#include <vector>

#include "editing/working_list.h"
#include "storage/folder/dictionary_folder.h"

// The commit of an editing dialog's working list, without any window: what the dialogs ask for and
// then show.
struct WorkingListCommit
{
    // How the last commit ended: saved (committed, or completed on the next open) or failed. A commit
    // that kept finding the file changed by others ends as failed.
    CommitOutcome outcome;
    // Whether another copy had changed the forward file since the list was read, so that the list's
    // changes were made again on the file as that copy left it.
    bool redone = false;
    // Then: the changes as they were made there, and those that could no longer be made (the other copy
    // had removed or replaced the line they remove).
    std::vector<WorkingList::Change> made;
    std::vector<WorkingList::Change> notMade;
};

// Writes lines (the working list, with memoPairs added) to folder as its forward file, and their reverse
// lines as its reverse file, both or neither, while the forward file is still basedOn, the version the
// list was read from. When another copy has changed the file since, lines are not written over it: the
// list's changes and memoPairs are made again on the file as it is now, keeping the other copy's pairs,
// and that is committed, a few times over should the file keep changing. source says which dialog saves,
// for the folder's history. wait, when given, says how to wait for the folder's lock while another
// program saves.
WorkingListCommit commitWorkingList(const DictionaryFolder &folder, const WorkingList &list,
    const DictionaryLines &lines, const DictionaryLines &memoPairs,
    const std::optional<DictionaryFileVersion> &basedOn, SaveSource source, const LockWait &wait = {});
