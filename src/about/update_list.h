#pragma once

#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The update list rsupdate.inf that the maker's server offers: windows-1250 name=value lines naming
// up to ten headings (item0 .. item9) with up to ten links each (subitem<i>-<j> = caption|URL).
namespace update_list {

// The lines of a downloaded list. CR LF, a lone CR and a lone LF end a line, and a NUL byte ends the
// text, so an empty text (or one that starts with NUL) has no line at all.
QStringList splitLines(QByteArrayView bytes);

// The server's "not found" page delivered as content: the first line holds "404" anywhere.
bool reportsNotFound(const QStringList &lines);

// The value of the first line whose name (the text before its first "=") equals key without regard
// to letter case; blanks are part of the name. Empty when no line has that name.
QString value(const QStringList &lines, QStringView key);

struct Link
{
    QString caption;
    QString url;
};

// Splits a link value at its first "|": the caption is trimmed of blanks and control characters, the
// URL is cut to its first 128 characters and then trimmed the same way.
Link splitLink(QStringView linkValue);

struct Heading
{
    QString caption;
    std::vector<Link> links;
};

// The headings of the list in ascending number, each with its links in ascending number. A heading
// with an empty or absent caption is left out together with its links; a link value that is empty or
// holds no "|" is left out.
std::vector<Heading> headings(const QStringList &lines);

// Links come from a file on the network: only web pages and mail addresses may be opened from it,
// never local files, programs or scripts.
bool isOpenableUrl(QStringView url);

} // namespace update_list
