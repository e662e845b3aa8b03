#pragma once

#include <QList>
#include <QString>

class DictionaryLookup;

// The look-ups the popup asks of the dictionary, narrowed to what it shows, so that the popup does not
// care what answers them: the program's one look-up, with its completion and suggestion indexes.
class PopupLookup
{
public:
    enum class Side { Czech, Rudlec };

    struct Pair
    {
        QString word;
        QString translation;
        bool operator==(const Pair &) const = default;
    };

    virtual ~PopupLookup() = default;

    // The pairs the side's lookup pane shows for text typed into it: first the pair it completes to (the
    // first in file order whose word begins with text, letter case ignored), then the following pairs in
    // file order whose word begins with it too; at most count.
    virtual QList<Pair> pairsFor(Side side, const QString &text, qsizetype count) = 0;
    // The side's pane's suggestions for a text that begins no word, best first, each with the
    // translation of its first pair; at most count.
    virtual QList<Pair> suggestionsFor(Side side, const QString &text, qsizetype count) = 0;
};

// The look-ups answered by the program's one look-up, over the dictionary it holds. Its indexes must be
// there or being built: a look-up waits for them.
class DictionaryPopupLookup : public PopupLookup
{
public:
    explicit DictionaryPopupLookup(DictionaryLookup &lookup);

    QList<Pair> pairsFor(Side side, const QString &text, qsizetype count) override;
    QList<Pair> suggestionsFor(Side side, const QString &text, qsizetype count) override;

private:
    DictionaryLookup &m_lookup;
};
