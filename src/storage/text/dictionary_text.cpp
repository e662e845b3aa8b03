#include "storage/text/dictionary_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "storage/text/storage_error.h"

namespace {

// The lists keep their offsets in 32 bits.
constexpr qsizetype kMaxLineBufferSize = qsizetype(std::numeric_limits<quint32>::max()) - 1;

// How many bytes of text are CR or LF, in one pass.
qsizetype countLineEndBytes(QByteArrayView text)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    qsizetype count = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Each step subtracts its matches (all bits set, -1) from sixteen byte counters, which are added up
    // before any of them can pass 255.
    while (end - at >= 16) {
        __m128i counters = _mm_setzero_si128();
        for (int step = 0; step < 255 && end - at >= 16; ++step, at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            counters
                = _mm_sub_epi8(counters, _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    for (; at < end; ++at)
        count += (*at == '\r' || *at == '\n') ? 1 : 0;
    return count;
}

// dictionaryLineBound of a text that holds no NUL.
qsizetype lineBoundBeforeNul(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    // Every line but the last ends in CR, LF or both, so the line ends plus one bound the count. Most
    // texts are settled by their size or by that cheap count alone.
    if (text.size() < kMaxDictionaryLines)
        return text.size() + 1;
    const qsizetype ends = countLineEndBytes(text);
    if (ends < kMaxDictionaryLines)
        return ends + 1;
    const qsizetype lines = countLinesBeforeNul(text);
    if (lines > kMaxDictionaryLines)
        throw StorageError(QStringLiteral("The text holds %1 lines, more than a dictionary may hold (%2)")
                               .arg(lines)
                               .arg(kMaxDictionaryLines));
    return lines;
}

} // namespace

qsizetype countLinesBeforeNul(QByteArrayView text)
{
    // One line for each LF, for each CR that no LF follows, and for text after the last line end.
    if (text.isEmpty())
        return 0;
    const char *const end = text.data() + text.size();
    qsizetype count = (end[-1] == '\n' || end[-1] == '\r') ? 0 : 1;
    for (const char *at = text.data(); at < end; ++at) {
        at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        if (!at)
            break;
        ++count;
    }
    for (const char *at = text.data(); at < end; ++at) {
        at = static_cast<const char *>(std::memchr(at, '\r', size_t(end - at)));
        if (!at)
            break;
        if (at + 1 == end || at[1] != '\n')
            ++count;
    }
    return count;
}

qsizetype dictionaryLineBound(QByteArrayView text)
{
    return lineBoundBeforeNul(dictionaryTextBeforeNul(text));
}

qsizetype checkedLineReserve(QByteArrayView text, qsizetype heldBytes, qsizetype heldLines)
{
    if (heldBytes + text.size() > kMaxLineBufferSize)
        throw StorageError("The dictionary is too large to be held in memory");
    const qsizetype bound = lineBoundBeforeNul(text);
    if (heldLines + bound > kMaxDictionaryLines
        && heldLines + countLinesBeforeNul(text) > kMaxDictionaryLines)
        throw StorageError("The dictionary holds more lines than it may");
    // Pair lines are rarely shorter than a dozen bytes; reserving for that many spares the list its
    // copies while it grows, and the pages it does not use are never touched.
    return std::min<qsizetype>(bound, text.size() / 12 + 1);
}
