#pragma once

#include "storage/dictionary_file.h"
#include "storage/pair_list.h"

// What the other windows see of the in-memory dictionary: read access to both directions (the forward
// direction is ComboBox1's items with ListBox1's at the same positions, the reverse direction
// ComboBox2's with ListBox2's) and the reload after a commit.
class MainDictionary
{
public:
    virtual ~MainDictionary() = default;

    virtual const PairList &forwardPairs() const = 0;
    virtual const PairList &reversePairs() const = 0;
    // The word count: the number of items of ComboBox1.
    qsizetype wordCount() const { return forwardPairs().count(); }

    // Empties both directions (and, in the main window, both edits and the four result labels).
    virtual void ClearDictionary() = 0;
    // Appends the pairs of both dictionary files; reports its own failures and never throws.
    virtual void LoadDictionary() = 0;

    // The reload after a commit: empties the dictionary and loads it again. What the commit wrote may
    // stand in for a file's text while the file holds exactly those bytes.
    virtual void reloadAfterCommit(const WrittenDictionaryPair &written)
    {
        Q_UNUSED(written);
        ClearDictionary();
        LoadDictionary();
    }
};
