#pragma once

#include <QByteArrayView>

// The two words of a pair line: the text before its first "|" and the text after it (further bars
// belong to the right word). A line without "|" has an empty left word and is all right word. Every
// split of a pair line at its bar is this one.
struct PairHalves
{
    QByteArrayView left;
    QByteArrayView right;
    bool hasBar = false;
};

inline PairHalves SplitPairLine(QByteArrayView line)
{
    const qsizetype bar = line.indexOf('|');
    if (bar < 0)
        return { QByteArrayView(line.data(), 0), line, false };
    return { line.first(bar), line.sliced(bar + 1), true };
}
