#pragma once

#include <QAbstractListModel>

#include "storage/text/pair_list.h"

// One column of the in-memory dictionary as a list model: the left words of a direction (what its
// lookup pane lists) or the right words at the same positions. The words stay windows-1250 bytes in
// the pair list and are decoded only for the rows a view asks for, so a million pairs cost no item
// objects at all.
class PairWordsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Side { Left, Right };

    PairWordsModel(const PairList &pairs, Side side, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The owner of the pair list brackets every change of it with these two calls, so that views
    // drop what they knew about the rows before the list changes under them.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

private:
    const PairList &m_pairs;
    Side m_side;
};
