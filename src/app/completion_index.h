#pragma once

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
// text form one run of that order; a minimum tree over the run gives its first item in list order.
// The sorted numbers are the tree's leaves, so the whole index costs two numbers per word.
class CompletionIndex
{
public:
    // Indexes the left words of pairs. The index reads the words from pairs when it answers, so it must
    // be rebuilt (or cleared) whenever pairs changes.
    void rebuild(const PairList &pairs);
    void clear();

    // The first item whose left word begins with text, ignoring letter case (accented letters too),
    // or -1. An empty text and a text that windows-1250 cannot hold match nothing.
    qsizetype firstItemWithPrefix(QStringView text) const;
    // The same for a prefix that is already windows-1250 bytes folded to small letters.
    qsizetype firstItemWithFoldedPrefix(QByteArrayView foldedPrefix) const;

private:
    // Compares the folded left word of item with prefix, looking at no more than prefix's length of
    // the word: <0, 0 (the word begins with prefix) or >0.
    int compareWordStart(quint32 item, QByteArrayView prefix) const;
    // The smallest item number among sorted positions [first, last).
    quint32 firstItemIn(qsizetype first, qsizetype last) const;

    const PairList *m_pairs = nullptr;
    // m_tree[n + i] is the item at sorted position i; m_tree[k] for 0 < k < n is the smaller of
    // m_tree[2k] and m_tree[2k + 1].
    std::vector<quint32> m_tree;
    qsizetype m_count = 0;
};
