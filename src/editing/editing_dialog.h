#pragma once

#include <optional>

#include <QRect>
#include <QString>

#include "editing/text_input.h"
#include "editing/working_list.h"
#include "storage/folder/dictionary_file.h"
#include "storage/folder/save_history.h"
#include "widgets/dialog_frame.h"

class LbSpeedButton;
class MainDictionary;
class QLabel;
class QLineEdit;
class UniformListView;
class QTimer;

// What the add, delete and edit dialogs share: the window frame and look, the working list loaded from
// the forward dictionary at every opening, the confirmation and the commit of both dictionary files,
// the success notice and the dialog's placement in data.ini.
//
// Each dialog is created once and hidden between showings; the frame runs FormActivate once per
// showing and FormClose on every way of closing. "Zrušit" (or Esc) leaves, "Potvrdit" also answers
// Ctrl+S and Ctrl+Enter.
class EditingDialog : public DialogFrame
{
    Q_OBJECT
public:
    WorkingList *workingList() const { return m_list; }

protected:
    EditingDialog(MainDictionary *main, WorkingList::Order order, const QString &topKey,
        const QString &leftKey, QWidget *parent);

    // Caption and fixed client size of the frame, at the design position of every editing dialog.
    void setUpWindow(const QString &caption, int clientWidth, int clientHeight);

    // The controls as every dialog lays them out. Each gets name as its objectName.
    UniformListView *createWorkingListView(QWidget *parent, const QString &name, const QRect &geometry);
    LbSpeedButton *createConfirmButton(QWidget *parent, const QString &name, const QRect &geometry);
    LbSpeedButton *createCancelButton(QWidget *parent, const QString &name, const QRect &geometry);
    LbSpeedButton *createActionButton(QWidget *parent, const QString &name, const QRect &geometry,
        const QString &caption, const QString &hint, const QString &picture);
    // A plain label is as large as its text, from the given top-left corner (the sizes of the layout are
    // those of its text in "MS Sans Serif").
    QLabel *createLabel(QWidget *parent, const QString &name, const QRect &geometry, const QString &text);
    // A word-wrapped label of fixed size.
    QLabel *createWrappedLabel(
        QWidget *parent, const QString &name, const QRect &geometry, const QString &text);
    QLabel *createNoticeLabel(
        QWidget *parent, const QString &name, const QRect &geometry, const QString &text);
    // A word edit that takes only windows-1250 text, at most 40 characters typed.
    QLineEdit *createWordEdit(
        QWidget *parent, const QString &name, const QRect &geometry, PairHalf half = PairHalf::Rudlec);
    QTimer *createNoticeTimer(const QString &name);

    // Tells the shared code which of the dialog's controls play the shared parts.
    void setSharedControls(UniformListView *list, LbSpeedButton *confirm, QLabel *notice, QTimer *timer);

    // Empties the working list and fills it from the forward dictionary under the busy cursor. A
    // failure shows the load failure box and blocks every commit until the next opening: a commit of
    // a list without the file's pairs would replace the dictionary with the few pairs typed here.
    void LoadWorkingList();
    // The "Potvrdit" handler: asks "Ano" / "Ne" / "Storno" and acts on the answer.
    void ConfirmChanges();
    // The commit of the working list. The add dialog first turns its memo into pairs.
    virtual void SaveChanges();
    // Which dialog made a save, for the folder's history.
    virtual SaveSource saveSource() const = 0;
    // Writes lines as the forward dictionary and their reverse lines as the reverse dictionary, both
    // or neither, reloads the main window and closes the dialog. On failure shows the save failure
    // box, leaves the dialog open and returns false. lines are the working list with memoPairs added.
    //
    // When another copy of the program has changed the forward file since the working list was read,
    // lines are not written over it: the changes made in the list (and memoPairs) are made again on
    // the file as it is now, keeping the other copy's pairs, and a box tells what was done and which
    // changes could no longer be made.
    bool commitLines(const DictionaryLines &lines, const DictionaryLines &memoPairs = {});

    // An editing action changed the working list: "Potvrdit" becomes enabled unless the list failed
    // to load at this opening.
    void enableConfirm();
    bool loadFailed() const { return m_loadFailed; }
    // Shows the notice for 3000 ms counted from the first of several quick actions.
    void showSuccessNotice();
    void Timer1Timer();

    UniformListView *workingListView() const { return m_view; }
    // The selected row of the working list, or -1.
    qsizetype selectedRow() const;
    void clearSelection();

    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts the lines of a file of the given version in the line order.
    void putInLineOrder(DictionaryLines &lines, const std::optional<DictionaryFileVersion> &version);

    MainDictionary *m_main;
    WorkingList *m_list;
    bool m_loadFailed = false;
    // The version of the forward file the working list was read from.
    std::optional<DictionaryFileVersion> m_loadedVersion;
    UniformListView *m_view = nullptr;
    LbSpeedButton *m_confirm = nullptr;
    QLabel *m_notice = nullptr;
    QTimer *m_timer = nullptr;
};
