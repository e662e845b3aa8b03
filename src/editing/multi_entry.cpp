/*
 * Cuts the memo text at each LF in one pass, building the pair lines directly in the result.
 */
#include "editing/multi_entry.h"

#include <cstring>

std::optional<DictionaryLines> parseMultiEntry(QByteArrayView text)
{
    DictionaryLines pairs;
    if (text.isEmpty())
        return pairs;
    // Only one LF goes: "a*b\n\n" still ends in an empty line, which has no "*" and voids the
    // memo.
    if (text.endsWith('\n'))
        text.chop(1);
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        const qsizetype star = line.indexOf('*');
        if (star < 0)
            return std::nullopt;
        // The pair line is the memo's line with its first "*" made the "|".
        char *pair = pairs.appendSpace(line.size());
        std::memcpy(pair, line.data(), size_t(line.size()));
        // Both marks are one byte, so star found in line also fits the copy.
        pair[star] = '|';
        if (end == text.size())
            break;
        start = end + 1;
    }
    return pairs;
}
