#pragma once

#include <array>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/desktop_search.h"
#include "core/lookup_history.h"
#include "dictionary/suggestion_index.h"

class LoadedDictionary;
class PairList;

// The two directions a word is looked up in: the left pane's and the right pane's.
enum class LookupDirection { CzechToRudlec, RudlecToCzech };

// The one look-up of the program: every question about which pairs a text names goes here, whoever
// asks (a lookup pane as the user types, its suggestions, the desktop's search), and is answered by
// the indexes of the loaded dictionary, the completion index for words that begin with the text and
// the suggestion index for the words near a text that begins none.
//
// A typed character asks twice about the same text, once to complete it and once whether the pane is
// to say "Nenalezeno"; the last answer of each direction is kept until the dictionary changes, so the
// index is asked once.
class DictionaryLookup : public QObject
{
    Q_OBJECT
public:
    explicit DictionaryLookup(LoadedDictionary &dictionary, QObject *parent = nullptr);

    LoadedDictionary &dictionary() const { return m_dictionary; }
    const PairList &pairs(LookupDirection direction) const;

    // The first item of direction, in list order, whose left word begins with text when letter case is
    // ignored, or -1. The first question after a load waits for the completion index.
    qsizetype completion(LookupDirection direction, const QString &text);
    bool completes(LookupDirection direction, const QString &text)
    {
        return completion(direction, text) >= 0;
    }

    // What a pane's list holds from the item text completes to on: that item, then the later items in
    // list order whose left word begins with text too (letter case ignored), at most count.
    std::vector<qsizetype> itemsBeginningWith(
        LookupDirection direction, const QString &text, qsizetype count);

    // The item of direction that shows entry of the history of looked-up words, or -1 (see
    // findLookupEntry).
    qsizetype itemOf(LookupDirection direction, const LookupEntry &entry);

    // At most count suggestions for text in direction, best first. Unless wait is true, none while the
    // suggestion index is still being built (ready is false then; suggestionsReady() follows).
    struct Suggestions
    {
        bool ready = false;
        std::vector<SuggestionIndex::Suggestion> items;
    };
    Suggestions suggestions(LookupDirection direction, const QString &text, qsizetype count, bool wait);

    // The desktop's search over both directions, its indexes made ready (waited for) first.
    DesktopSearch desktopSearch();
    // Whether every index the desktop's search may ask (both completion and both suggestion indexes)
    // is there, so that no answer of it waits.
    bool isDesktopSearchReady();

signals:
    // A suggestion index built on a thread has been taken over.
    void suggestionsReady();

private:
    struct LastCompletion
    {
        QString text;
        qsizetype item = -1;
        bool known = false;
    };
    LastCompletion &lastOf(LookupDirection direction)
    {
        return m_last[direction == LookupDirection::CzechToRudlec ? 0 : 1];
    }
    void forget();

    LoadedDictionary &m_dictionary;
    std::array<LastCompletion, 2> m_last;
};
