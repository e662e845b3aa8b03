#pragma once

#include <span>
#include <utility>
#include <vector>

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

class CheckedBlocks;
class PairList;

// Answers the question a lookup pane asks at every typed character: which is the first left word, in
// list order, that begins with this text when letter case is ignored? A scan would visit a million
// words per keystroke; the index answers in O(log n) instead.
//
// The words are kept as item numbers sorted by their case-folded bytes, so the words that begin with a
// text form one run of that order; the smallest item number of the run is its first item in list
// order. A minimum tree over blocks of the sorted numbers, with the few numbers at the run's ends
// looked at one by one, finds it; the whole index costs little more than one number per word.
class CompletionIndex
{
public:
    // What an index is made of, as data() gives it and overData() takes it back.
    struct Data
    {
        std::span<const quint32> sorted;
        std::span<const quint32> blockTree;
        std::span<const quint64> fence;
    };

    CompletionIndex() = default;
    CompletionIndex(const CompletionIndex &) = delete;
    CompletionIndex &operator=(const CompletionIndex &) = delete;
    CompletionIndex(CompletionIndex &&other) noexcept { *this = std::move(other); }
    CompletionIndex &operator=(CompletionIndex &&other) noexcept;

    // Indexes the left words of pairs. The index reads the words from pairs when it answers, so it must
    // be rebuilt (or cleared) whenever pairs changes. The words are compared through fold, which maps
    // no byte to zero: small letters (the lookup panes), or small letters without diacritics.
    void rebuild(const PairList &pairs, const unsigned char *fold = nullptr);
    // The pairs this index was built over have moved to pairs (a moved PairList keeps its buffers, so
    // the index stays valid for it).
    void followMovedPairs(const PairList &pairs) { m_pairs = m_sortedView.empty() ? nullptr : &pairs; }
    void clear();

    // The index as data (valid while the index is unchanged), and an index over such data kept
    // elsewhere (a mapped file), which must outlive it, for the pairs it was made from and the same
    // fold. The caller has checked the sizes (validData); data is not trusted. It lies in blocks,
    // which must outlive the index too: every entry a query reads (of the order, the tree and the
    // fence) is checked against blocks as it is read, every item number in it against pairs, and a
    // query that meets one that is not as written, or outside the pairs, throws DamagedIndexData (so
    // does one whose minimum tree names an item that does not begin with the prefix).
    Data data() const { return { m_sortedView, m_treeView, m_fenceView }; }
    static CompletionIndex overData(const PairList &pairs, const Data &data, const CheckedBlocks &blocks,
        const unsigned char *fold = nullptr);
    // Whether data has the sizes an index of count pairs has.
    static bool validData(qsizetype count, const Data &data);

    // The first item whose left word begins with text, ignoring letter case (accented letters too),
    // or -1. An empty text and a text that windows-1250 cannot hold match nothing.
    qsizetype firstItemWithPrefix(QStringView text) const;
    // The same for a prefix that is already windows-1250 bytes folded to small letters.
    qsizetype firstItemWithFoldedPrefix(QByteArrayView foldedPrefix) const;
    // Every item whose left word begins with a prefix already folded through the index's fold, in
    // list order.
    std::vector<qsizetype> itemsWithFoldedPrefix(QByteArrayView foldedPrefix) const;
    // Every item whose left word is exactly word (the same bytes), in list order.
    std::vector<qsizetype> itemsWithWord(QByteArrayView word) const;
    // The first count items, in list order, whose left word begins with folded when letter case and
    // diacritics are ignored: folded is windows-1250 bytes folded to small letters without diacritics,
    // and the words are looked for under each spelling of it with diacritics that some word begins
    // with ("zlu" under "zlu", "žlu", "zlú", ...).
    std::vector<qsizetype> firstItemsWithBaseLetters(QByteArrayView folded, qsizetype count) const;

private:
    // The queries, with every item number read checked (Checked, data kept elsewhere) or not (the
    // index's own vectors, sound by construction).
    template <bool Checked> qsizetype firstItemWithFoldedPrefixIn(QByteArrayView foldedPrefix) const;
    template <bool Checked> std::vector<qsizetype> itemsWithFoldedPrefixIn(QByteArrayView foldedPrefix) const;
    template <bool Checked> std::vector<qsizetype> itemsWithWordIn(QByteArrayView word) const;
    template <bool Checked>
    std::vector<qsizetype> firstItemsWithBaseLettersIn(QByteArrayView folded, qsizetype count) const;
    // The entry at position of view, checked against the blocks when Checked.
    template <bool Checked, typename Entry>
    Entry entryAt(std::span<const Entry> view, qsizetype position) const;
    // The item number at sorted position, checked against the blocks and the pairs when Checked.
    template <bool Checked> quint32 itemAt(qsizetype position) const;
    // item itself, when it is an item of the pairs whose line lies inside the text (or not Checked);
    // else DamagedIndexData is thrown.
    template <bool Checked> quint32 checked(quint32 item) const;
    // The same, asking only that item is below the pair count (for items compared, not read).
    template <bool Checked> quint32 inRange(quint32 item) const;
    // The sorted positions [first, last) of the words that begin with foldedPrefix.
    template <bool Checked>
    std::pair<qsizetype, qsizetype> runWithFoldedPrefix(QByteArrayView foldedPrefix) const;
    // Points the views at the index's own vectors.
    void followOwnData();

    // Compares the folded left word of item with prefix, looking at no more than prefix's length of
    // the word: <0, 0 (the word begins with prefix) or >0.
    int compareWordStart(quint32 item, QByteArrayView prefix) const;
    // The smallest item number among sorted positions [first, last).
    template <bool Checked> quint32 firstItemIn(qsizetype first, qsizetype last) const;
    template <bool Checked> quint32 firstItemInBlocks(qsizetype first, qsizetype last) const;

    const PairList *m_pairs = nullptr;
    const unsigned char *m_fold = nullptr;
    // The item numbers in the order of their folded left words; equal words in any order.
    std::vector<quint32> m_sorted;
    // m_blockTree[m_blocks + b] is the smallest item of the sorted positions of block b;
    // m_blockTree[k] for 0 < k < m_blocks is the smaller of m_blockTree[2k] and m_blockTree[2k + 1].
    std::vector<quint32> m_blockTree;
    qsizetype m_blocks = 0;
    // The first eight folded letters of every 64th sorted word, most significant first.
    std::vector<quint64> m_fence;
    // What the answers read: the vectors above, or data kept elsewhere (overData).
    std::span<const quint32> m_sortedView;
    std::span<const quint32> m_treeView;
    std::span<const quint64> m_fenceView;
    // Whether the views are data kept elsewhere, whose entries are checked as they are read, and
    // what against.
    bool m_checked = false;
    const CheckedBlocks *m_checkedBlocks = nullptr;
};
