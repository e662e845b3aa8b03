/*
 * Answers questions about a text from the pairs and indexes of one loaded dictionary, choosing the
 * side by direction. Prefix questions go through completion(), which makes that side's index ready
 * and remembers its last answer; itemsBeginningWith() continues from the item it gives. The
 * remembered answers are item positions, so each signal that the pairs may have changed clears
 * them. Suggestions and the desktop's search use the indexes directly and leave that memory alone.
 */
#include "core/dictionary_lookup.h"

#include "dictionary/loaded_dictionary.h"
#include "storage/text/windows1250.h"

DictionaryLookup::DictionaryLookup(LoadedDictionary &dictionary, QObject *parent)
    : QObject(parent)
    , m_dictionary(dictionary)
{
    // Connected before any view's handlers, so that a view that asks again on these signals is answered
    // from the dictionary as it now is.
    // Whatever changes a direction's pairs (a load, a commit, another program's commit) resets its models.
    for (QAbstractItemModel *words : { static_cast<QAbstractItemModel *>(m_dictionary.forwardWords()),
             static_cast<QAbstractItemModel *>(m_dictionary.reverseWords()) })
        connect(words, &QAbstractItemModel::modelReset, this, &DictionaryLookup::forget);
    connect(&m_dictionary, &LoadedDictionary::cleared, this, &DictionaryLookup::forget);
    connect(&m_dictionary, &LoadedDictionary::loadFinished, this, &DictionaryLookup::forget);
    connect(&m_dictionary, &LoadedDictionary::filesFollowed, this, &DictionaryLookup::forget);
    connect(&m_dictionary, &LoadedDictionary::suggestionsReady, this, &DictionaryLookup::suggestionsReady);
}

const PairList &DictionaryLookup::pairs(LookupDirection direction) const
{
    return direction == LookupDirection::CzechToRudlec ? m_dictionary.forwardPairs()
                                                       : m_dictionary.reversePairs();
}

void DictionaryLookup::forget()
{
    // Both directions are cleared whichever one changed; the cost is one more question to the
    // index.
    for (LastCompletion &last : m_last)
        last = {};
}

qsizetype DictionaryLookup::completion(LookupDirection direction, const QString &text)
{
    LastCompletion &last = lastOf(direction);
    // The known flag is needed beside the item, because -1 is an answer worth keeping too, and
    // because the empty text of a fresh entry would otherwise match an empty question. The texts
    // are compared with letter case, so "Ab" after "ab" asks the index again.
    if (last.known && last.text == text)
        return last.item;
    qsizetype item;
    if (direction == LookupDirection::CzechToRudlec) {
        m_dictionary.finishForwardIndex();
        item = m_dictionary.forwardIndex().firstItemWithPrefix(text);
    } else {
        m_dictionary.finishReverseIndex();
        item = m_dictionary.reverseIndex().firstItemWithPrefix(text);
    }
    last = { text, item, true };
    return item;
}

std::vector<qsizetype> DictionaryLookup::itemsBeginningWith(
    LookupDirection direction, const QString &text, qsizetype count)
{
    std::vector<qsizetype> items;
    const qsizetype first = completion(direction, text);
    if (first < 0 || count <= 0)
        return items;
    items.push_back(first);
    const std::optional<QByteArray> encoded = windows1250::encode(text);
    if (!encoded)
        return items;
    // The later items with the same beginning, read in place from the first on: only the letters of the
    // beginning are compared, as the completion compares them.
    const QByteArray prefix = windows1250::toLower(*encoded);
    const unsigned char *lower = windows1250::lowerCaseTable();
    const PairList &list = pairs(direction);
    // A word that does not match is passed over and does not end the scan. For "ab" and a count of
    // 2, with "Abc" at 5, "ac" at 6 and "ABd" at 7, the result is 5 and 7. When fewer than count
    // words match, the scan runs to the end of the list.
    for (qsizetype item = first + 1; item < list.count() && qsizetype(items.size()) < count; ++item) {
        const QByteArrayView left = list.left(item);
        // A shorter word cannot begin with the text, and skipping it keeps left[k] inside the
        // word.
        if (left.size() < prefix.size())
            continue;
        qsizetype k = 0;
        // The cast to unsigned char matters where char is signed: a byte above 127, such as an
        // accented letter, would otherwise index before the table.
        while (k < prefix.size()
            && lower[static_cast<unsigned char>(left[k])] == static_cast<unsigned char>(prefix[k]))
            ++k;
        if (k == prefix.size())
            items.push_back(item);
    }
    return items;
}

qsizetype DictionaryLookup::itemOf(LookupDirection direction, const LookupEntry &entry)
{
    if (direction == LookupDirection::CzechToRudlec) {
        m_dictionary.finishForwardIndex();
        // The pairs and the index must be of the same direction, since the items the index gives
        // are positions in those pairs. The direction alone decides; the pane stored in entry is
        // not looked at.
        return findLookupEntry(m_dictionary.forwardPairs(), m_dictionary.forwardIndex(), entry);
    }
    m_dictionary.finishReverseIndex();
    return findLookupEntry(m_dictionary.reversePairs(), m_dictionary.reverseIndex(), entry);
}

DictionaryLookup::Suggestions DictionaryLookup::suggestions(
    LookupDirection direction, const QString &text, qsizetype count, bool wait)
{
    const bool forward = direction == LookupDirection::CzechToRudlec;
    const SuggestionIndex *index = wait
        ? (forward ? &m_dictionary.forwardSuggestions() : &m_dictionary.reverseSuggestions())
        : (forward ? m_dictionary.forwardSuggestionsIfReady() : m_dictionary.reverseSuggestionsIfReady());
    if (!index)
        return {};
    // An index that is there but finds nothing gives ready with an empty list, which a caller can
    // tell from an index still to come.
    return { true, index->suggestionsFor(text, count) };
}

// The search that is returned refers to the dictionary's pairs and indexes, and its lambdas to
// this object, so it is for use at once and not for keeping.
DesktopSearch DictionaryLookup::desktopSearch()
{
    m_dictionary.finishForwardIndex();
    m_dictionary.finishReverseIndex();
    // The suggestion indexes come after the completion indexes; only a text that begins no word waits
    // for them.
    return DesktopSearch(
        { m_dictionary.forwardPairs(), m_dictionary.forwardIndex(),
            [this]() -> const SuggestionIndex & { return m_dictionary.forwardSuggestions(); } },
        { m_dictionary.reversePairs(), m_dictionary.reverseIndex(),
            [this]() -> const SuggestionIndex & { return m_dictionary.reverseSuggestions(); } });
}

bool DictionaryLookup::isDesktopSearchReady()
{
    // All four are asked for: with the completion indexes alone, a text that begins no word would
    // still have to wait.
    return m_dictionary.isForwardIndexReady() && m_dictionary.isReverseIndexReady()
        && m_dictionary.forwardSuggestionsIfReady() && m_dictionary.reverseSuggestionsIfReady();
}
