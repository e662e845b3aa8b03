#pragma once

#include <functional>
#include <span>
#include <vector>

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

class CheckedBlocks;
class PairList;

// The words to offer when a typed text begins no word: first the words that begin with it once letter
// case and diacritics are set aside ("zlut" for "žlutý"), then the words that begin with a text at most
// two edits away from it (a letter missing, one too many, a wrong one, or two letters swapped), after
// the same folding.
//
// Ranking: fewer edits first. With as many edits, a whole word that is the corrected text comes before
// the words that merely begin with a corrected text ("pták" before "ptáček" for "ptka"); among those
// beginnings, the one that more distinct words share comes first (a likelier thing to have meant), and
// the words of the beginnings are taken in turn, one per beginning and round, so that the first
// suggestions show different corrections rather than many words of one. The words of one beginning
// come in the alphabetical order of their folded letters, so the word that is exactly the corrected
// text leads; words that fold alike ("kos", "koš") come in the order of their first pairs. A text of
// one or two letters is only matched without diacritics; up to five letters one edit is allowed, from
// six on two. A text longer than kMaxLetters gets no suggestions.
//
// The index holds the distinct left words, each as the number of its first pair in file order, sorted
// by their folded letters, and for each the number of letters it shares with the one before it and its
// first letter after those. That makes a trie without nodes: the words below a beginning are a run of
// the order, their children start where the shared count equals the beginning's length, and a walk
// bounded by the edit distance visits the runs in one sweep over bytes that lie side by side. It costs
// six bytes a distinct word.
class SuggestionIndex
{
public:
    struct Suggestion
    {
        // The first pair, in file order, of the suggested left word.
        qsizetype item;
        int edits;
    };

    // What an index is made of, as data() gives it and overData() takes it back.
    struct Data
    {
        std::span<const quint32> items;
        std::span<const quint8> common;
        std::span<const quint8> branch;
    };

    SuggestionIndex() = default;
    SuggestionIndex(const SuggestionIndex &) = delete;
    SuggestionIndex &operator=(const SuggestionIndex &) = delete;
    SuggestionIndex(SuggestionIndex &&other) noexcept { *this = std::move(other); }
    SuggestionIndex &operator=(SuggestionIndex &&other) noexcept;

    static constexpr qsizetype kMaxLetters = 64;
    // How many edits a folded text of this many letters may be away from the beginning of a word.
    static int allowedEdits(qsizetype letters);

    // Indexes the distinct left words of pairs, which the index reads again when it answers, so it
    // must be rebuilt (or cleared) whenever pairs changes. stopped is asked now and then whether the
    // index is still wanted; once it says no, the index is left empty and rebuild returns false.
    bool rebuild(const PairList &pairs, const std::function<bool()> &stopped = {});
    void clear();
    bool isEmpty() const { return m_itemsView.empty(); }

    // The index as data (valid while the index is unchanged), and an index over such data kept
    // elsewhere (a mapped file), which must outlive it, for the pairs it was made from. The caller has
    // checked the sizes (validData); data is not trusted. It lies in blocks, which must outlive the
    // index too: every item number, shared count and letter a query reads is checked against blocks
    // as it is read, every item number against pairs, and a query that meets one that is not as
    // written, or outside the pairs, throws DamagedIndexData.
    Data data() const { return { m_itemsView, m_commonView, m_branchView }; }
    static SuggestionIndex overData(const PairList &pairs, const Data &data, const CheckedBlocks &blocks);
    static bool validData(qsizetype count, const Data &data);

    // At most count suggestions for a typed text, best first; none for a text that windows-1250
    // cannot hold.
    std::vector<Suggestion> suggestionsFor(QStringView text, qsizetype count) const;
    // The same for windows-1250 bytes already folded to small letters without diacritics.
    std::vector<Suggestion> suggestionsForFolded(QByteArrayView folded, qsizetype count) const;

    // The bytes the index holds.
    size_t memoryBytes() const;

private:
    template <bool Checked> class Walk;
    template <bool Checked>
    std::vector<Suggestion> suggestionsForFoldedIn(QByteArrayView folded, qsizetype count) const;

    // The item number at position, checked against the blocks when Checked (not yet against the pairs).
    template <bool Checked> quint32 itemAt(qsizetype position) const
    {
        if constexpr (Checked)
            requireWritten(&m_itemsView[size_t(position)], sizeof(quint32));
        return m_itemsView[size_t(position)];
    }
    // DamagedIndexData unless the size bytes at data (of data kept elsewhere) are as written.
    void requireWritten(const void *data, size_t size) const;

    // Points the views at the index's own vectors.
    void followOwnData();

    const PairList *m_pairs = nullptr;
    // The first pair of each distinct left word, in the order of the folded words.
    std::vector<quint32> m_items;
    // How many folded letters each word shares with the one before it (at most 255).
    std::vector<quint8> m_common;
    // The folded letter of each word just after those it shares, 0 when it has no more.
    std::vector<quint8> m_branch;
    // What the answers read: the vectors above, or data kept elsewhere (overData).
    std::span<const quint32> m_itemsView;
    std::span<const quint8> m_commonView;
    std::span<const quint8> m_branchView;
    // Whether the views are data kept elsewhere, whose entries are checked as they are read, and
    // what against.
    bool m_checked = false;
    const CheckedBlocks *m_checkedBlocks = nullptr;
};
