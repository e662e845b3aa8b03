#include "storage/pair_list.h"

#include <limits>

#include "storage/dictionary_text.h"
#include "storage/storage_error.h"
#include "storage/windows1250.h"

QByteArrayView PairList::left(qsizetype index) const
{
    const Pair &pair = m_pairs[size_t(index)];
    if (pair.leftLength == kNoBar)
        return QByteArrayView(m_text.constData() + pair.lineOffset, 0);
    return QByteArrayView(m_text.constData() + pair.lineOffset, pair.leftLength);
}

QByteArrayView PairList::right(qsizetype index) const
{
    const Pair &pair = m_pairs[size_t(index)];
    if (pair.leftLength == kNoBar)
        return QByteArrayView(m_text.constData() + pair.lineOffset, pair.lineLength);
    return QByteArrayView(m_text.constData() + pair.lineOffset + pair.leftLength + 1,
                          pair.lineLength - pair.leftLength - 1);
}

QString PairList::leftText(qsizetype index) const
{
    return windows1250::decode(left(index));
}

QString PairList::rightText(qsizetype index) const
{
    return windows1250::decode(right(index));
}

void PairList::appendText(QByteArray text)
{
    if (text.isEmpty())
        return;
    const qsizetype base = m_text.size();
    if (base + text.size() > qsizetype(std::numeric_limits<quint32>::max() - 1))
        throw StorageError("The dictionary is too large to be held in memory");
    if (base == 0)
        m_text = std::move(text);
    else
        m_text.append(text);
    const QByteArrayView appended = QByteArrayView(m_text).sliced(base);
    const char *const start = m_text.constData();
    forEachDictionaryLine(appended, [this, start](QByteArrayView line) {
        const qsizetype bar = line.indexOf('|');
        m_pairs.push_back(Pair{quint32(line.data() - start), quint32(line.size()),
                               bar < 0 ? kNoBar : quint32(bar)});
    });
}

void PairList::clear()
{
    m_text = QByteArray();
    m_pairs.clear();
    m_pairs.shrink_to_fit();
}
