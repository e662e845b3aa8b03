#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>

class CollationTable;
class DictionaryLines;
struct UCollator;

// The order of dictionary lines: whole lines (left word, "|", right word) compared by a locale's
// collation, ignoring letter case and nothing else, so diacritics count (in Czech, "ch" comes after
// "h"). Lines are windows-1250 bytes and are decoded for the comparison only.
//
// The collation is ICU's, set up as QCollator sets it up for a case-insensitive comparison. ICU is
// called directly because big sorts need the bytes of the sort keys: a million lines are sorted by
// their keys in one buffer, byte by byte, instead of through a million separately allocated key
// objects compared pairwise.
// The dictionary is Czech, and so is its order: the reverse file and the working lists follow Czech
// collation whatever locale the machine or the user's environment has (LANG, LC_ALL), so a file saved
// on one machine checks on any other. Only the database tool's --locale chooses another collation,
// for the whole run of the tool.
QLocale dictionaryCollationLocale();
void setDictionaryCollationLocale(const QLocale &locale);

class LineCollation
{
public:
    explicit LineCollation(const QLocale &locale = dictionaryCollationLocale());

    int compare(QByteArrayView a, QByteArrayView b) const;
    bool lessThan(QByteArrayView a, QByteArrayView b) const { return compare(a, b) < 0; }

    // Sorts lines in ascending order; lines that compare equal may end in either order.
    void sort(DictionaryLines &lines) const;
    bool isSorted(const DictionaryLines &lines) const;

    // Where line goes in the sorted list: after every line that is not greater than it.
    qsizetype insertionIndex(const DictionaryLines &sorted, QByteArrayView line) const;

    // The rows of lines in ascending order: row order[i] is the i-th smallest line.
    std::vector<quint32> sortedOrder(const DictionaryLines &lines) const;

    // sortedOrder() in its two steps, for a caller with other work to do while the order is checked.
    // tableOrder() sorts by keys from a table of the code page's characters, without ICU; that order
    // is ICU's unless the table has missed something, which orderHolds() tells by ICU's comparison of
    // every pair of neighbours. icuOrder() sorts by ICU's own keys, slower and always right.
    // A large list is checked on two threads, unless the caller keeps the other processor busy.
    enum class Threads { One, Two };
    std::vector<quint32> tableOrder(const DictionaryLines &lines) const;
    bool orderHolds(const DictionaryLines &lines, const std::vector<quint32> &order,
        Threads threads = Threads::Two) const;
    std::vector<quint32> icuOrder(const DictionaryLines &lines) const;

    // The key that big sorts order line by: keys compared byte by byte (a key that is a beginning of
    // another first) order lines as compare() does. No key holds a zero byte.
    QByteArray sortKey(QByteArrayView line) const;

private:
    std::vector<quint32> sortedByKeys(const DictionaryLines &lines, bool fromTable) const;

    std::shared_ptr<UCollator> m_collator;
    // Keys without a call to ICU per line; null when the collation has something a table cannot
    // follow.
    std::shared_ptr<const CollationTable> m_table;
};
