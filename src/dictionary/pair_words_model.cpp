#include "dictionary/pair_words_model.h"

#include <limits>

PairWordsModel::PairWordsModel(const PairList &pairs, Side side, QObject *parent)
    : QAbstractListModel(parent)
    , m_pairs(pairs)
    , m_side(side)
{
}

int PairWordsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Views count rows in int; a dictionary never comes near that many pairs.
    return int(std::min<qsizetype>(m_pairs.count(), std::numeric_limits<int>::max()));
}

QVariant PairWordsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_pairs.count())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return m_side == Side::Left ? m_pairs.leftText(index.row()) : m_pairs.rightText(index.row());
}
