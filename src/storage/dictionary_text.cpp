#include "storage/dictionary_text.h"

#include <algorithm>

#include "storage/storage_error.h"

qsizetype dictionaryLineBound(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    if (const void *nul = std::memchr(text.data(), 0, size_t(text.size())))
        text = text.first(static_cast<const char *>(nul) - text.data());
    // Every line but the last ends in CR, LF or both, so the line ends plus one bound the count. Most
    // texts are settled by their size or by that cheap count alone.
    if (text.size() < kMaxDictionaryLines)
        return text.size() + 1;
    const qsizetype ends = qsizetype(std::count(text.begin(), text.end(), '\n'))
        + qsizetype(std::count(text.begin(), text.end(), '\r'));
    if (ends < kMaxDictionaryLines)
        return ends + 1;
    const qsizetype lines = countDictionaryLines(text);
    if (lines > kMaxDictionaryLines)
        throw StorageError(QStringLiteral("The text holds %1 lines, more than a dictionary may hold (%2)")
                               .arg(lines)
                               .arg(kMaxDictionaryLines));
    return lines;
}
