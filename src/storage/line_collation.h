#pragma once

#include <QByteArrayList>
#include <QByteArrayView>
#include <QCollator>
#include <QLocale>

// The order of dictionary lines: whole lines (left word, "|", right word) compared by the collation of
// the user's locale, ignoring letter case and nothing else, so diacritics count (in Czech, "ch" comes
// after "h"). Lines are windows-1250 bytes and are decoded for the comparison only.
class LineCollation
{
public:
    explicit LineCollation(const QLocale &locale = QLocale());

    int compare(QByteArrayView a, QByteArrayView b) const;
    bool lessThan(QByteArrayView a, QByteArrayView b) const { return compare(a, b) < 0; }

    // Sorts lines in ascending order; lines that compare equal may end in either order.
    void sort(QByteArrayList &lines) const;
    bool isSorted(const QByteArrayList &lines) const;

    // Where line goes in the sorted list: after every line that is not greater than it.
    qsizetype insertionIndex(const QByteArrayList &sorted, QByteArrayView line) const;

private:
    QCollator m_collator;
};
