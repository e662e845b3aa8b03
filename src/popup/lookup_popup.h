#pragma once

#include <QFrame>

#include "popup/popup_answer.h"

class QLabel;
class QListWidget;
class QPushButton;

// The small window that shows a selection's translation near the mouse pointer, over whatever program
// the word was selected in: the text looked up, then the pairs of the Czech side and of the Rudlec side
// (or the suggestions), each side a list a screen reader reads row by row, and "Otevřít ve slovníku".
//
// Keys: the arrows walk a side's rows, Tab goes to the other side and to the button, Enter (or the
// button, or a double click on a row) opens the main window on the current row's word in its own pane,
// Esc closes. A click outside closes it, and so does the focus going to another window.
class LookupPopup : public QFrame
{
    Q_OBJECT
public:
    static const QString kTitle;

    // A frameless window that stays above the others and takes the focus; it closes when it loses it.
    // (Not a popup of the window system: Qt leaves those out of what a screen reader can walk, and
    // Wayland gives a popup only to a program's own window.) Until setAnswer() it says that it is
    // looking.
    explicit LookupPopup(QWidget *parent = nullptr);

    void setAnswer(const PopupAnswer &answer);
    const PopupAnswer &answer() const { return m_answer; }
    // Shows the window near the pointer, within the screen the pointer is on.
    void showNearPointer();

    QLabel *headingLabel() const { return m_heading; }
    QPushButton *openButton() const { return m_open; }
    QList<QListWidget *> sideLists() const { return m_lists; }

signals:
    // The user asked for the main window: on word, in the pane of side; an empty word asks only for
    // the window.
    void openRequested(const QString &word, PopupLookup::Side side);
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openCurrent();
    void clearSections();

    PopupAnswer m_answer;
    QLabel *m_heading;
    QWidget *m_sections;
    QList<QListWidget *> m_lists;
    QList<QLabel *> m_titles;
    QPushButton *m_open;
    // The side list whose current row Enter and the button open.
    QListWidget *m_currentList = nullptr;
    bool m_wasActive = false;
};
