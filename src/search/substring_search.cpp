#include "search/substring_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "storage/text/dictionary_text.h"
#include "storage/text/pair_list.h"
#include "storage/text/side_by_side.h"
#include "storage/text/windows1250.h"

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

    qsizetype lineStart(qsizetype index) const { return m_pairs.lineOffset(index); }
    qsizetype lineEnd(qsizetype index) const
    {
        const QByteArrayView line = m_pairs.line(index);
        return line.data() - m_base + line.size();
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

// Finds a needle in a text, either byte for byte or through a folding table (letter case, diacritics or
// both ignored), without making a folded copy of the text: folding a whole dictionary for every search
// costs more than the search itself. Folding, every byte of the needle stands for the set of bytes that
// fold to it (a letter and its capital, or a letter with all its accented forms), and the text is
// scanned sixteen bytes at a time for places where the first two bytes of the needle may match; only
// those places are compared further. A set of at most two bytes is compared exactly; a larger one (a
// letter whose accented forms count too) is its ASCII bytes plus any byte from 0x80 on, where every
// accented letter of the code page lies.
class NeedleFinder
{
public:
    NeedleFinder(QByteArrayView text, QByteArrayView needle, const unsigned char *fold)
        : m_text(text.data())
        , m_size(text.size())
        , m_needle(fold ? windows1250::mapBytes(needle, fold) : needle.toByteArray())
        , m_fold(fold)
    {
        if (!m_fold || m_needle.isEmpty())
            return;
        const qsizetype lead = std::min<qsizetype>(m_needle.size(), 2);
        for (qsizetype j = 0; j < lead; ++j) {
            const unsigned char wanted = static_cast<unsigned char>(m_needle[j]);
            std::array<unsigned char, 256> all {};
            int count = 0;
            int ascii = 0;
            for (int byte = 0; byte < 256; ++byte) {
                if (m_fold[byte] != wanted)
                    continue;
                all[size_t(count++)] = static_cast<unsigned char>(byte);
                if (byte < 0x80)
                    ++ascii;
            }
            auto &variants = m_variants[size_t(j)];
            if (count <= 2) {
                variants = { all[0], all[count == 2 ? 1 : 0] };
                continue;
            }
            if (ascii == 0 || ascii > 2)
                return; // not vectorised: the plain loop below
            int taken = 0;
            for (int k = 0; k < count; ++k) {
                if (all[size_t(k)] < 0x80)
                    variants[size_t(taken++)] = all[size_t(k)];
            }
            if (taken == 1)
                variants[1] = variants[0];
            m_anyHigh[size_t(j)] = true;
        }
        if (lead == 1) {
            m_variants[1] = m_variants[0];
            m_anyHigh[1] = m_anyHigh[0];
        }
        m_vectorised = true;
    }

    // The first offset at or after from where the needle starts, or -1.
    qsizetype next(qsizetype from) const
    {
        const qsizetype length = m_needle.size();
        if (length == 0 || from + length > m_size)
            return -1;
        if (!m_fold) {
            const void *hit
                = memmem(m_text + from, size_t(m_size - from), m_needle.constData(), size_t(length));
            return hit ? static_cast<const char *>(hit) - m_text : -1;
        }
        qsizetype at = from;
#if defined(__SSE2__)
        if (m_vectorised) {
            // The second byte is read one place further; a single-byte needle looks at its first byte
            // twice, so the loop needs one byte more than a block in either case.
            const qsizetype shift = length > 1 ? 1 : 0;
            const __m128i first0 = _mm_set1_epi8(char(m_variants[0][0]));
            const __m128i first1 = _mm_set1_epi8(char(m_variants[0][1]));
            const __m128i second0 = _mm_set1_epi8(char(m_variants[1][0]));
            const __m128i second1 = _mm_set1_epi8(char(m_variants[1][1]));
            // All ones where any byte from 0x80 on may stand for the needle's byte. Only the sign bit of
            // each byte of a match counts (it is all movemask reads), so a byte from 0x80 on is let
            // through by its own sign bit rather than compared.
            const __m128i firstHigh = m_anyHigh[0] ? _mm_set1_epi8(char(0xff)) : _mm_setzero_si128();
            const __m128i secondHigh = m_anyHigh[1] ? _mm_set1_epi8(char(0xff)) : _mm_setzero_si128();
            // Exact variants settle the first two bytes; "any byte from 0x80 on" does not.
            const qsizetype verifiedLead = m_anyHigh[0] || m_anyHigh[1] ? 0 : 2;
            for (; at + 16 + shift <= m_size; at += 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_text + at));
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_text + at + shift));
                const __m128i firstMatches
                    = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, first0), _mm_cmpeq_epi8(block, first1)),
                        _mm_and_si128(block, firstHigh));
                const __m128i secondMatches
                    = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, second0), _mm_cmpeq_epi8(next, second1)),
                        _mm_and_si128(next, secondHigh));
                unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(firstMatches, secondMatches)));
                while (mask != 0) {
                    const qsizetype candidate = at + __builtin_ctz(mask);
                    if (candidate + length > m_size)
                        return -1;
                    if (matchesFrom(candidate, verifiedLead))
                        return candidate;
                    mask &= mask - 1;
                }
            }
        }
