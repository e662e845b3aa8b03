#include "desktop/desktop_search.h"

#include <algorithm>

#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

struct Match
{
    qsizetype item;
    bool exact;
};

// The first kMaxResults items whose left word begins with folded, in list order. The lines are read
// in place (the word never has to be cut out of its line first), so a million pairs take one pass over
// their first bytes.
std::vector<Match> matchesIn(const PairList &pairs, QByteArrayView folded)
{
    std::vector<Match> found;
    const unsigned char *fold = windows1250::lowerBaseLetterTable();
    const char *text = pairs.text().constData();
    const qsizetype n = pairs.count();
    const qsizetype length = folded.size();
    const auto *wanted = reinterpret_cast<const unsigned char *>(folded.data());
    for (qsizetype item = 0; item < n && found.size() < size_t(DesktopSearch::kMaxResults); ++item) {
        const qsizetype start = pairs.lineOffset(item);
        // The line with its end; a word that begins with the text is at least as long as it.
        if (pairs.lineOffset(item + 1) - start < length)
            continue;
        const auto *line = reinterpret_cast<const unsigned char *>(text + start);
        qsizetype k = 0;
        while (k < length && fold[line[k]] == wanted[k])
            ++k;
        if (k < length)
            continue;
        // The text holds no bar or line end, so a match lies within the left word; it is the whole
        // word when the bar or the line's end follows.
        const QByteArrayView left = pairs.left(item);
        if (left.size() < length)
            continue;
        found.push_back({ item, left.size() == length });
    }
    return found;
}

QString idFor(bool reverse, qsizetype item, const QString &word)
{
    return QStringLiteral("%1%2:%3").arg(reverse ? QLatin1Char('r') : QLatin1Char('f')).arg(item).arg(word);
}

DesktopSearch::Result resultAt(const PairList &pairs, bool reverse, qsizetype item, bool exact)
{
    DesktopSearch::Result result;
    result.reverse = reverse;
    result.word = pairs.leftText(item);
    result.translation = pairs.rightText(item);
    result.exact = exact;
    result.id = idFor(reverse, item, result.word);
    return result;
}

} // namespace

DesktopSearch::DesktopSearch(const PairList &forward, const PairList &reverse)
    : m_forward(forward)
    , m_reverse(reverse)
{
}

std::vector<DesktopSearch::Result> DesktopSearch::find(const QStringList &terms) const
{
    std::vector<Result> results;
    const QString text = terms.join(QLatin1Char(' ')).trimmed();
    const std::optional<QByteArray> bytes = windows1250::encode(text);
    if (text.isEmpty() || !bytes || bytes->contains('|') || bytes->contains('\n') || bytes->contains('\r')
        || bytes->contains('\0'))
        return results;
    QByteArray folded = *bytes;
    const unsigned char *fold = windows1250::lowerBaseLetterTable();
    for (char &byte : folded)
        byte = char(fold[static_cast<unsigned char>(byte)]);

    const std::vector<Match> forward = matchesIn(m_forward, folded);
    const std::vector<Match> reverse = matchesIn(m_reverse, folded);
    const auto add = [&](const PairList &pairs, bool isReverse, const Match &match) {
        if (results.size() < size_t(kMaxResults))
            results.push_back(resultAt(pairs, isReverse, match.item, match.exact));
    };
    for (const Match &match : forward)
        if (match.exact)
            add(m_forward, false, match);
    for (const Match &match : reverse)
        if (match.exact)
            add(m_reverse, true, match);
    // The rest of both directions in turn, so that neither crowds the other out.
    size_t f = 0;
    size_t r = 0;
    while (results.size() < size_t(kMaxResults) && (f < forward.size() || r < reverse.size())) {
        while (f < forward.size() && forward[f].exact)
            ++f;
        if (f < forward.size())
            add(m_forward, false, forward[f++]);
        while (r < reverse.size() && reverse[r].exact)
            ++r;
        if (r < reverse.size())
            add(m_reverse, true, reverse[r++]);
    }
    return results;
}

std::optional<DesktopSearch::Result> DesktopSearch::resultFor(const QString &id) const
{
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    if (colon < 2 || (id.at(0) != QLatin1Char('f') && id.at(0) != QLatin1Char('r')))
        return std::nullopt;
    const bool reverse = id.at(0) == QLatin1Char('r');
    bool numeric = false;
    const qsizetype item = id.mid(1, colon - 1).toLongLong(&numeric);
    const QString word = id.mid(colon + 1);
    const PairList &pairs = reverse ? m_reverse : m_forward;
    const std::optional<QByteArray> bytes = windows1250::encode(word);
    if (!numeric || !bytes)
        return std::nullopt;
    if (item >= 0 && item < pairs.count() && pairs.left(item) == QByteArrayView(*bytes))
        return resultAt(pairs, reverse, item, true);
    // Reloaded since: the word's first pair now, wherever it went.
    for (qsizetype i = 0; i < pairs.count(); ++i) {
        if (pairs.left(i) == QByteArrayView(*bytes))
            return resultAt(pairs, reverse, i, true);
    }
    return std::nullopt;
}
