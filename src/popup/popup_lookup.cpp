/*
 * Answers the popup's two questions from the program's one dictionary look-up. The side picks a
 * direction, the direction picks both the index asked and the pair list read, and the item numbers
 * found become word and translation.
 */
#include "popup/popup_lookup.h"

#include "core/dictionary_lookup.h"
#include "storage/text/pair_list.h"

namespace {

LookupDirection directionOf(PopupLookup::Side side)
{
    return side == PopupLookup::Side::Czech ? LookupDirection::CzechToRudlec : LookupDirection::RudlecToCzech;
}

} // namespace

// Keeps a reference only, so lookup must outlive this object.
DictionaryPopupLookup::DictionaryPopupLookup(DictionaryLookup &lookup)
    : m_lookup(lookup)
{
}

QList<PopupLookup::Pair> DictionaryPopupLookup::pairsFor(Side side, const QString &text, qsizetype count)
{
    const LookupDirection direction = directionOf(side);
    const PairList &pairs = m_lookup.pairs(direction);
    QList<Pair> found;
    // Item numbers count within one direction's list, so pairs and the search must share
    // direction; the order found is kept.
    for (const qsizetype item : m_lookup.itemsBeginningWith(direction, text, count))
        found.append({ pairs.leftText(item), pairs.rightText(item) });
    return found;
}

QList<PopupLookup::Pair> DictionaryPopupLookup::suggestionsFor(
    Side side, const QString &text, qsizetype count)
{
    const LookupDirection direction = directionOf(side);
    const PairList &pairs = m_lookup.pairs(direction);
    QList<Pair> found;
    for (const SuggestionIndex::Suggestion &suggestion :
        m_lookup.suggestions(direction, text, count, true).items)
        found.append({ pairs.leftText(suggestion.item), pairs.rightText(suggestion.item) });
    return found;
}
