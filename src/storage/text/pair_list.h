#pragma once

#include <span>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "storage/text/checked_blocks.h"
#include "storage/text/pair_line.h"

// One direction of the in-memory dictionary: the left words (shown in a lookup pane) and the right
// words at the same positions, in file order, duplicates and empty words kept. The decompressed file
// text is kept whole and each pair is only the offset of its line in it, so a million pairs cost one
// buffer and four bytes each; a line's end and its "|" are found again when the pair is read.
class PairList
{
public:
    PairList() = default;
    PairList(const PairList &other);
    PairList(PairList &&other) noexcept;
    PairList &operator=(const PairList &other);
    PairList &operator=(PairList &&other) noexcept;

    // Pairs over data kept elsewhere (a mapped file), which must outlive the list and every copy of
    // it: text (QByteArray::fromRawData, say) and the line starts as startsOf() gives them. The caller
    // has checked that the starts begin at 0 and end at the text's size. With blocks, which the text
    // and the starts lie in and which must outlive the list too, holdsLine also asks that the line's
    // start and its bytes are as their writer wrote them.
    static PairList overData(
        QByteArray text, std::span<const quint32> starts, const CheckedBlocks *blocks = nullptr);

    qsizetype count() const { return m_startCount == 0 ? 0 : qsizetype(m_startCount) - 1; }
    bool isEmpty() const { return count() == 0; }

    // The whole pair line, without its line end, and where it begins in text(); lineOffset(count())
    // is where the last line's end ends.
    QByteArrayView line(qsizetype index) const;
    qsizetype lineOffset(qsizetype index) const { return qsizetype(m_startData[size_t(index)]); }
    // Whether index is a pair whose line lies inside text(), and (over checked blocks) whose line start
    // and line bytes are as written: always so for pairs of their own, asked of pairs over data kept
    // elsewhere before an item number read from that data is used.
    bool holdsLine(qsizetype index) const;
    // Whether every line lies inside text(), one after another, as the passes over the whole text
    // need: a pass over all the lines of pairs over data kept elsewhere asks it first.
    bool linesAscend() const;
    QByteArrayView left(qsizetype index) const;
    QByteArrayView right(qsizetype index) const;
    QString leftText(qsizetype index) const;
    QString rightText(qsizetype index) const;

    // Appends the pairs of every line of a dictionary text, cut at each line's first "|". The text is
    // taken over; what follows a NUL byte is no line and is dropped.
    void appendText(QByteArray text);
    void clear();

    // Hints that pair index will soon be read, for passes that visit the pairs in an order of their
    // own: first where its line begins is looked up, a little later the line itself.
    void prefetchStart(qsizetype index) const { __builtin_prefetch(m_startData + index); }
    void prefetchLine(qsizetype index) const
    {
        __builtin_prefetch(m_text.constData() + m_startData[size_t(index)]);
    }

    // The text the pairs point into (the appended texts, one after another).
    const QByteArray &text() const { return m_text; }
    // Where each line starts in text(), and last where the last line's end ends (count() + 1 entries).
    std::span<const quint32> startsOf() const { return { m_startData, m_startCount }; }

private:
    // Points m_startData at m_starts, the list's own starts.
    void followOwnStarts();

    QByteArray m_text;
    // m_starts[i] is the offset of line i in m_text; a last entry, the size of m_text, closes the
    // last line. Between a line and the next start lies the line's end: CR, LF, CR LF or, at the end
    // of an appended text without one, nothing. No line holds CR or LF, so the end is plain to see.
    std::vector<quint32> m_starts;
    // The starts read: those of m_starts, or those of data kept elsewhere (overData).
    const quint32 *m_startData = nullptr;
    size_t m_startCount = 0;
    // What the text and the starts of data kept elsewhere are checked against, if anything.
    const CheckedBlocks *m_blocks = nullptr;
};

inline bool PairList::holdsLine(qsizetype index) const
{
    if (index < 0 || index >= count())
        return false;
    const quint32 *const start = m_startData + index;
    if (m_blocks && !m_blocks->holds(start, 2 * sizeof(quint32)))
        return false;
    if (start[0] > start[1] || start[1] > quint32(m_text.size()))
        return false;
    return !m_blocks || m_blocks->holds(m_text.constData() + start[0], start[1] - start[0]);
}

inline QByteArrayView PairList::line(qsizetype index) const
{
    const char *text = m_text.constData();
    const quint32 start = m_startData[size_t(index)];
    quint32 end = m_startData[size_t(index) + 1];
    if (end > start && text[end - 1] == '\n')
        --end;
    if (end > start && text[end - 1] == '\r')
        --end;
    return QByteArrayView(text + start, end - start);
}

inline QByteArrayView PairList::left(qsizetype index) const
{
    return SplitPairLine(line(index)).left;
}

inline QByteArrayView PairList::right(qsizetype index) const
{
    return SplitPairLine(line(index)).right;
}
