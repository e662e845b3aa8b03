#pragma once

#include <initializer_list>
#include <vector>

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// Dictionary lines (windows-1250 bytes) held in one buffer, each line an offset and a length into it:
// a million lines cost one allocation and eight bytes each rather than a million small blocks. Lines
// that are added later go to the end of the buffer; the order of the lines is the order of their
// spans, whatever lies where in the buffer.
class DictionaryLines
{
public:
    DictionaryLines() = default;
    DictionaryLines(std::initializer_list<QByteArrayView> lines);

    // The lines of a dictionary text by the lenient reading rules (see forEachDictionaryLine). The
    // text is taken over as the buffer.
    static DictionaryLines fromText(QByteArray text);
    // For the edges that hold lines one by one: the tool's input and output, tests, benchmarks.
    static DictionaryLines fromList(const QByteArrayList &lines);

    qsizetype count() const { return qsizetype(m_spans.size()); }
    bool isEmpty() const { return m_spans.empty(); }
    QByteArrayView at(qsizetype row) const
    {
        const Span &span = m_spans[size_t(row)];
        return QByteArrayView(m_text.constData() + span.offset, span.length);
    }
    QByteArrayList toList() const;

    // Hints that line row will soon be read, for passes that visit the lines in an order of their own:
    // first the place where its span lies, a little later the line itself.
    void prefetchSpan(qsizetype row) const { __builtin_prefetch(m_spans.data() + row); }
    void prefetchLine(qsizetype row) const
    {
        __builtin_prefetch(m_text.constData() + m_spans[size_t(row)].offset);
    }

    void append(QByteArrayView line);
    // Appends every line of other, in its order.
    void appendLines(const DictionaryLines &other);
    // Appends a line of length bytes and returns where to write them.
    char *appendSpace(qsizetype length);
    // Cuts the last line to its first length bytes, for a line appended with room to spare.
    void shortenLast(qsizetype length);
    void insert(qsizetype row, QByteArrayView line);
    void removeAt(qsizetype row);
    void clear();
    void reserve(qsizetype lines, qsizetype bytes);

    // Puts the lines in a new order: line order[i] becomes line i. order holds every row once.
    void reorder(const std::vector<quint32> &order);

    // The text of a dictionary file: every line followed by CR LF.
    QByteArray joined() const;
    // The same for the lines in another order: line order[i] comes i-th. order holds every row once.
    QByteArray joined(const std::vector<quint32> &order) const;

    friend bool operator==(const DictionaryLines &a, const DictionaryLines &b);

private:
    struct Span
    {
        quint32 offset;
        quint32 length;
    };
    // Appends line to the buffer and returns where it lies.
    Span store(QByteArrayView line);
    // The text of the lines in order (rows, one for each line), or in their own order for nullptr.
    QByteArray joinedInOrder(const quint32 *order) const;

    QByteArray m_text;
    std::vector<Span> m_spans;
};
