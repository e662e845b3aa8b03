#include "storage/dictionary_text.h"

#include <algorithm>
#include <limits>

#include "storage/storage_error.h"

namespace {

// The lists keep their offsets in 32 bits.
constexpr qsizetype kMaxLineBufferSize = qsizetype(std::numeric_limits<quint32>::max()) - 1;

qsizetype countLinesBeforeNul(QByteArrayView text)
{
    qsizetype lines = 0;
    forEachLineBeforeNul(text, [&lines](QByteArrayView) { ++lines; });
    return lines;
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
    const qsizetype ends = qsizetype(std::count(text.begin(), text.end(), '\n'))
        + qsizetype(std::count(text.begin(), text.end(), '\r'));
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
