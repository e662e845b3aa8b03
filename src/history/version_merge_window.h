#pragma once

#include <QDialog>

#include "editing/version_merge_commit.h"

class MainDictionary;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Sloučení nové verze databáze": what merging a new version of the database with the user's own pairs
// would do (the summary, the counts), every word in conflict with both sides and a choice for each
// (the user's pairs by default, or the new version's), and "Sloučit", which after a question saves
// the merged pairs as one save and reloads the main window. Made for one merge.
class VersionMergeWindow : public QDialog
{
    Q_OBJECT
public:
    // prepared is the merge worked out from the new version in newVersionFolder.
    VersionMergeWindow(MainDictionary *dictionary, const QString &newVersionFolder,
        PreparedVersionMerge prepared, QWidget *parent = nullptr);

    const VersionMerge &merge() const { return m_prepared.merge; }

    QLabel *folderLabel;
    QLabel *countsLabel;
    QLabel *summaryCaption;
    QPlainTextEdit *summaryView;
    QLabel *conflictsCaption;
    // One row per word in conflict; the check of its first column takes the new version's pairs.
    QTreeWidget *conflictList;
    QPushButton *mergeButton;
    QPushButton *cancelButton;

private:
    void conflictChanged(QTreeWidgetItem *item, int column);
    void showState();
    void mergeNow();

    MainDictionary *m_dictionary;
    PreparedVersionMerge m_prepared;
    VersionMerge &m_merge;
};
