/*
 * Turns typed text into dictionary pairs, and turns the ids given out with them back into pairs. A
 * search folds the text to the bytes the indexes compare, asks the completion index of each
 * direction and merges the two lists; the suggestion indexes are asked only when both lists are
 * empty. An id carries direction, position and word, so nothing has to be remembered between a
 * search and a later question about its results. The pairs and indexes are held by reference and
 * must outlive the object.
 */
#include "core/desktop_search.h"

#include <algorithm>

#include "dictionary/completion_index.h"
#include "dictionary/suggestion_index.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

struct Match
{
    qsizetype item;
    bool exact;
};

// The typed text as the indexes compare it: windows-1250, small letters without diacritics. None for
// a text that no word can begin with.
std::optional<QByteArray> foldedText(const QStringList &terms)
{
    const QString text = terms.join(QLatin1Char(' ')).trimmed();
    const std::optional<QByteArray> bytes = windows1250::encode(text);
    // Blank text is refused after trimming, as every word begins with an empty text. The test of
    // bytes has to stand before the looks into it, which would otherwise read an empty optional.
    if (text.isEmpty() || !bytes || bytes->contains('|') || bytes->contains('\n') || bytes->contains('\r')
        || bytes->contains('\0'))
        return std::nullopt;
    return windows1250::mapBytes(*bytes, windows1250::lowerBaseLetterTable());
}

// The first kMaxResults items whose left word begins with folded, in list order.
std::vector<Match> matchesIn(const DirectionIndexes &direction, QByteArrayView folded)
{
    // The index has matched the beginning already and folding maps byte to byte, so equal length
    // means an equal word: for "zluty", the five bytes of "žlutý" are exact, while a longer word
    // that begins so is not.
    std::vector<Match> found;
    for (const qsizetype item :
        direction.completion.firstItemsWithBaseLetters(folded, DesktopSearch::kMaxResults))
        found.push_back({ item, direction.pairs.left(item).size() == folded.size() });
    return found;
}

QString idFor(bool reverse, qsizetype item, const QString &word)
{
    // Item 12 of the forward direction with the word "pes" gives "f12:pes". The word is filled in
    // last, so that a percent sign and digit inside it are not taken for a place to fill.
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

DesktopSearch::DesktopSearch(DirectionIndexes forward, DirectionIndexes reverse)
    : m_forward(forward)
    , m_reverse(reverse)
{
}

std::vector<DesktopSearch::Result> DesktopSearch::find(const QStringList &terms) const
{
    std::vector<Result> results;
    const std::optional<QByteArray> folded = foldedText(terms);
    if (!folded)
        return results;

    const std::vector<Match> forward = matchesIn(m_forward, *folded);
    const std::vector<Match> reverse = matchesIn(m_reverse, *folded);
    const auto add = [&](const PairList &pairs, bool isReverse, const Match &match) {
        if (results.size() < size_t(kMaxResults))
            results.push_back(resultAt(pairs, isReverse, match.item, match.exact));
    };
    // Exact matches of both directions go in before any other, so a longer forward word cannot
    // take the place of an exact reverse one.
    for (const Match &match : forward)
        if (match.exact)
            add(m_forward.pairs, false, match);
    for (const Match &match : reverse)
        if (match.exact)
            add(m_reverse.pairs, true, match);
    // The rest of both directions in turn, so that neither crowds the other out.
    size_t f = 0;
    size_t r = 0;
    // Exact matches are stepped over here because they are in the results already. With forward a
    // (exact), b, c and reverse d, e the order becomes a, b, d, c, e. When one direction runs out,
    // the other fills the remaining places.
    while (results.size() < size_t(kMaxResults) && (f < forward.size() || r < reverse.size())) {
        while (f < forward.size() && forward[f].exact)
            ++f;
        if (f < forward.size())
            add(m_forward.pairs, false, forward[f++]);
        while (r < reverse.size() && reverse[r].exact)
            ++r;
        if (r < reverse.size())
            add(m_reverse.pairs, true, reverse[r++]);
    }
    if (!results.empty())
        return results;

    // Nothing begins with it: what the panes would suggest, fewer edits first, both directions in turn
    // where they are as near.
    const std::vector<SuggestionIndex::Suggestion> forwardNear
        = m_forward.suggestions().suggestionsForFolded(*folded, kMaxResults);
    const std::vector<SuggestionIndex::Suggestion> reverseNear
        = m_reverse.suggestions().suggestionsForFolded(*folded, kMaxResults);
    f = 0;
    r = 0;
    bool forwardsTurn = true;
    while (results.size() < size_t(kMaxResults) && (f < forwardNear.size() || r < reverseNear.size())) {
        // The test for an exhausted reverse list comes first, as it guards the reads of
        // reverseNear[r]. The merge relies on each list being sorted by edits. With forward edits
        // 1, 1, 2 and reverse edits 1, 2, the picks are forward 1, reverse 1, forward 1, reverse
        // 2, forward 2: on a tie, the direction that was not taken last goes next.
        const bool takeForward = r == reverseNear.size()
            || (f < forwardNear.size()
                && (forwardNear[f].edits < reverseNear[r].edits
                    || (forwardNear[f].edits == reverseNear[r].edits && forwardsTurn)));
        const SuggestionIndex::Suggestion &near = takeForward ? forwardNear[f++] : reverseNear[r++];
        forwardsTurn = !takeForward;
        results.push_back(
            resultAt(takeForward ? m_forward.pairs : m_reverse.pairs, !takeForward, near.item, false));
        results.back().suggested = true;
    }
    return results;
}

std::optional<DesktopSearch::Result> DesktopSearch::resultFor(const QString &id) const
{
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    // A colon before index 2 leaves no room for a digit after the direction letter; the -1 of a
    // missing colon is refused by the same test. Only the first colon divides, so the word may
    // hold others.
    if (colon < 2 || (id.at(0) != QLatin1Char('f') && id.at(0) != QLatin1Char('r')))
        return std::nullopt;
    const bool reverse = id.at(0) == QLatin1Char('r');
    bool numeric = false;
    const qsizetype item = id.mid(1, colon - 1).toLongLong(&numeric);
    const QString word = id.mid(colon + 1);
    const DirectionIndexes &direction = reverse ? m_reverse : m_forward;
    const std::optional<QByteArray> bytes = windows1250::encode(word);
    if (!numeric || !bytes)
        return std::nullopt;
    // The position comes from outside and may be negative or past the end, so it is checked before
    // the pair is read. The word is compared byte for byte, without folding.
    if (item >= 0 && item < direction.pairs.count() && direction.pairs.left(item) == QByteArrayView(*bytes))
        return resultAt(direction.pairs, reverse, item, true);
    // Reloaded since: the word's first pair now, wherever it went.
    const std::vector<qsizetype> items = direction.completion.itemsWithWord(*bytes);
    if (items.empty())
        return std::nullopt;
    return resultAt(direction.pairs, reverse, items.front(), true);
}
