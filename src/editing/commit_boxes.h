#pragma once

#include <QMessageBox>
#include <QString>

#include "storage/folder/dictionary_folder.h"

// The boxes around every save of the dictionary, shared by the editing dialogs and the windows of the
// history of saves: the question before it, the wait for another program's save, and what a failure
// says.
namespace commit_boxes {

// The title of every box that asks before a save.
inline const QString kSavingTitle = QStringLiteral("Ukládání...");

// A question before a save, under "Ukládání..." with a warning icon: "Ano" and "Ne", and with
// withCancel also "Storno", laid out left to right in that order. Enter answers "Ano"; Esc and the title
// bar's close answer "Storno" (or "Ne" without it). The box stands in the middle of the screen.
class ConfirmationBox : public QMessageBox
{
public:
    ConfirmationBox(const QString &question, bool withCancel, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
};

// Asks question with "Ano" and "Ne"; true for "Ano".
bool confirmSave(QWidget *parent, const QString &question);

// How a save waits while another program holds the dictionary folder's lock: a moment in quiet, then a
// box that says so and closes itself once the lock is free, or lets the user give up the wait.
LockWait lockWaitWithBox(QWidget *parent);

// After a save that failed because the history of saves could not hold its entry (a full disk): asks,
// naming the reason, whether to save without recording it; true for "Ano" (the default is "Ne").
bool askSaveWithoutHistory(QWidget *parent, const CommitOutcome &outcome);

// How the program's own folder waits while another program holds its lock: on the window thread with
// the box of lockWaitWithBox (over no window), on any other thread not at all, since no box may open
// there: a reading on a worker thread then goes on without the lock, as a reader that cannot have it
// does, and the load reads again on the window thread, waiting with the box.
LockWait windowLockWait();

// Whether a save failed because the user gave up waiting for another program's save.
bool gaveUpWaiting(const CommitOutcome &outcome);

// The detail of the save failure box for an outcome that failed: the file or folder and the reason.
QString failureDetailOf(const CommitOutcome &outcome, const QString &location);

// The save failure box for an outcome that failed, unless the user gave up waiting.
void reportFailedSave(QWidget *parent, const CommitOutcome &outcome, const QString &location);

} // namespace commit_boxes
