#pragma once

#include <QString>

// What a selection in another program is cut to before it is looked up: the word or the few words that
// were meant. A selection drags along what lies around a word (the space after it, the full stop, the
// quotes or the bracket it stood in, a line break of a wrapped paragraph), and a triple click takes a
// whole line; the look-up wants the word.
//
// The text is trimmed, every run of white space (line breaks included) becomes one space, the
// punctuation at both ends of the text is removed (a hyphen or an apostrophe inside a word stays, as
// does a full stop inside it, "atd.x"), and of what remains the first kMaxWords words are kept. A text
// that holds no letter or digit gives an empty text: nothing was selected to look up.
namespace selection_text {

inline constexpr int kMaxWords = 3;
// A selection longer than this is no word that was meant; only its beginning is looked at.
inline constexpr qsizetype kMaxLength = 200;

QString lookupText(const QString &selected);

} // namespace selection_text
