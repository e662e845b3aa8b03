#include "history/save_changes_model.h"

#include <limits>

#include "storage/text/pair_line.h"
#include "storage/text/windows1250.h"

void SaveChangesModel::setChanges(SaveChanges changes)
{
    beginResetModel();
    m_changes = std::move(changes);
    endResetModel();
}

int SaveChangesModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const qsizetype rows = m_changes.added.count() + m_changes.deleted.count() + m_changes.editedNew.count();
    return int(std::min<qsizetype>(rows, std::numeric_limits<int>::max()));
}

QVariant SaveChangesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    qsizetype row = index.row();
    if (row < m_changes.added.count())
        return QStringLiteral("přidáno: %1").arg(shownPair(m_changes.added.at(row)));
    row -= m_changes.added.count();
    if (row < m_changes.deleted.count())
        return QStringLiteral("smazáno: %1").arg(shownPair(m_changes.deleted.at(row)));
    row -= m_changes.deleted.count();
    if (row < m_changes.editedNew.count() && row < m_changes.editedOld.count())
        return QStringLiteral("upraveno: %1 → %2")
            .arg(shownPair(m_changes.editedOld.at(row)), shownPair(m_changes.editedNew.at(row)));
    return {};
}

QString SaveChangesModel::shownPair(QByteArrayView line)
{
    const PairHalves halves = SplitPairLine(line);
    if (!halves.hasBar)
        return windows1250::decode(line);
    return windows1250::decode(halves.left) + QStringLiteral(" - ") + windows1250::decode(halves.right);
}
