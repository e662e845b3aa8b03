#pragma once

#include <limits>
#include <vector>

#include <QByteArrayView>
#include <QString>

class PairList;

// The detailed search over the forward dictionary, free of widgets so that it can be tested and
// measured alone. A pair is found when its Czech word or its Rudlec word contains the search text
// as a plain run of characters (no wildcards, no trimming); each pair is found at most once.

// A dictionary text of at least this many bytes is searched, and its result text built, in two halves
// on two threads.
constexpr qsizetype kTwoThreadSearchBytes = qsizetype(1) << 20;

// Indices of the pairs whose left or right word contains needle, ascending (file order). Without
// caseSensitive both the words and needle are lower-cased by the windows-1250 rules first, so "č"
// finds "Č". With ignoreAccents both sides lose their diacritics first as well, so "zluty" finds
// "žlutý" (and, ignoring case, "ŽLUTÝ"). The whole text is searched in one pass, not word by word;
// from twoThreadsFrom bytes on, in two halves at once.
std::vector<qsizetype> findPairsContaining(const PairList &pairs, QByteArrayView needle, bool caseSensitive,
    qsizetype twoThreadsFrom = kTwoThreadSearchBytes, bool ignoreAccents = false);

// The 256-entry table through which both the words and the search text pass before they are compared,
// or nullptr when they are compared byte for byte.
const unsigned char *searchFoldTable(bool caseSensitive, bool ignoreAccents);

struct SubstringSearchOptions
{
    bool caseSensitive = false;
    // true: "Czech - Rudlec" lines; false: "Rudlec - Czech".
    bool czechFirst = true;
    // A result of more lines than this is grouped into paragraphs of linesPerParagraph lines: inside a
    // paragraph the lines are separated by QChar::LineSeparator instead of "\n". A text view shows,
    // wraps and copies both alike, but takes a few large paragraphs far faster than many small ones.
    qsizetype singleLinesUpTo = std::numeric_limits<qsizetype>::max();
    int linesPerParagraph = 16;
    // From this many bytes of dictionary text on, the search and the result text are split in two.
    qsizetype twoThreadsFrom = kTwoThreadSearchBytes;
    // Letters with and without diacritics count as the same letter (č as c).
    bool ignoreAccents = false;
};

struct SubstringSearchResult
{
    // The found pairs, one line each, "\n" between the lines (or paragraphs, see the options), ready to
    // be shown in one go.
    QString lines;
    qsizetype count = 0;
};

// Searches for text as the user typed it. A text with a character that windows-1250 cannot hold is
// in no word, so it finds nothing.
SubstringSearchResult searchPairs(
    const PairList &pairs, QStringView text, const SubstringSearchOptions &options);