#endif
        for (; at + length <= m_size; ++at) {
            if (matchesFrom(at, 0))
                return at;
        }
        return -1;
    }

private:
    // Whether the text at offset matches the needle from its byte j on, folded.
    bool matchesFrom(qsizetype offset, qsizetype j) const
    {
        const char *text = m_text + offset;
        for (; j < m_needle.size(); ++j) {
            if (m_fold[static_cast<unsigned char>(text[j])] != static_cast<unsigned char>(m_needle[j]))
                return false;
        }
        return true;
    }

    const char *m_text;
    qsizetype m_size;
    QByteArray m_needle;
    // nullptr: byte for byte.
    const unsigned char *m_fold;
    bool m_vectorised = false;
    std::array<std::array<unsigned char, 2>, 2> m_variants {};
    std::array<bool, 2> m_anyHigh {};
};

// The pairs of [first, last) that contain needle, appended to found in ascending order.
void findInPairs(const PairList &pairs, const PairSpans &spans, QByteArrayView needle,
    const unsigned char *fold, qsizetype first, qsizetype last, std::vector<qsizetype> &found)
{
    // Text after the range's last line (past a NUL byte, or the next range) is not searched.
    const qsizetype end = spans.lineEnd(last - 1);
    const NeedleFinder finder(QByteArrayView(pairs.text()).first(end), needle, fold);
    const qsizetype length = needle.size();

    const char *const base = pairs.text().constData();
    qsizetype position = spans.lineStart(first);
    qsizetype pair = first;
    for (;;) {
        const qsizetype offset = finder.next(position);
        if (offset < 0)
            break;
        pair = spans.pairAt(pair, offset);
        const QByteArrayView line = pairs.line(pair);
        const qsizetype lineStart = line.data() - base;
        const qsizetype lineEnd = lineStart + line.size();
        // Inside the line, and not across its first "|" (further ones belong to the Rudlec word).
        bool inside = offset >= lineStart && offset + length <= lineEnd;
        if (inside) {
            const PairHalves halves = SplitPairLine(line);
            const qsizetype bar = halves.left.size();
            inside = !halves.hasBar || offset + length <= lineStart + bar || offset > lineStart + bar;
        }
        if (inside) {
            found.push_back(pair);
            // One line a pair: the rest of this pair cannot add anything.
            position = lineEnd;
            if (++pair == last)
                break;
        } else {
            // The hit runs across the "|" or a line end: look again one character further.
            position = offset + 1;
        }
    }
}

} // namespace

const unsigned char *searchFoldTable(bool caseSensitive, bool ignoreAccents)
{
    if (ignoreAccents)
        return caseSensitive ? windows1250::baseLetterTable() : windows1250::lowerBaseLetterTable();
    return caseSensitive ? nullptr : windows1250::lowerCaseTable();
}

