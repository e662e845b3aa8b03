#include "storage/text/pair_list.h"

#include "storage/text/dictionary_text.h"
#include "storage/text/huge_pages.h"
#include "storage/text/windows1250.h"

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
    const qsizetype before = m_text.size();
    appendDictionaryText(
        m_text, std::move(text), count(),
        [this](qsizetype reserve) {
            // The closing entry of the last line is where the first new line starts.
            if (!m_starts.empty())
                m_starts.pop_back();
            m_starts.reserve(m_starts.size() + size_t(reserve) + 1);
            adviseHugePages(
                m_starts.data() + m_starts.size(), (m_starts.capacity() - m_starts.size()) * sizeof(quint32));
        },
        [this](quint32 offset, quint32) { m_starts.push_back(offset); });
    if (m_text.size() != before)
        m_starts.push_back(quint32(m_text.size()));
}

void PairList::clear()
{
    m_text = QByteArray();
    m_starts.clear();
    m_starts.shrink_to_fit();
}
