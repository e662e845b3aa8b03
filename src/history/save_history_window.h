#pragma once

#include <QDialog>

#include "history/save_history_actions.h"

class MainDictionary;
class QLabel;
class QListView;
class QPushButton;
class QTreeWidget;
class SaveChangesModel;

// "Historie uložení": every save of the dictionary, newest first, with its date, what made it and its
// counts; the pairs the selected save added, deleted and edited; and the way back to a version
// ("Obnovit tuto verzi") or to the dictionary before the last save ("Vrátit poslední uložení"). Made
// once and hidden between showings; every showing reads the list of saves afresh (the records only, so
// it opens at once on any size of dictionary), and the changes of a save are read when it is selected.
class SaveHistoryWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SaveHistoryWindow(MainDictionary *dictionary, QWidget *parent = nullptr);
    ~SaveHistoryWindow() override;

    // The saves as listed now, in the order of the rows.
    const std::vector<HistoryEntry> &entries() const { return m_entries; }

    QLabel *savesCaption;
    QTreeWidget *saveList;
    QLabel *changesCaption;
    QListView *changesView;
    // Why the changes of the selected save cannot be shown.
    QLabel *problemLabel;
    QPushButton *restoreButton;
    QPushButton *undoButton;
    QPushButton *closeButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reloadSaves();
    void showSelectedChanges();
    void restoreSelected();
    void undoLast();
    int selectedRow() const;

    MainDictionary *m_dictionary;
    std::vector<HistoryEntry> m_entries;
    SaveChangesModel *m_changes;
};
