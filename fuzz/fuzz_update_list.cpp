// The update-list parser on whatever a server sends: its lines hold no line end and no NUL, and the
// tree it builds is what a plain reading of the name=value lines gives (the first line of a name wins,
// names match without regard to letter case, links are cut and trimmed as the About window shows them).
#include <cstdint>
#include <cstdlib>

#include <QHash>

#include "about/update_list.h"

namespace {

QString trimmedOfControls(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

std::vector<update_list::Heading> plainReading(const QStringList &lines)
{
    QHash<QString, QString> firstValue;
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = line.left(equals).toCaseFolded();
        if (!firstValue.contains(name))
            firstValue.insert(name, line.mid(equals + 1));
    }
    std::vector<update_list::Heading> headings;
    for (int i = 0; i < 10; ++i) {
        const QString caption = firstValue.value(QStringLiteral("item%1").arg(i));
        if (caption.isEmpty())
            continue;
        update_list::Heading heading { caption, {} };
        for (int j = 0; j < 10; ++j) {
            const QString value = firstValue.value(QStringLiteral("subitem%1-%2").arg(i).arg(j));
            const qsizetype bar = value.indexOf(QLatin1Char('|'));
            if (bar < 0)
                continue;
            heading.links.push_back(
                { trimmedOfControls(value.left(bar)), trimmedOfControls(value.mid(bar + 1).left(128)) });
        }
        headings.push_back(std::move(heading));
    }
    return headings;
}

bool sameTree(const std::vector<update_list::Heading> &a, const std::vector<update_list::Heading> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].caption != b[i].caption || a[i].links.size() != b[i].links.size())
            return false;
        for (size_t j = 0; j < a[i].links.size(); ++j) {
            if (a[i].links[j].caption != b[i].links[j].caption || a[i].links[j].url != b[i].links[j].url)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = update_list::splitLines(bytes);
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')) || line.contains(QChar(0)))
            std::abort();
    }
    // A list whose first line says 404 is never shown; the check must not look past an empty list.
    if (update_list::reportsNotFound(lines)
        != (!lines.isEmpty() && lines.first().contains(QLatin1String("404"))))
        std::abort();

    const std::vector<update_list::Heading> headings = update_list::headings(lines);
    if (!sameTree(headings, plainReading(lines)))
        std::abort();
    for (const update_list::Heading &heading : headings) {
        for (const update_list::Link &link : heading.links) {
            if (link.url.size() > 128)
                std::abort();
            // Only web and mail links are ever handed to the desktop.
            if (update_list::isOpenableUrl(link.url)
                && !(link.url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
                    || link.url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)
                    || link.url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)))
                std::abort();
        }
    }
    return 0;
}
