#pragma once

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// One direction of the in-memory dictionary: the left words (shown in a lookup pane) and the right
// words at the same positions, in file order, duplicates and empty words kept. The decompressed file
// text is kept whole and each pair points into it, so a million pairs cost one buffer and one small
// record each.
class PairList
{
public:
    qsizetype count() const { return qsizetype(m_pairs.size()); }
    bool isEmpty() const { return m_pairs.empty(); }

    QByteArrayView left(qsizetype index) const;
    QByteArrayView right(qsizetype index) const;
    QString leftText(qsizetype index) const;
    QString rightText(qsizetype index) const;

    // Appends the pairs of every line of a dictionary text, cut at each line's first "|".
    void appendText(QByteArray text);
    void clear();

    // The text the pairs point into (the appended texts, one after another).
    const QByteArray &text() const { return m_text; }

private:
    struct Pair
    {
        quint32 lineOffset;
        quint32 lineLength;
        // Length of the left word, or kNoBar when the line has no "|" (all of it is the right word).
        quint32 leftLength;
    };
    static constexpr quint32 kNoBar = 0xffffffffu;

    QByteArray m_text;
    std::vector<Pair> m_pairs;
};
