#pragma once

#include <QString>

// How much of a long text the program hands to the text layout. A pair may be tens of millions of
// characters long; laying all of them out for a row, a label or a tooltip that shows a few dozen
// would take minutes at every paint. The widgets keep the whole text (for copying, for screen readers)
// and draw only the part that can be seen.

// The most characters a line width pixels wide can show: a character that takes any room takes at
// least half a pixel, and the few more make sure that the style still sees that the text goes on, so
// that it ends the line with its own "…".
qsizetype charactersShownIn(int width);

// text itself when it has at most characters characters, else its beginning cut to characters
// (never between the two halves of a character outside the basic plane) followed by "…".
QString shownPart(const QString &text, qsizetype characters);

// The same without the "…", for an edit whose text the user goes on typing.
QString editablePart(const QString &text, qsizetype characters);

// A tooltip shows a long text on one line as far as the screen reaches; this many characters are more
// than any screen holds.
inline constexpr qsizetype kTooltipCharacters = 2000;
// An edit holds the text the user types; of a longer word it holds this many characters, far more than
// it shows at once and far fewer than would slow its layout down.
inline constexpr qsizetype kEditCharacters = 4000;
