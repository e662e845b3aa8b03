#include "popup/selection_text.h"

#include <QStringList>

namespace {

// A character that may end or begin the looked-up text: a letter, a digit or a mark on a letter.
bool keeps(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

QString trimmedToWord(QString text)
{
    qsizetype first = 0;
    while (first < text.size() && !keeps(text.at(first)))
        ++first;
    qsizetype last = text.size();
    while (last > first && !keeps(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

} // namespace

namespace selection_text {

QString lookupText(const QString &selected)
{
    // A selection of a whole page is cut before it is split, so that nothing is done for its length.
    const QString words = selected.left(kMaxLength).simplified();
    QStringList kept;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A dash or a quote standing alone between two words counts as no word.
        if (trimmedToWord(word).isEmpty())
            continue;
        kept.append(word);
        if (kept.size() == kMaxWords)
            break;
    }
    return trimmedToWord(kept.join(QLatin1Char(' ')));
}

} // namespace selection_text
