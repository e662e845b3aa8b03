#include "editing/working_list.h"

#include "storage/windows1250.h"

WorkingList::WorkingList(Order order, QObject *parent)
    : QAbstractListModel(parent)
    , m_order(order)
{
}

int WorkingList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.count());
}

QVariant WorkingList::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_lines.count())
        return QVariant();
    return windows1250::decode(m_lines.at(index.row()));
}

void WorkingList::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

void WorkingList::load(DictionaryLines lines)
{
    // The same collation as the commit's sort, taken afresh at each opening.
    m_collation = LineCollation();
    // A forward file written from the add or edit dialog is sorted already; checking that costs one
    // comparison per neighbour pair, far less than a sort, and an unsorted file fails the check at its
    // first misplaced line.
    if (m_order == Order::Sorted && !m_collation.isSorted(lines))
        m_collation.sort(lines);
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

qsizetype WorkingList::add(QByteArrayView line)
{
    const qsizetype row
        = m_order == Order::Sorted ? m_collation.insertionIndex(m_lines, line) : m_lines.count();
    beginInsertRows(QModelIndex(), int(row), int(row));
    m_lines.insert(row, line);
    endInsertRows();
    return row;
}

void WorkingList::removeAt(qsizetype row)
{
    if (row < 0 || row >= m_lines.count())
        return;
    beginRemoveRows(QModelIndex(), int(row), int(row));
    m_lines.removeAt(row);
    endRemoveRows();
}

DictionaryLines WorkingList::linesWith(const QByteArrayList &added) const
{
    DictionaryLines result;
    qsizetype bytes = 0;
    for (qsizetype row = 0; row < m_lines.count(); ++row)
        bytes += m_lines.at(row).size();
    for (const QByteArray &line : added)
        bytes += line.size();
    result.reserve(m_lines.count() + added.size(), bytes);
    if (m_order == Order::FileOrder) {
        for (qsizetype row = 0; row < m_lines.count(); ++row)
            result.append(m_lines.at(row));
        for (const QByteArray &line : added)
            result.append(line);
        return result;
    }
    QByteArrayList sortedAdded = added;
    m_collation.sort(sortedAdded);
    // Each added line goes after every line that is not greater than it, as add() would put it; the
    // places are found in the unchanged list and the result is built in one pass.
    qsizetype copied = 0;
    for (const QByteArray &line : std::as_const(sortedAdded)) {
        const qsizetype place = m_collation.insertionIndex(m_lines, line);
        for (; copied < place; ++copied)
            result.append(m_lines.at(copied));
        result.append(line);
    }
    for (; copied < m_lines.count(); ++copied)
        result.append(m_lines.at(copied));
    return result;
}
