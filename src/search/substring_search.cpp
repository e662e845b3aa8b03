#include "search/substring_search.h"

#include <cstring>
#include <optional>

#include "storage/pair_list.h"
#include "storage/windows1250.h"

namespace {

// Where the words of a PairList lie in its text, as offsets.
class PairSpans
{
public:
    explicit PairSpans(const PairList &pairs)
        : m_pairs(pairs)
        , m_base(pairs.text().constData())
    {
    }

    qsizetype lineStart(qsizetype index) const { return m_pairs.left(index).data() - m_base; }
    qsizetype lineEnd(qsizetype index) const
    {
        const QByteArrayView right = m_pairs.right(index);
        return right.data() - m_base + right.size();
    }
    // Whether [offset, offset + length) lies inside one of the two words of the pair.
    bool insideWord(qsizetype index, qsizetype offset, qsizetype length) const
    {
        const QByteArrayView left = m_pairs.left(index);
        const qsizetype leftStart = left.data() - m_base;
        if (offset >= leftStart && offset + length <= leftStart + left.size())
            return true;
        const QByteArrayView right = m_pairs.right(index);
        const qsizetype rightStart = right.data() - m_base;
        return offset >= rightStart && offset + length <= rightStart + right.size();
    }

    // The last pair at or after from whose line starts at or before offset. Hits come in ascending
    // order, so a gallop from the previous pair keeps both frequent and rare hits cheap.
    qsizetype pairAt(qsizetype from, qsizetype offset) const
    {
        const qsizetype n = m_pairs.count();
        qsizetype low = from; // lineStart(low) <= offset
        qsizetype step = 1;
        while (low + step < n && lineStart(low + step) <= offset) {
            low += step;
            step *= 2;
        }
        qsizetype high = std::min(low + step, n); // first index that may start after offset
        while (high - low > 1) {
            const qsizetype middle = low + (high - low) / 2;
            if (lineStart(middle) <= offset)
                low = middle;
            else
                high = middle;
        }
        return low;
    }

private:
    const PairList &m_pairs;
    const char *m_base;
};

} // namespace

std::vector<qsizetype> FindPairsContaining(const PairList &pairs, QByteArrayView needle, bool caseSensitive)
{
    std::vector<qsizetype> found;
    const qsizetype n = pairs.count();
    if (n == 0)
        return found;
    if (needle.isEmpty()) {
        found.reserve(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            found.push_back(i);
        return found;
    }

    const PairSpans spans(pairs);
    // Text after the last line (past a NUL byte) belongs to no pair and is not searched.
    const qsizetype end = spans.lineEnd(n - 1);
    const QByteArrayView text = QByteArrayView(pairs.text()).first(end);

    QByteArray loweredText;
    QByteArray loweredNeedle;
    const char *haystack = text.data();
    const char *pattern = needle.data();
    if (!caseSensitive) {
        loweredText = windows1250::toLower(text);
        loweredNeedle = windows1250::toLower(needle);
        haystack = loweredText.constData();
        pattern = loweredNeedle.constData();
    }
    const qsizetype length = needle.size();

    qsizetype position = 0;
    qsizetype pair = 0;
    while (position + length <= end) {
        const void *hit = memmem(haystack + position, size_t(end - position), pattern, size_t(length));
        if (!hit)
            break;
        const qsizetype offset = static_cast<const char *>(hit) - haystack;
        pair = spans.pairAt(pair, offset);
        if (spans.lineStart(pair) <= offset && spans.insideWord(pair, offset, length)) {
            found.push_back(pair);
            // One line a pair: the rest of this pair cannot add anything.
            position = spans.lineEnd(pair);
            if (++pair == n)
                break;
        } else {
            // The hit runs across the "|" or a line end: look again one character further.
            position = offset + 1;
        }
    }
    return found;
}

SubstringSearchResult SearchPairs(
    const PairList &pairs, QStringView text, const SubstringSearchOptions &options)
{
    SubstringSearchResult result;
    const std::optional<QByteArray> needle = windows1250::encode(text);
    if (!needle)
        return result;
    const std::vector<qsizetype> found = FindPairsContaining(pairs, *needle, options.caseSensitive);
    if (found.empty())
        return result;

    static constexpr char kSeparator[] = " - ";
    qsizetype size = 0;
    for (const qsizetype index : found)
        size += pairs.left(index).size() + pairs.right(index).size() + 4;
    QByteArray bytes;
    bytes.reserve(size);
    for (const qsizetype index : found) {
        if (!bytes.isEmpty())
            bytes.append('\n');
        const QByteArrayView first = options.czechFirst ? pairs.left(index) : pairs.right(index);
        const QByteArrayView second = options.czechFirst ? pairs.right(index) : pairs.left(index);
        bytes.append(first);
        bytes.append(kSeparator, 3);
        bytes.append(second);
    }
    result.lines = windows1250::decode(bytes);
    result.count = qsizetype(found.size());
    return result;
}
