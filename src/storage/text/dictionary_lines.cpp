#include "storage/text/dictionary_lines.h"

#include <cstring>
#include <limits>

#include "storage/text/dictionary_text.h"
#include "storage/text/huge_pages.h"
#include "storage/text/storage_error.h"

namespace {

// Offsets and lengths are 32-bit; a buffer never comes near that, as texts are limited far below.
constexpr qsizetype kMaxBufferSize = qsizetype(std::numeric_limits<quint32>::max()) - 1;

} // namespace

DictionaryLines DictionaryLines::fromText(QByteArray text)
{
    DictionaryLines lines;
    appendDictionaryText(
        lines.m_text, std::move(text), 0,
        [&lines](qsizetype reserve) { lines.m_spans.reserve(size_t(reserve)); },
        [&lines](quint32 offset, quint32 length) {
            lines.m_spans.push_back(Span { offset, length });
        });
    return lines;
}

DictionaryLines::DictionaryLines(std::initializer_list<QByteArrayView> lines)
{
    qsizetype bytes = 0;
    for (const QByteArrayView line : lines)
        bytes += line.size();
    reserve(qsizetype(lines.size()), bytes);
    for (const QByteArrayView line : lines)
        append(line);
}

DictionaryLines DictionaryLines::fromList(const QByteArrayList &list)
{
    DictionaryLines lines;
    qsizetype bytes = 0;
    for (const QByteArray &line : list)
        bytes += line.size();
    lines.reserve(list.size(), bytes);
    for (const QByteArray &line : list)
        lines.append(line);
    return lines;
}

QByteArrayList DictionaryLines::toList() const
{
    QByteArrayList list;
    list.reserve(count());
    for (qsizetype row = 0; row < count(); ++row)
        list.append(at(row).toByteArray());
    return list;
}

DictionaryLines::Span DictionaryLines::store(QByteArrayView line)
{
    if (m_text.size() + line.size() > kMaxBufferSize)
        throw StorageError("The dictionary is too large to be held in memory");
    const Span span { quint32(m_text.size()), quint32(line.size()) };
    m_text.append(line.data(), line.size());
    return span;
}

void DictionaryLines::append(QByteArrayView line)
{
    m_spans.push_back(store(line));
}

void DictionaryLines::appendLines(const DictionaryLines &other)
{
    if (m_text.size() + other.m_text.size() > kMaxBufferSize)
        throw StorageError("The dictionary is too large to be held in memory");
    const quint32 base = quint32(m_text.size());
    m_text.append(other.m_text);
    m_spans.reserve(m_spans.size() + other.m_spans.size());
    for (const Span &span : other.m_spans)
        m_spans.push_back(Span { base + span.offset, span.length });
}

char *DictionaryLines::appendSpace(qsizetype length)
{
    if (m_text.size() + length > kMaxBufferSize)
        throw StorageError("The dictionary is too large to be held in memory");
    const qsizetype offset = m_text.size();
    m_spans.push_back(Span { quint32(offset), quint32(length) });
    m_text.resize(offset + length);
    return m_text.data() + offset;
}

void DictionaryLines::shortenLast(qsizetype length)
{
    Span &last = m_spans.back();
    Q_ASSERT(length <= qsizetype(last.length) && qsizetype(last.offset + last.length) == m_text.size());
    last.length = quint32(length);
    m_text.resize(qsizetype(last.offset) + length);
}

void DictionaryLines::insert(qsizetype row, QByteArrayView line)
{
    m_spans.insert(m_spans.begin() + row, store(line));
}

void DictionaryLines::removeAt(qsizetype row)
{
    m_spans.erase(m_spans.begin() + row);
}

void DictionaryLines::clear()
{
    m_text = QByteArray();
    m_spans = std::vector<Span>();
}

void DictionaryLines::reserve(qsizetype lines, qsizetype bytes)
{
    m_spans.reserve(size_t(lines));
    m_text.reserve(m_text.size() + bytes);
    adviseHugePages(m_spans.data(), m_spans.capacity() * sizeof(Span));
    adviseHugePages(m_text.data(), size_t(m_text.capacity()));
}

void DictionaryLines::reorder(const std::vector<quint32> &order)
{
    // Gathered into a new list rather than moved round in cycles: the reads then do not wait for each
    // other, which at a million spans scattered over the list is what the pass costs.
    constexpr size_t kAhead = 16;
    std::vector<Span> spans;
    spans.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size())
            __builtin_prefetch(m_spans.data() + order[i + kAhead]);
        spans.push_back(m_spans[order[i]]);
    }
    m_spans = std::move(spans);
}

QByteArray DictionaryLines::joined() const
{
    return joinedInOrder(nullptr);
}

QByteArray DictionaryLines::joined(const std::vector<quint32> &order) const
{
    Q_ASSERT(order.size() == m_spans.size());
    return joinedInOrder(order.data());
}

QByteArray DictionaryLines::joinedInOrder(const quint32 *order) const
{
    qsizetype size = 0;
    for (const Span &span : m_spans)
        size += qsizetype(span.length) + 2;
    QByteArray text(size, Qt::Uninitialized);
    adviseHugePages(text.data(), size_t(text.size()));
    char *out = text.data();
    const char *base = m_text.constData();
    // In another order the lines lie all over the buffer: each span, then its line, is fetched a
    // little before it is copied.
    constexpr size_t kSpanAhead = 16;
    constexpr size_t kLineAhead = 8;
    const size_t n = m_spans.size();
    for (size_t i = 0; i < n; ++i) {
        if (order && i + kSpanAhead < n)
            __builtin_prefetch(m_spans.data() + order[i + kSpanAhead]);
        if (order && i + kLineAhead < n)
            __builtin_prefetch(base + m_spans[order[i + kLineAhead]].offset);
        const Span &span = m_spans[order ? order[i] : i];
        std::memcpy(out, base + span.offset, span.length);
        out += span.length;
        *out++ = '\r';
        *out++ = '\n';
    }
    return text;
}

bool operator==(const DictionaryLines &a, const DictionaryLines &b)
{
    if (a.count() != b.count())
        return false;
    for (qsizetype row = 0; row < a.count(); ++row) {
        if (a.at(row) != b.at(row))
            return false;
    }
    return true;
}
