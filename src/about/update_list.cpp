#include "about/update_list.h"

#include "storage/text/dictionary_text.h"
#include "storage/text/windows1250.h"

namespace update_list {
namespace {

constexpr int kHeadingCount = 10;
constexpr int kLinksPerHeading = 10;
constexpr qsizetype kMaxUrlLength = 128;

// Blanks and control characters (codes 0 to 32) at both ends, as the desktop's Trim removes them;
// other white space such as a no-break space stays.
QStringView trimControls(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(start, end - start);
}

} // namespace

QStringList splitLines(QByteArrayView bytes)
{
    QStringList lines;
    forEachDictionaryLine(bytes, [&lines](QByteArrayView line) { lines.append(windows1250::decode(line)); });
    return lines;
}

bool reportsNotFound(const QStringList &lines)
{
    return !lines.isEmpty() && lines.first().contains(QLatin1String("404"));
}

QString value(const QStringList &lines, QStringView key)
{
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (QStringView(line).first(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.sliced(equals + 1);
    }
    return QString();
}

Link splitLink(QStringView linkValue)
{
    const qsizetype bar = linkValue.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return Link { trimControls(linkValue).toString(), QString() };
    const QStringView url = linkValue.sliced(bar + 1);
    return Link { trimControls(linkValue.first(bar)).toString(),
        trimControls(url.first(std::min(url.size(), kMaxUrlLength))).toString() };
}

std::vector<Heading> headings(const QStringList &lines)
{
    std::vector<Heading> result;
    for (int i = 0; i < kHeadingCount; ++i) {
        const QString caption = value(lines, QStringLiteral("item%1").arg(i));
        if (caption.isEmpty())
            continue;
        Heading heading { caption, {} };
        for (int j = 0; j < kLinksPerHeading; ++j) {
            const QString link = value(lines, QStringLiteral("subitem%1-%2").arg(i).arg(j));
            if (link.isEmpty() || !link.contains(QLatin1Char('|')))
                continue;
            heading.links.push_back(splitLink(link));
        }
        result.push_back(std::move(heading));
    }
    return result;
}

bool isOpenableUrl(QStringView url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QStringView scheme = url.first(colon);
    for (const char *allowed : { "http", "https", "mailto" }) {
        if (scheme.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace update_list
