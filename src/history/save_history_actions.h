#pragma once

#include <QKeySequence>
#include <QString>

#include "storage/folder/dictionary_folder.h"
#include "storage/folder/save_history.h"

class MainDictionary;
class QWidget;

// What the program's windows do with the history of saves that the dictionary folder keeps: undo the
// last save, restore a version and merge a new version of the database, each after a question and each
// a save of its own, followed by the reload of the main window.
namespace save_history {

// Ctrl+Alt+Z undoes the last save (a key no text field uses: Ctrl+Z undoes typing), Ctrl+Shift+H opens
// the history (Ctrl+H lists the looked-up words).
QKeySequence undoKey();
QKeySequence historyKey();
QString undoActionText();
QString historyActionText();

// What made a save, in Czech: přidání, mazání, úprava, import, oprava, zpět, obnovení, sloučení.
QString sourceText(SaveSource source);
// The date and time of a save as the windows show it.
QString shownTime(const QDateTime &time);
// "č. 12 (31. 12. 2026 17:30, přidání)".
QString shownSave(const HistoryEntry &entry);

// After a save: reloads the dictionary from what it wrote (and says what the history could not
// record), or shows the save failure box with the reason. True when it was saved.
bool finishSave(MainDictionary &dictionary, const CommitOutcome &outcome, QWidget *parent);

// Asks (naming the save, its time and what it changed; "Ne" the default), then undoes the last save;
// reloads the dictionary after it and puts the date of the version back. When another program saved
// meanwhile, asks again naming the new last save. True when the dictionary was saved. Says so in a box
// when there is nothing to undo, and shows the save failure box on failure. Every wait for another
// program's save shows the box that lets the user give up.
bool undoLastSave(MainDictionary &dictionary, QWidget *parent);
// The same for restoring the version right after the save entry (asked again when another program
// saved meanwhile).
bool restoreSave(MainDictionary &dictionary, const HistoryEntry &entry, QWidget *parent);

// Works out the merge of the new version in folder with the user's dictionary (under the busy
// cursor), shows it in the merge window and, when the user merges, saves it as one save and reloads the
// dictionary. True when it was saved. A folder that cannot be read gets the save failure box.
bool mergeFromFolder(MainDictionary &dictionary, const QString &folder, QWidget *parent);

} // namespace save_history
