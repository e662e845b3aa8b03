#include "storage/line_collation.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <QCollatorSortKey>

#include "storage/windows1250.h"

namespace {

// The C locale has no collation of its own, and Qt's plain fallback for it cannot ignore case in its
// sort keys; the common (root) collation stands in for it, as it does for any locale ICU lacks.
QLocale collationLocale(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

} // namespace

LineCollation::LineCollation(const QLocale &locale)
    : m_collator(collationLocale(locale))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
    m_collator.setIgnorePunctuation(false);
}

int LineCollation::compare(QByteArrayView a, QByteArrayView b) const
{
    if (a == b)
        return 0;
    return m_collator.compare(windows1250::decode(a), windows1250::decode(b));
}

void LineCollation::sort(QByteArrayList &lines) const
{
    if (lines.size() < 2)
        return;
    // One sort key per line makes each comparison a plain byte comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(lines.size()));
    for (const QByteArray &line : std::as_const(lines))
        keys.push_back(m_collator.sortKey(windows1250::decode(line)));
    std::vector<qsizetype> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&keys](qsizetype x, qsizetype y) { return keys[size_t(x)].compare(keys[size_t(y)]) < 0; });
    QByteArrayList sorted;
    sorted.reserve(lines.size());
    for (qsizetype index : order)
        sorted.append(std::move(lines[index]));
    lines = std::move(sorted);
}

bool LineCollation::isSorted(const QByteArrayList &lines) const
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (compare(lines[i - 1], lines[i]) > 0)
            return false;
    }
    return true;
}

qsizetype LineCollation::insertionIndex(const QByteArrayList &sorted, QByteArrayView line) const
{
    const QString key = windows1250::decode(line);
    qsizetype low = 0;
    qsizetype high = sorted.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (m_collator.compare(key, windows1250::decode(sorted[middle])) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
