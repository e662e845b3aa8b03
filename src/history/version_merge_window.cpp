#include "history/version_merge_window.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dictionary/main_dictionary.h"
#include "editing/commit_boxes.h"
#include "history/save_changes_model.h"
#include "history/save_history_actions.h"
#include "platform/busy_cursor.h"
#include "platform/modal_seam.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"

namespace {

enum Column { Word, UserSide, NewSide, ColumnCount };

QString shownLines(const DictionaryLines &lines)
{
    if (lines.count() == 0)
        return QStringLiteral("(nic)");
    QStringList shown;
    for (qsizetype row = 0; row < lines.count(); ++row)
        shown << SaveChangesModel::shownPair(lines.at(row));
    return shown.join(QStringLiteral("; "));
}

} // namespace

VersionMergeWindow::VersionMergeWindow(MainDictionary *dictionary, const QString &newVersionFolder,
    PreparedVersionMerge prepared, QWidget *parent)
    : QDialog(parent)
    , m_dictionary(dictionary)
    , m_prepared(std::move(prepared))
    , m_merge(m_prepared.merge)
{
    setObjectName(QStringLiteral("VersionMergeWindow"));
    setWindowTitle(QStringLiteral("Sloučení nové verze databáze"));
    look::applyWindowLook(this);
    setModal(true);

    folderLabel = new QLabel(QStringLiteral("Nová verze ze složky: %1").arg(newVersionFolder), this);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setTextFormat(Qt::PlainText);
    folderLabel->setWordWrap(true);
    countsLabel = new QLabel(this);
    countsLabel->setObjectName(QStringLiteral("countsLabel"));
    countsLabel->setTextFormat(Qt::PlainText);
    countsLabel->setWordWrap(true);

    summaryCaption = new QLabel(QStringLiteral("Shrnutí:"), this);
    summaryCaption->setObjectName(QStringLiteral("summaryCaption"));
    summaryView = new QPlainTextEdit(this);
    summaryView->setObjectName(QStringLiteral("summaryView"));
    summaryView->setReadOnly(true);
    summaryView->setAccessibleName(QStringLiteral("Shrnutí sloučení"));
    // Read-only text keeps Tab for moving on to the next control.
    summaryView->setTabChangesFocus(true);
    summaryCaption->setBuddy(summaryView);

    conflictsCaption = new QLabel(this);
    conflictsCaption->setObjectName(QStringLiteral("conflictsCaption"));
    conflictsCaption->setWordWrap(true);
    conflictList = new QTreeWidget(this);
    conflictList->setObjectName(QStringLiteral("conflictList"));
    conflictList->setAccessibleName(QStringLiteral("Konflikty"));
    conflictList->setRootIsDecorated(false);
    conflictList->setUniformRowHeights(true);
    conflictList->setSelectionMode(QAbstractItemView::SingleSelection);
    conflictList->setAllColumnsShowFocus(true);
    conflictList->setColumnCount(ColumnCount);
    conflictList->setHeaderLabels({ QStringLiteral("Slovo (zaškrtnuté: nová verze)"),
        QStringLiteral("Vaše dvojice"), QStringLiteral("Nová verze") });
    conflictsCaption->setBuddy(conflictList);
    const std::vector<VersionMerge::Conflict> &conflicts = m_merge.conflicts();
    QList<QTreeWidgetItem *> rows;
    for (qsizetype index = 0; index < qsizetype(conflicts.size()); ++index) {
        const VersionMerge::Conflict &conflict = conflicts[size_t(index)];
        auto *row = new QTreeWidgetItem;
        row->setText(Word, SaveChangesModel::shownPair(conflict.czech));
        row->setText(UserSide, shownLines(conflict.userLines));
        row->setText(NewSide, shownLines(conflict.newLines));
        row->setToolTip(Word, QStringLiteral("Původně: %1").arg(shownLines(conflict.baseLines)));
        row->setToolTip(UserSide, row->text(UserSide));
        row->setToolTip(NewSide, row->text(NewSide));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(
            Word, m_merge.side(index) == VersionMerge::Side::NewVersion ? Qt::Checked : Qt::Unchecked);
        rows.append(row);
    }
    conflictList->addTopLevelItems(rows);
    conflictList->header()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < ColumnCount; ++column)
        conflictList->resizeColumnToContents(column);
    if (!rows.isEmpty())
        conflictList->setCurrentItem(rows.first());
    connect(conflictList, &QTreeWidget::itemChanged, this, &VersionMergeWindow::conflictChanged);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setAccessibleName(QStringLiteral("Sloučení"));
    mergeButton = buttons->addButton(QStringLiteral("Sloučit"), QDialogButtonBox::AcceptRole);
    mergeButton->setObjectName(QStringLiteral("mergeButton"));
    mergeButton->setToolTip(QStringLiteral("Uložit sloučený slovník (lze vrátit klávesou Ctrl+Z)"));
    cancelButton = buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setToolTip(QStringLiteral("Nic neslučovat a zavřít okno (Esc)"));
    mergeButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    connect(mergeButton, &QPushButton::clicked, this, &VersionMergeWindow::mergeNow);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addWidget(countsLabel);
    layout->addWidget(summaryCaption);
    layout->addWidget(summaryView, 3);
    layout->addWidget(conflictsCaption);
    layout->addWidget(conflictList, 2);
    layout->addWidget(buttons);
    conflictsCaption->setVisible(!conflicts.empty());
    conflictList->setVisible(!conflicts.empty());
    resize(620, conflicts.empty() ? 380 : 520);

    showState();
    (conflicts.empty() ? static_cast<QWidget *>(summaryView) : conflictList)->setFocus();
}

