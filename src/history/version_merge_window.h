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

    // The whole merge of the new version in newVersionFolder into dictionary, as the user starts it: a
    // folder that is no new version (see prepareVersionMerge) is refused with its reason, a version
    // dated before the database is merged only when the user says so, and the window shows the rest.
    // True when the merge was saved.
    static bool mergeFromFolder(MainDictionary &dictionary, const QString &newVersionFolder, QWidget *parent);

    const VersionMerge &merge() const { return m_prepared.merge; }

    QLabel *folderLabel;
    // Above the counts when the merge would delete many of the user's pairs; hidden otherwise.
    QLabel *deletionWarning;
    QLabel *countsLabel;
    QLabel *summaryCaption;
    QPlainTextEdit *summaryView;
    QLabel *conflictsCaption;
    // One row per word in conflict; the check of its first column takes the new version's pairs, and
    // Space turns it over for the current row whichever cell was clicked.
    QTreeWidget *conflictList;
    QPushButton *mergeButton;
    QPushButton *cancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitWordColumn();
    void conflictChanged(QTreeWidgetItem *item, int column);
    void showState();
    void mergeNow();

    MainDictionary *m_dictionary;
    PreparedVersionMerge m_prepared;
    VersionMerge &m_merge;
};
