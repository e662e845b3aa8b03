#include "storage/text/pair_list.h"

#include "storage/text/dictionary_text.h"
#include "storage/text/huge_pages.h"
#include "storage/text/windows1250.h"

PairList::PairList(const PairList &other)
    : m_text(other.m_text)
    , m_starts(other.m_starts)
    , m_startData(other.m_startData)
    , m_startCount(other.m_startCount)
    , m_blocks(other.m_blocks)
{
    if (other.m_startData == other.m_starts.data())
        followOwnStarts();
}

PairList::PairList(PairList &&other) noexcept
    : m_text(std::move(other.m_text))
    , m_starts(std::move(other.m_starts))
    , m_startData(other.m_startData)
    , m_startCount(other.m_startCount)
    , m_blocks(other.m_blocks)
{
    // A moved vector keeps its buffer, so m_startData stays right for both kinds of starts.
    other.m_text = QByteArray();
    other.m_starts.clear();
    other.followOwnStarts();
}

PairList &PairList::operator=(const PairList &other)
{
    if (this != &other)
        *this = PairList(other);
    return *this;
}

PairList &PairList::operator=(PairList &&other) noexcept
{
    if (this == &other)
        return *this;
    m_text = std::move(other.m_text);
    m_starts = std::move(other.m_starts);
    m_startData = other.m_startData;
    m_startCount = other.m_startCount;
    m_blocks = other.m_blocks;
    other.m_text = QByteArray();
    other.m_starts.clear();
    other.followOwnStarts();
    return *this;
}

PairList PairList::overData(QByteArray text, std::span<const quint32> starts, const CheckedBlocks *blocks)
{
    PairList pairs;
    pairs.m_text = std::move(text);
    pairs.m_startData = starts.data();
    pairs.m_startCount = starts.size();
    pairs.m_blocks = blocks;
    return pairs;
}

bool PairList::linesAscend() const
{
    if (m_startCount == 0)
        return true;
    // Without an early exit, so that the compiler compares many starts at once.
    bool ascending = m_startData[0] == 0 && m_startData[m_startCount - 1] == quint32(m_text.size());
    for (size_t i = 1; i < m_startCount; ++i)
        ascending &= m_startData[i - 1] <= m_startData[i];
    return ascending;
}

void PairList::followOwnStarts()
{
    m_startData = m_starts.data();
    m_startCount = m_starts.size();
    m_blocks = nullptr;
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
    if (m_startData != m_starts.data()) {
        // Pairs over data kept elsewhere take their starts over before more are appended.
        m_starts.assign(m_startData, m_startData + m_startCount);
        m_text.detach();
    }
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
    followOwnStarts();
}

void PairList::clear()
{
    m_text = QByteArray();
    m_starts.clear();
    m_starts.shrink_to_fit();
    followOwnStarts();
}
