#pragma once

#include <QAbstractListModel>

#include "storage/folder/save_history.h"

// The pairs one save changed, one row each: the added ones, then the deleted ones, then the edited
// ones as old → new, each pair shown as "czech - rudlec". Rows are made when shown, so a save that
// changed a whole dictionary lists at once.
class SaveChangesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setChanges(SaveChanges changes);
    void clear() { setChanges({}); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A pair line as the windows show it: "czech - rudlec".
    static QString shownPair(QByteArrayView line);

private:
    SaveChanges m_changes;
};
