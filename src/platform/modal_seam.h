#pragma once

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// Every modal box, modal window and pop-up menu of the program runs through here, so that a test is
// handed each one as it opens and answers it there (as KeePassXC's MessageBox::setNextAnswer lets a
// test answer the next box), instead of looking for it.
namespace modal_seam {

// Runs dialog (a message box or another modal window) as its exec() does, and returns what exec()
// returns.
int exec(QDialog &dialog);

// Pops menu up at position (in global coordinates) as its exec() does, and returns the action chosen
// (null for none).
QAction *exec(QMenu &menu, const QPoint &position);

// The innermost modal window that is open now; null when none is.
QWidget *openWindow();

// For tests: watcher is handed each dialog and menu once it is open, from inside the loop that runs
// it, and may answer it there. An empty watcher (the default) leaves them to the user.
using Watcher = std::function<void(QWidget &opened)>;
void setWatcher(Watcher watcher);

} // namespace modal_seam
