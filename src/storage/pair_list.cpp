#include "storage/pair_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "storage/dictionary_text.h"
#include "storage/huge_pages.h"
#include "storage/storage_error.h"
#include "storage/windows1250.h"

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
    if (const void *nul = std::memchr(text.constData(), 0, size_t(text.size())))
        text.truncate(static_cast<const char *>(nul) - text.constData());
    if (text.isEmpty())
        return;
    const qsizetype base = m_text.size();
    if (base + text.size() > qsizetype(std::numeric_limits<quint32>::max() - 1))
        throw StorageError("The dictionary is too large to be held in memory");
    const qsizetype bound = dictionaryLineBound(text);
    if (count() + bound > kMaxDictionaryLines && count() + countDictionaryLines(text) > kMaxDictionaryLines)
        throw StorageError("The dictionary holds more lines than it may");
    if (base == 0)
        m_text = std::move(text);
    else
        m_text.append(text);
    if (!m_starts.empty())
        m_starts.pop_back();
    // Pair lines are rarely shorter than a dozen bytes; reserving for that many spares the vector its
    // copies while it grows, and the pages it does not use are never touched.
    m_starts.reserve(m_starts.size() + size_t(std::min<qsizetype>(bound, (m_text.size() - base) / 12)) + 2);
    adviseHugePages(
        m_starts.data() + m_starts.size(), (m_starts.capacity() - m_starts.size()) * sizeof(quint32));
    const char *const start = m_text.constData();
    forEachDictionaryLine(QByteArrayView(m_text).sliced(base),
        [this, start](QByteArrayView line) { m_starts.push_back(quint32(line.data() - start)); });
    m_starts.push_back(quint32(m_text.size()));
}

void PairList::clear()
{
    m_text = QByteArray();
    m_starts.clear();
    m_starts.shrink_to_fit();
}
