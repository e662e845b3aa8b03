#include "popup/popup_lookup.h"

#include "dictionary/loaded_dictionary.h"
#include "storage/text/windows1250.h"

DictionaryPopupLookup::DictionaryPopupLookup(LoadedDictionary &dictionary)
    : m_dictionary(dictionary)
{
}

QList<PopupLookup::Pair> DictionaryPopupLookup::pairsFor(Side side, const QString &text, qsizetype count)
{
    const bool czech = side == Side::Czech;
    if (czech)
        m_dictionary.finishForwardIndex();
    else
        m_dictionary.finishReverseIndex();
    const CompletionIndex &index = czech ? m_dictionary.forwardIndex() : m_dictionary.reverseIndex();
    const PairList &pairs = czech ? m_dictionary.forwardPairs() : m_dictionary.reversePairs();
    QList<Pair> found;
    const qsizetype first = index.firstItemWithPrefix(text);
    if (first < 0 || count <= 0)
        return found;
    found.append({ pairs.leftText(first), pairs.rightText(first) });
    // The later pairs with the same beginning, read in place from the first on: only the letters of
    // the beginning are compared, as the completion compares them.
    const QByteArray prefix = windows1250::toLower(*windows1250::encode(text));
    const unsigned char *lower = windows1250::lowerCaseTable();
    for (qsizetype item = first + 1; item < pairs.count() && found.size() < count; ++item) {
        const QByteArrayView left = pairs.left(item);
        if (left.size() < prefix.size())
            continue;
        qsizetype k = 0;
        while (k < prefix.size()
            && lower[static_cast<unsigned char>(left[k])] == static_cast<unsigned char>(prefix[k]))
            ++k;
        if (k == prefix.size())
            found.append({ pairs.leftText(item), pairs.rightText(item) });
    }
    return found;
}

QList<PopupLookup::Pair> DictionaryPopupLookup::suggestionsFor(
    Side side, const QString &text, qsizetype count)
{
    const bool czech = side == Side::Czech;
    const SuggestionIndex &index
        = czech ? m_dictionary.forwardSuggestions() : m_dictionary.reverseSuggestions();
    const PairList &pairs = czech ? m_dictionary.forwardPairs() : m_dictionary.reversePairs();
    QList<Pair> found;
    for (const SuggestionIndex::Suggestion &suggestion : index.suggestionsFor(text, count))
        found.append({ pairs.leftText(suggestion.item), pairs.rightText(suggestion.item) });
    return found;
}
