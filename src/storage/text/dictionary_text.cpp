#include "storage/text/dictionary_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "storage/text/storage_error.h"

namespace {

// The lists keep their offsets in 32 bits.
constexpr qsizetype kMaxLineBufferSize = qsizetype(std::numeric_limits<quint32>::max()) - 1;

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
