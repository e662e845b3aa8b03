/*
 * Turns selected text into an answer, with exact pairs first and suggestions only when there are
 * none, and words that answer for the screen and for speech. The popup and spokenText() take
 * heading, titles and rows from the same functions, so what is shown and what is spoken agree.
 */
#include "popup/popup_answer.h"

#include <QStringList>

#include "popup/selection_text.h"

QString PopupAnswer::heading() const
{
    switch (kind) {
    case Kind::NothingSelected:
        return QStringLiteral("Nic není vybráno");
    case Kind::Found:
        return text;
    case Kind::Suggested:
        return QStringLiteral("%1: nenalezeno. Možná:").arg(text);
    case Kind::NotFound:
        return QStringLiteral("%1: nenalezeno").arg(text);
    }
    // Reached only by a value outside the cases above. With no default in the switch, compilers
    // can warn when a new kind is not handled.
    return QString();
}

QString PopupAnswer::sectionTitle(PopupLookup::Side side)
{
    return side == PopupLookup::Side::Czech ? QStringLiteral("Česko - Rudlecký")
                                            : QStringLiteral("Rudlecko - Český");
}

QString PopupAnswer::rowText(const PopupLookup::Pair &pair)
{
    return pair.word + QStringLiteral(" - ") + pair.translation;
}

// One line each for the heading, every section title with a colon, and every row; without sections
// it is the heading alone.
QString PopupAnswer::spokenText() const
{
    QStringList lines { heading() };
    for (const Section &section : sections) {
        lines.append(sectionTitle(section.side) + QLatin1Char(':'));
        for (const PopupLookup::Pair &pair : section.pairs)
            lines.append(rowText(pair));
    }
    return lines.join(QLatin1Char('\n'));
}

// Text that is empty after lookupText() returns the default answer without asking lookup anything.
PopupAnswer answerSelection(const QString &selected, PopupLookup &lookup)
{
    PopupAnswer answer;
    answer.text = selection_text::lookupText(selected);
    if (answer.text.isEmpty())
        return answer;
    const PopupLookup::Side sides[] = { PopupLookup::Side::Czech, PopupLookup::Side::Rudlec };
    for (const PopupLookup::Side side : sides) {
        QList<PopupLookup::Pair> pairs = lookup.pairsFor(side, answer.text, PopupAnswer::kPairsPerSide);
        // A side without pairs gets no section, so each section has at least one row, which the
        // popup needs to size its list from row 0.
        if (!pairs.isEmpty())
            answer.sections.append({ side, std::move(pairs) });
    }
    // A hit on one side is enough: suggestions are then not asked for on the other, and the two
    // never mix in one answer.
    if (!answer.sections.isEmpty()) {
        answer.kind = PopupAnswer::Kind::Found;
        return answer;
    }
    for (const PopupLookup::Side side : sides) {
        QList<PopupLookup::Pair> pairs = lookup.suggestionsFor(side, answer.text, PopupAnswer::kPairsPerSide);
        if (!pairs.isEmpty())
            answer.sections.append({ side, std::move(pairs) });
    }
    answer.kind = answer.sections.isEmpty() ? PopupAnswer::Kind::NotFound : PopupAnswer::Kind::Suggested;
    return answer;
}
