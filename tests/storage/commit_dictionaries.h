#pragma once

#include <QByteArray>

#include "storage/text/dictionary_lines.h"

// The two dictionaries that the kill test's child commits in turn. Both have the same number of pairs,
// so only the content tells them apart.
namespace commit_dictionaries {

inline DictionaryLines first(int pairs)
{
    DictionaryLines lines;
    for (int i = 0; i < pairs; ++i)
        lines.append("slovo" + QByteArray::number(i) + "|prvni" + QByteArray::number(i * 7919 % pairs));
    return lines;
}

inline DictionaryLines second(int pairs)
{
    DictionaryLines lines;
    for (int i = 0; i < pairs; ++i)
        lines.append("druhe" + QByteArray::number(i * 31 % pairs) + "|slovo" + QByteArray::number(i));
    return lines;
}

} // namespace commit_dictionaries
