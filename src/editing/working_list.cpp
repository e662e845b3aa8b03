#include "editing/working_list.h"

#include "storage/text/windows1250.h"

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
    m_changes.clear();
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

void WorkingList::load(DictionaryLines lines)
{
    // A forward file written from the add or edit dialog is sorted already; checking that costs one
    // comparison per neighbour pair, far less than a sort, and an unsorted file fails the check at its
    // first misplaced line.
    // The same collation as the commit's sort, taken afresh at each opening.
    m_collation.reset();
    if (m_order == Order::Sorted && !collation().isSorted(lines))
        collation().sort(lines);
    replaceLines(std::move(lines));
}

void WorkingList::loadOrdered(DictionaryLines lines)
{
    // Taken afresh at each opening too, once the list needs it.
    m_collation.reset();
    replaceLines(std::move(lines));
}

const LineCollation &WorkingList::collation() const
{
    if (!m_collation)
        m_collation.emplace();
    return *m_collation;
}

void WorkingList::replaceLines(DictionaryLines lines)
{
    m_changes.clear();
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

qsizetype WorkingList::placeFor(QByteArrayView line) const
{
    return m_order == Order::Sorted ? collation().insertionIndex(m_lines, line) : m_lines.count();
}

void WorkingList::insertLine(QByteArrayView line, qsizetype row)
{
    beginInsertRows(QModelIndex(), int(row), int(row));
    m_lines.insert(row, line);
    endInsertRows();
}

void WorkingList::removeLine(qsizetype row)
{
    beginRemoveRows(QModelIndex(), int(row), int(row));
    m_lines.removeAt(row);
    endRemoveRows();
}

qsizetype WorkingList::add(QByteArrayView line)
{
    const qsizetype row = placeFor(line);
    insertLine(line, row);
    m_changes.push_back({ std::nullopt, line.toByteArray() });
    return row;
}

void WorkingList::removeAt(qsizetype row)
{
    if (row < 0 || row >= m_lines.count())
        return;
    m_changes.push_back({ m_lines.at(row).toByteArray(), std::nullopt });
    removeLine(row);
}

qsizetype WorkingList::replaceAt(qsizetype row, QByteArrayView line)
{
    if (row < 0 || row >= m_lines.count())
        return -1;
    m_changes.push_back({ m_lines.at(row).toByteArray(), line.toByteArray() });
    removeLine(row);
    const qsizetype newRow = placeFor(line);
    insertLine(line, newRow);
    return newRow;
}

bool WorkingList::apply(const Change &change)
{
    if (change.removed) {
        qsizetype row = 0;
        while (row < m_lines.count() && m_lines.at(row) != QByteArrayView(*change.removed))
            ++row;
        if (row == m_lines.count())
            return false;
        removeLine(row);
    }
    if (change.added)
        insertLine(*change.added, placeFor(*change.added));
    m_changes.push_back(change);
    return true;
}

DictionaryLines WorkingList::linesWith(const DictionaryLines &added) const
{
    DictionaryLines result;
    qsizetype bytes = 0;
    for (qsizetype row = 0; row < m_lines.count(); ++row)
        bytes += m_lines.at(row).size();
    for (qsizetype row = 0; row < added.count(); ++row)
        bytes += added.at(row).size();
    result.reserve(m_lines.count() + added.count(), bytes);
    if (m_order == Order::FileOrder) {
        for (qsizetype row = 0; row < m_lines.count(); ++row)
            result.append(m_lines.at(row));
        for (qsizetype row = 0; row < added.count(); ++row)
            result.append(added.at(row));
        return result;
    }
    DictionaryLines sortedAdded = added;
    collation().sort(sortedAdded);
    // Each added line goes after every line that is not greater than it, as add() would put it; the
    // places are found in the unchanged list and the result is built in one pass.
    qsizetype copied = 0;
    for (qsizetype row = 0; row < sortedAdded.count(); ++row) {
        const QByteArrayView line = sortedAdded.at(row);
        const qsizetype place = collation().insertionIndex(m_lines, line);
        for (; copied < place; ++copied)
            result.append(m_lines.at(copied));
        result.append(line);
    }
    for (; copied < m_lines.count(); ++copied)
        result.append(m_lines.at(copied));
    return result;
}
