#pragma once

#include <utility>
#include <vector>

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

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
    // Indexes the left words of pairs. The index reads the words from pairs when it answers, so it must
    // be rebuilt (or cleared) whenever pairs changes.
    void rebuild(const PairList &pairs);
    // The pairs this index was built over have moved to pairs (a moved PairList keeps its buffers, so
    // the index stays valid for it).
    void followMovedPairs(const PairList &pairs) { m_pairs = m_sorted.empty() ? nullptr : &pairs; }
    void clear();

    // The first item whose left word begins with text, ignoring letter case (accented letters too),
    // or -1. An empty text and a text that windows-1250 cannot hold match nothing.
    qsizetype firstItemWithPrefix(QStringView text) const;
    // The same for a prefix that is already windows-1250 bytes folded to small letters.
    qsizetype firstItemWithFoldedPrefix(QByteArrayView foldedPrefix) const;
    // Every item whose left word is exactly word (the same bytes), in list order.
    std::vector<qsizetype> itemsWithWord(QByteArrayView word) const;
    // The first count items, in list order, whose left word begins with folded when letter case and
    // diacritics are ignored: folded is windows-1250 bytes folded to small letters without diacritics,
    // and the words are looked for under each spelling of it with diacritics that some word begins
    // with ("zlu" under "zlu", "žlu", "zlú", ...).
    std::vector<qsizetype> firstItemsWithBaseLetters(QByteArrayView folded, qsizetype count) const;

private:
    // The sorted positions [first, last) of the words that begin with foldedPrefix.
    std::pair<qsizetype, qsizetype> runWithFoldedPrefix(QByteArrayView foldedPrefix) const;
    // Compares the folded left word of item with prefix, looking at no more than prefix's length of
    // the word: <0, 0 (the word begins with prefix) or >0.
    int compareWordStart(quint32 item, QByteArrayView prefix) const;
    // The smallest item number among sorted positions [first, last).
    quint32 firstItemIn(qsizetype first, qsizetype last) const;
    quint32 firstItemInBlocks(qsizetype first, qsizetype last) const;

    const PairList *m_pairs = nullptr;
    // The item numbers in the order of their folded left words; equal words in any order.
    std::vector<quint32> m_sorted;
    // m_blockTree[m_blocks + b] is the smallest item of the sorted positions of block b;
    // m_blockTree[k] for 0 < k < m_blocks is the smaller of m_blockTree[2k] and m_blockTree[2k + 1].
    std::vector<quint32> m_blockTree;
    qsizetype m_blocks = 0;
    // The first eight folded letters of every 64th sorted word, most significant first.
    std::vector<quint64> m_fence;
};
