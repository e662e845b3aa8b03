#pragma once

#include <QList>
#include <QString>

#include "popup/popup_lookup.h"

// What the popup says about a selection, worked out without a widget: the text looked up, the pairs of
// both sides (the Czech side first) or, when neither side has a word that begins with the text, the
// suggestions of both, and the word that "Otevřít ve slovníku" shows in the main window.
struct PopupAnswer
{
    enum class Kind {
        // The selection (and the clipboard) held nothing to look up.
        NothingSelected,
        Found,
        // No word begins with the text; sections holds the suggestions.
        Suggested,
        // Nothing begins with the text and nothing comes near it.
        NotFound,
    };

    struct Section
    {
        PopupLookup::Side side;
        QList<PopupLookup::Pair> pairs;
    };

    // How many pairs (or suggestions) each side shows at most.
    static constexpr qsizetype kPairsPerSide = 5;

    Kind kind = Kind::NothingSelected;
    QString text;
    // Only the sides that have something, the Czech side first.
    QList<Section> sections;

    // The line above the pairs: the text looked up, or what became of it.
    QString heading() const;
    // A section's title, as its lookup pane is titled.
    static QString sectionTitle(PopupLookup::Side side);
    // A pair as one row: "word - translation".
    static QString rowText(const PopupLookup::Pair &pair);
    // The whole answer as one text, line by line, for a screen reader to read out at once.
    QString spokenText() const;
};

// Cuts selected to the text meant and answers it.
PopupAnswer answerSelection(const QString &selected, PopupLookup &lookup);
