#pragma once

#include <QString>

// The start of the program's windows on a display. Qt ends a program that finds no display it can
// open with an abort (exit status 134) and a paragraph about reinstalling; this program says in one
// line that there is no display and ends with exit status 2, as for any start it cannot carry out.
//
// Between beginDisplayStart() and endDisplayStart() (around the making of the application object),
// Qt's messages are held back: when the start fails, only the program's own line is printed; when it
// succeeds, the messages held back are passed on as they would have been.
void beginDisplayStart();
void endDisplayStart();

// The one line printed when no display can be opened, without its line end.
QString noDisplayMessage();
