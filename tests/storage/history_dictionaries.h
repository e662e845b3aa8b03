#pragma once

#include <QByteArray>

#include "storage/text/dictionary_lines.h"

// The dictionaries the history tests and their child process save: an old one, a new one that changes
// a few of its pairs, and a new version of the maker's for a merge. Only their content tells them apart.
namespace history_dictionaries {

inline DictionaryLines old(int pairs)
{
    DictionaryLines lines;
    for (int i = 0; i < pairs; ++i)
        lines.append("slovo" + QByteArray::number(i) + "|stare" + QByteArray::number(i));
    return lines;
}

// Every tenth pair edited, every tenth deleted, a few added.
inline DictionaryLines changed(int pairs)
{
    DictionaryLines lines;
    for (int i = 0; i < pairs; ++i) {
        if (i % 10 == 3)
            continue;
        lines.append(
            "slovo" + QByteArray::number(i) + (i % 10 == 7 ? "|nove" : "|stare") + QByteArray::number(i));
    }
    for (int i = 0; i < pairs / 10; ++i)
        lines.append("pridane" + QByteArray::number(i) + "|nove");
    return lines;
}

inline DictionaryLines newVersion(int pairs)
{
    DictionaryLines lines = old(pairs);
    for (int i = 0; i < pairs / 20; ++i)
        lines.append("od-autora" + QByteArray::number(i) + "|nove");
    return lines;
}

} // namespace history_dictionaries
