#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "storage/folder/dictionary_folder.h"
#include "storage/text/pair_list.h"

// What the other windows see of the in-memory dictionary: read access to both directions (the forward
// direction is ComboBox1's items with ListBox1's at the same positions, the reverse direction
// ComboBox2's with ListBox2's) and the reload after a commit.
class MainDictionary
{
public:
    virtual ~MainDictionary() = default;

    // The folder the dictionary is loaded from, and which the dialogs commit to.
    virtual const DictionaryFolder &folder() const = 0;

    virtual const PairList &forwardPairs() const = 0;
    virtual const PairList &reversePairs() const = 0;
    // The word count: the number of items of ComboBox1.
    qsizetype wordCount() const { return forwardPairs().count(); }

    // Empties both directions (and, in the main window, both edits and the four result labels).
    virtual void ClearDictionary() = 0;
    // Appends the pairs of both dictionary files; reports its own failures and never throws.
    virtual void LoadDictionary() = 0;

    // The forward file's text as the dictionary loaded it, while the file is still that version: an
    // editing dialog opened on an unchanged file starts from it rather than reading and inflating the
    // file again. None when the file has changed since, or when this dictionary cannot tell.
    virtual std::optional<VersionedDictionaryText> loadedForwardText() const { return std::nullopt; }

    // The order of the lines of one version of the forward file by the line comparison, as an editing
    // dialog last worked it out: the file's rows in sorted order, or none at all when the file is in
    // order already. A dictionary that knows the versions of its files may keep the latest for its
    // dialogs, so that one opened again on an unchanged file neither checks its order nor sorts it
    // again; one that cannot tell keeps none.
    struct ForwardLineOrder
    {
        DictionaryFileVersion version;
        qsizetype lines = 0;
        std::vector<quint32> rows;
    };
    virtual std::shared_ptr<const ForwardLineOrder> forwardLineOrder(
        const DictionaryFileVersion &version) const
    {
        Q_UNUSED(version);
        return nullptr;
    }
    virtual void rememberForwardLineOrder(std::shared_ptr<const ForwardLineOrder> order) { Q_UNUSED(order); }

    // The reload after a commit: empties the dictionary and loads it again. What the commit wrote may
    // stand in for a file's text while the file holds exactly those bytes.
    virtual void reloadAfterCommit(const WrittenDictionaryPair &written)
    {
        Q_UNUSED(written);
        ClearDictionary();
        LoadDictionary();
    }
};
