#pragma once

#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QByteArray>
#include <QByteArrayView>

#include "storage/text/pair_line.h"

// The text inside a dictionary file: pair lines in windows-1250, each written with CR LF after it.

// The most lines a dictionary text may hold: far more than any real dictionary (a million pairs is
// large), few enough that the offsets of its lines stay within a fixed amount of memory. Empty lines
// are lines, so without this a small file of line ends could ask for gigabytes.
inline constexpr qsizetype kMaxDictionaryLines = qsizetype(16) << 20;

// The text up to its first NUL byte: a NUL ends a dictionary text.
inline QByteArrayView dictionaryTextBeforeNul(QByteArrayView text)
{
    // An empty view may have no data at all, which memchr must not be given.
    if (text.isEmpty())
        return text;
    if (const void *nul = std::memchr(text.data(), 0, size_t(text.size())))
        return text.first(static_cast<const char *>(nul) - text.data());
    return text;
}

// A bound on the number of lines of text (by the rules of forEachDictionaryLine), at most
// kMaxDictionaryLines; throws StorageError, before anything is built from the text, when it holds more
// lines than that.
qsizetype dictionaryLineBound(QByteArrayView text);

// The first CR or LF in [from, end), or end. Sixteen bytes are looked at in one step where the processor
// can: splitting a text of a million lines is a good part of loading it.
inline const char *findLineEnd(const char *from, const char *end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const int ends
            = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (ends != 0)
            return from + __builtin_ctz(unsigned(ends));
        from += 16;
    }
#endif
    while (from < end && *from != '\r' && *from != '\n')
        ++from;
    return from;
}

// forEachDictionaryLine for a text already cut at its NUL, which the splitters of whole texts look for
// once rather than at every step. A NUL that text does hold stays inside its line (the tool's import
// reports such a line rather than losing the rest of its text).
template <typename Visit> void forEachLineBeforeNul(QByteArrayView text, Visit &&visit)
{
    const char *const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        const qsizetype end = findLineEnd(data + start, data + size) - data;
        visit(QByteArrayView(data + start, end - start));
        if (end == size)
            break;
        start = (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? end + 2 : end + 1;
    }
}

// Calls visit(QByteArrayView line) for every line of text, in order, by the lenient reading rules:
// CR LF, a lone CR and a lone LF each end a line (LF CR is two line ends), text after the last line end
// is a line, a line end at the very end adds no empty line, and a NUL byte ends the text.
template <typename Visit> void forEachDictionaryLine(QByteArrayView text, Visit &&visit)
{
    forEachLineBeforeNul(dictionaryTextBeforeNul(text), std::forward<Visit>(visit));
}

// The number of lines forEachLineBeforeNul visits in text, counted from its line ends.
qsizetype countLinesBeforeNul(QByteArrayView text);

// The number of lines of text by the rules of forEachDictionaryLine.
inline qsizetype countDictionaryLines(QByteArrayView text)
{
    return countLinesBeforeNul(dictionaryTextBeforeNul(text));
}

// For appendDictionaryText: checks that text, which holds no NUL, may join a buffer of heldBytes bytes
// that holds heldLines lines, and gives how many line offsets are worth reserving for it. Throws
// StorageError when the buffer would outgrow 32-bit offsets or the lines kMaxDictionaryLines.
qsizetype checkedLineReserve(QByteArrayView text, qsizetype heldBytes, qsizetype heldLines);

// The splitting behind the line lists that keep dictionary texts whole in one buffer and each line as
// a 32-bit offset into it (DictionaryLines, PairList). text is cut at its NUL and appended to buffer,
// which already holds heldLines lines; then prepare(qsizetype lines) is called with the number of lines
// worth reserving room for, and add(quint32 offset, quint32 length) for every line of text by the rules
// of forEachDictionaryLine, offsets counted from the start of buffer. A text too large for the list
// throws StorageError before buffer changes or anything is called; an empty text changes nothing.
template <typename Prepare, typename Add>
void appendDictionaryText(
    QByteArray &buffer, QByteArray text, qsizetype heldLines, Prepare &&prepare, Add &&add)
{
    const qsizetype size = dictionaryTextBeforeNul(text).size();
    // Only a text that holds a NUL is cut: truncating a text shared with someone else copies it.
    if (size != text.size())
        text.truncate(size);
    if (text.isEmpty())
        return;
    const qsizetype reserve = checkedLineReserve(text, buffer.size(), heldLines);
    const qsizetype base = buffer.size();
    if (base == 0)
        buffer = std::move(text);
    else
        buffer.append(text);
    prepare(reserve);
    const char *const start = buffer.constData();
    forEachLineBeforeNul(QByteArrayView(buffer).sliced(base),
        [&add, start](QByteArrayView line) { add(quint32(line.data() - start), quint32(line.size())); });
}
