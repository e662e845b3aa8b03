#pragma once

#include "storage/pair_list.h"

// What the main window offers the other windows: read access to the in-memory dictionary (the forward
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

    // Empties the four lists, both edits and the four result labels.
    virtual void ClearDictionary() = 0;
    // Appends the pairs of both dictionary files; reports its own failures and never throws.
    virtual void LoadDictionary() = 0;
};
