#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

class CompletionIndex;
class PairList;
class SuggestionIndex;

// One direction of the dictionary as the look-ups see it: its pairs and the two indexes over their
// left words.
struct DirectionIndexes
{
    const PairList &pairs;
    const CompletionIndex &completion;
    // Asked for only when a text begins no word, as it may still have to be waited for.
    std::function<const SuggestionIndex &()> suggestions;
};

// The answers the desktop's search (GNOME Shell's overview, KDE's KRunner) gets from the dictionary:
// the pairs of both directions whose word begins with what was typed, letter case and diacritics
// ignored ("zluty" finds "žlutý"), at most kMaxResults of them; when no word of either direction begins
// with it, the suggestions for it instead, best first, as a lookup pane offers them. Answered by the
// indexes the panes use, free of widgets and of D-Bus, so that it can be tested and measured alone.
//
// A result is named by an id that the desktop hands back to ask for its pair or to open it: the
// direction, the pair's position and the word. The word keeps the id meaningful after the dictionary
// was reloaded meanwhile; the position only spares the look-up while it still holds that word.
class DesktopSearch
{
public:
    static constexpr int kMaxResults = 10;

    struct Result
    {
        QString id;
        // From the Rudlec side (the right pane) rather than the Czech one.
        bool reverse = false;
        QString word;
        QString translation;
        // The word equals the typed text, as far as letter case and diacritics go.
        bool exact = false;
        // Offered as a correction of a text that begins no word.
        bool suggested = false;
    };

    DesktopSearch(DirectionIndexes forward, DirectionIndexes reverse);

    // The results for the terms as a desktop splits the typed text (joined by single spaces again):
    // the exact matches first, then the other words of both directions in turn, each direction in
    // dictionary order. An empty text, or one that windows-1250 cannot hold, finds nothing.
    std::vector<Result> find(const QStringList &terms) const;
    std::vector<Result> find(const QString &text) const { return find(QStringList { text }); }
    // The pair an id names, or none when the dictionary no longer holds its word. Costs a look in the
    // index, whatever the id holds.
    std::optional<Result> resultFor(const QString &id) const;

private:
    DirectionIndexes m_forward;
    DirectionIndexes m_reverse;
};
