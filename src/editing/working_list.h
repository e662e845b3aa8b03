#pragma once

#include <QAbstractListModel>
#include <QByteArray>

#include <optional>
#include <vector>

#include "storage/text/dictionary_lines.h"
#include "storage/text/line_collation.h"

// The pair lines an editing dialog changes before a commit, shown by the dialog's list through this
// model. The lines stay windows-1250 bytes in one buffer; only the rows on screen are decoded. There is
// no second copy: what this list holds is what a commit writes.
class WorkingList : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Order {
        // Every line stands at its place by the line comparison (the add and edit dialogs).
        Sorted,
        // Lines keep the order of the file they came from (the delete dialog).
        FileOrder,
    };

    explicit WorkingList(Order order, QObject *parent = nullptr);

    Order order() const { return m_order; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    qsizetype count() const { return m_lines.count(); }
    const DictionaryLines &lines() const { return m_lines; }
    QByteArrayView line(qsizetype row) const { return m_lines.at(row); }

    void clear();
    // Replaces the content with the lines of a file in one batch. A sorted list sorts them once (unless
    // they are in order already), which gives the same order as putting each at its place as it
    // arrives.
    void load(DictionaryLines lines);
    // The same for lines that stand in the list's order already.
    void loadOrdered(DictionaryLines lines);
    // Puts line at its sorted place, after every line that is not greater, or at the end of a list in
    // file order. Returns its row.
    qsizetype add(QByteArrayView line);
    void removeAt(qsizetype row);
    // Replaces the line at row by line, put at its own place as add() puts it. Returns its row.
    qsizetype replaceAt(qsizetype row, QByteArrayView line);

    // One change made to the list since it was loaded: a line added (no removed), removed (no added)
    // or replaced (both). A commit that finds the file changed by someone else makes them again on the
    // file as it is then.
    struct Change
    {
        std::optional<QByteArray> removed;
        std::optional<QByteArray> added;
    };
    // The changes in the order they were made; load() and clear() forget them.
    const std::vector<Change> &changes() const { return m_changes; }
    // Makes change here. False, and the list unchanged, when the line it removes is not in the list.
    bool apply(const Change &change);

    // The lines as they would stand with added put in at their places; the list itself is unchanged.
    DictionaryLines linesWith(const DictionaryLines &added) const;

private:
    Order m_order;
    void insertLine(QByteArrayView line, qsizetype row);
    qsizetype placeFor(QByteArrayView line) const;
    void removeLine(qsizetype row);
    void replaceLines(DictionaryLines lines);
    // The collation of the sorted places, made when first wanted: making one builds a table of the
    // code page's characters, which the start of the program should not wait for in every dialog.
    const LineCollation &collation() const;

    DictionaryLines m_lines;
    mutable std::optional<LineCollation> m_collation;
    std::vector<Change> m_changes;
};
