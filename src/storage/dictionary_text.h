#pragma once

#include <cstring>

#include <QByteArray>
#include <QByteArrayView>

// The text inside a dictionary file: pair lines in windows-1250, each written with CR LF after it.

// The most lines a dictionary text may hold: far more than any real dictionary (a million pairs is
// large), few enough that the offsets of its lines stay within a fixed amount of memory. Empty lines
// are lines, so without this a small file of line ends could ask for gigabytes.
inline constexpr qsizetype kMaxDictionaryLines = qsizetype(16) << 20;

// A bound on the number of lines of text (by the rules of forEachDictionaryLine), at most
// kMaxDictionaryLines; throws StorageError, before anything is built from the text, when it holds more
// lines than that.
qsizetype dictionaryLineBound(QByteArrayView text);

// Calls visit(QByteArrayView line) for every line of text, in order, by the lenient reading rules:
// CR LF, a lone CR and a lone LF each end a line (LF CR is two line ends), text after the last line end
// is a line, a line end at the very end adds no empty line, and a NUL byte ends the text.
template <typename Visit> void forEachDictionaryLine(QByteArrayView text, Visit &&visit)
{
    // An empty view may have no data at all, which memchr must not be given.
    if (text.isEmpty())
        return;
    if (const void *nul = std::memchr(text.data(), 0, size_t(text.size())))
        text = text.first(static_cast<const char *>(nul) - text.data());
    const char *const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        visit(QByteArrayView(data + start, end - start));
        if (end == size)
            break;
        start = (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? end + 2 : end + 1;
    }
}

// The number of lines of text by the rules of forEachDictionaryLine.
inline qsizetype countDictionaryLines(QByteArrayView text)
{
    qsizetype lines = 0;
    forEachDictionaryLine(text, [&lines](QByteArrayView) { ++lines; });
    return lines;
}

// The two words of a pair line: the text before its first "|" and the text after it. A line without
// "|" has an empty left word and is all right word.
struct PairHalves
{
    QByteArrayView left;
    QByteArrayView right;
};

inline PairHalves SplitPairLine(QByteArrayView line)
{
    const qsizetype bar = line.indexOf('|');
    if (bar < 0)
        return { QByteArrayView(line.data(), 0), line };
    return { line.first(bar), line.sliced(bar + 1) };
}