void VersionMergeWindow::conflictChanged(QTreeWidgetItem *item, int column)
{
    if (column != Word)
        return;
    const int index = conflictList->indexOfTopLevelItem(item);
    if (index < 0)
        return;
    const VersionMerge::Side side
        = item->checkState(Word) == Qt::Checked ? VersionMerge::Side::NewVersion : VersionMerge::Side::User;
    if (m_merge.side(index) == side)
        return;
    m_merge.resolve(index, side);
    showState();
}

void VersionMergeWindow::showState()
{
    const VersionMerge::Counts &counts = m_merge.counts();
    qsizetype takenNew = 0;
    for (qsizetype index = 0; index < qsizetype(m_merge.conflicts().size()); ++index)
        takenNew += m_merge.side(index) == VersionMerge::Side::NewVersion ? 1 : 0;
    QString text = QStringLiteral("Nová verze: přidáno %1, smazáno %2, upraveno %3. Vaše změny: přidáno %4, "
                                  "smazáno %5, upraveno %6. Po sloučení bude dvojic: %7.")
                       .arg(counts.newAdded)
                       .arg(counts.newDeleted)
                       .arg(counts.newEdited)
                       .arg(counts.userAdded)
                       .arg(counts.userDeleted)
                       .arg(counts.userEdited)
                       .arg(m_merge.mergedCount());
    if (!m_merge.hasBase())
        text += QStringLiteral(" Dosud nebyla sloučena žádná verze: žádná vaše dvojice se neztratí.");
    if (m_merge.changesNothing())
        text += QStringLiteral(" Sloučení ve slovníku nic nezmění.");
    countsLabel->setText(text);
    conflictsCaption->setText(
        QStringLiteral("Konflikty (%1): slova, která jste změnili vy i nová verze, každé jinak. "
                       "Zaškrtnuté slovo převezme dvojice nové verze (zaškrtnuto: %2), ostatní "
                       "zůstanou podle vás.")
            .arg(m_merge.conflicts().size())
            .arg(takenNew));
    const int scrolled = summaryView->verticalScrollBar() ? summaryView->verticalScrollBar()->value() : 0;
    summaryView->setPlainText(m_merge.summaryText());
    summaryView->verticalScrollBar()->setValue(scrolled);
}

void VersionMergeWindow::mergeNow()
{
    if (!commit_boxes::confirmSave(
            this, QStringLiteral("Opravdu chcete sloučit novou verzi databáze se svým slovníkem?")))
        return;
    CommitOutcome outcome;
    {
        BusyCursor busy;
        outcome = commitVersionMerge(m_dictionary->folder(), m_prepared, commit_boxes::lockWaitWithBox(this));
    }
    if (outcome.state == CommitOutcome::State::ChangedMeanwhile) {
        // Merged against a dictionary that is no longer there, the result would drop the other save.
        messages::showErrorBox(this, messages::kSaveFailed,
            QStringLiteral("Příčina: slovník mezitím uložil jiný program. Nic nebylo sloučeno; zavřete okno "
                           "a slučte novou verzi znovu."));
        return;
    }
    if (!save_history::finishSave(*m_dictionary, outcome, this))
        return;
    if (m_prepared.newUpdateDate) {
        // The date of the database is the new version's now, as when its files were copied in whole.
        try {
            WriteTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), *m_prepared.newUpdateDate);
        } catch (const StorageError &error) {
            QMessageBox box(QMessageBox::Warning, windowTitle(),
                QStringLiteral("Slovník byl sloučen, ale datum nové verze databáze se nepodařilo zapsat."),
                QMessageBox::Ok, this);
            box.setInformativeText(messages::failureDetail(error));
            modal_seam::exec(box);
        }
    }
    accept();
}