std::vector<qsizetype> findPairsContaining(const PairList &pairs, QByteArrayView needle, bool caseSensitive,
    qsizetype twoThreadsFrom, bool ignoreAccents)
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
    const unsigned char *fold = searchFoldTable(caseSensitive, ignoreAccents);
    std::vector<qsizetype> secondHalf;
    inTwoHalves(n, pairs.text().size() >= twoThreadsFrom, [&](qsizetype first, qsizetype last) {
        findInPairs(pairs, spans, needle, fold, first, last, first == 0 ? found : secondHalf);
    });
    found.insert(found.end(), secondHalf.begin(), secondHalf.end());
    return found;
}

SubstringSearchResult searchPairs(
    const PairList &pairs, QStringView text, const SubstringSearchOptions &options)
{
    SubstringSearchResult result;
    const std::optional<QByteArray> needle = windows1250::encode(text);
    if (!needle)
        return result;
    const std::vector<qsizetype> found = findPairsContaining(
        pairs, *needle, options.caseSensitive, options.twoThreadsFrom, options.ignoreAccents);
    if (found.empty())
        return result;

    // The text is decoded straight into its final place: no byte copy of the lines is made first.
    // Each line of the result is its pair line with " - " instead of the "|" (or, without a "|", with
    // " - " added), so the pair lines' lengths bound its size; what the bars leave over is cut off.
    // The distance to the next line's start bounds a line's length without reading the line. A large
    // result is built in two halves at once, the second one from the first one's bound on, and moved
    // down to where the first one ended.
    const qsizetype count = qsizetype(found.size());
    const auto boundOf = [&pairs, &found](qsizetype first, qsizetype last) {
        qsizetype size = last - first; // a separator before every line but the very first
        for (qsizetype k = first; k < last; ++k)
            size += pairs.lineOffset(found[size_t(k)] + 1) - pairs.lineOffset(found[size_t(k)]) + 3;
        return size;
    };
    const bool paragraphs = count > options.singleLinesUpTo && options.linesPerParagraph > 1;
    const qsizetype middle = count / 2;
    const qsizetype firstBound = boundOf(0, middle);
    result.lines = QString(firstBound + boundOf(middle, count), Qt::Uninitialized);
    const char16_t *decode = windows1250::decodeTable();
    char16_t *const start = reinterpret_cast<char16_t *>(result.lines.data());
    std::array<char16_t *, 2> ends {};
    inTwoHalves(count, pairs.text().size() >= options.twoThreadsFrom, [&](qsizetype first, qsizetype last) {
        char16_t *out = start + (first == 0 ? 0 : firstBound);
        const auto append = [&out, decode](QByteArrayView bytes) {
            for (const char byte : bytes)
                *out++ = decode[static_cast<unsigned char>(byte)];
        };
        for (qsizetype k = first; k < last; ++k) {
            // Lines are grouped by their place in the whole result, whichever half builds them.
            if (k > 0)
                *out++ = paragraphs && k % options.linesPerParagraph != 0 ? char16_t(QChar::LineSeparator)
                                                                          : u'\n';
            const PairHalves halves = SplitPairLine(pairs.line(found[size_t(k)]));
            append(options.czechFirst ? halves.left : halves.right);
            *out++ = u' ';
            *out++ = u'-';
            *out++ = u' ';
            append(options.czechFirst ? halves.right : halves.left);
        }
        ends[first == 0 ? 0 : 1] = out;
    });
    char16_t *end = ends[0];
    if (ends[1]) {
        // Built in two halves: the second one follows the first one's end.
        const qsizetype secondSize = ends[1] - (start + firstBound);
        std::memmove(end, start + firstBound, size_t(secondSize) * sizeof(char16_t));
        end += secondSize;
    }
    result.lines.truncate(end - start);
    result.count = count;
    return result;
}
