#include "widgets/shown_text.h"

#include <algorithm>

qsizetype charactersShownIn(int width)
{
    return 2 * qsizetype(std::max(width, 0)) + 16;
}

QString editablePart(const QString &text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    qsizetype length = std::max<qsizetype>(characters, 0);
    if (length > 0 && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return text.first(length);
}

QString shownPart(const QString &text, qsizetype characters)
{
    if (text.size() <= characters)
        return text;
    return editablePart(text, characters) + QChar(0x2026);
}
