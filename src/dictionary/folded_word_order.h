#pragma once

#include <functional>
#include <vector>

#include <QByteArrayView>
#include <QtEndian>

#include "storage/text/key_sort.h"

class PairList;

// The keys of a sort of left words: each word's bytes passed through a folding table (small letters
// only, or small letters without diacritics), from its letter skip on.
class FoldedWords
{
public:
    FoldedWords(const PairList &pairs, const unsigned char *fold, qsizetype skip = 0)
        : m_pairs(pairs)
        , m_fold(fold)
        , m_skip(skip)
    {
    }

    void load(KeySortEntry &entry, qsizetype depth) const;

    void loadWord(QByteArrayView word, qsizetype depth, KeySortEntry &entry) const
    {
        unsigned char folded[16] = {};
        const qsizetype n = std::clamp<qsizetype>(word.size() - depth, 0, 16);
        const char *from = word.data() + depth;
        for (qsizetype i = 0; i < n; ++i)
            folded[i] = m_fold[static_cast<unsigned char>(from[i])];
        entry.high = qFromBigEndian<quint64>(folded);
        entry.low = qFromBigEndian<quint64>(folded + 8);
    }

private:
    const PairList &m_pairs;
    const unsigned char *m_fold;
    qsizetype m_skip;
};

// Every item of pairs, ordered by its left word folded through fold (a table that maps no byte to
// zero); equal folded words in any order. stopped, when given, is asked now and then whether the
// order is still wanted; once it says no, the work ends early with an empty result.
std::vector<quint32> itemsInFoldedOrder(
    const PairList &pairs, const unsigned char *fold, const std::function<bool()> &stopped = {});
