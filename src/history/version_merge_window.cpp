#include "history/version_merge_window.h"

#include <limits>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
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

// A cell shows a few pairs, one a line; the rest are counted, and the tooltip lists them all.
constexpr qsizetype kPairsShownInACell = 3;
// The word column is never wider than this share of the list, so that both sides stay in view.
constexpr int kWordColumnShare = 4;

QString shownLines(const DictionaryLines &lines, qsizetype limit)
{
    if (lines.count() == 0)
        return QStringLiteral("(nic)");
    QStringList shown;
    const qsizetype count = lines.count() > limit ? limit - 1 : lines.count();
    for (qsizetype row = 0; row < count; ++row)
        shown << SaveChangesModel::shownPair(lines.at(row));
    if (count < lines.count())
        shown << QStringLiteral("a %1 dalších").arg(lines.count() - count);
    return shown.join(QLatin1Char('\n'));
}

QString allLines(const DictionaryLines &lines)
{
    return shownLines(lines, std::numeric_limits<qsizetype>::max());
}

} // namespace

bool VersionMergeWindow::mergeFromFolder(
    MainDictionary &dictionary, const QString &newVersionFolder, QWidget *parent)
{
    const QString title = QStringLiteral("Sloučení nové verze databáze");
    std::optional<PreparedVersionMerge> prepared;
    try {
        BusyCursor busy;
        prepared.emplace(prepareVersionMerge(dictionary.folder(), newVersionFolder));
    } catch (const StorageError &error) {
        // Nothing of such a folder is shown as a merge: it says why it is no new version.
        QMessageBox box(QMessageBox::Warning, title,
            QStringLiteral("Tuto složku nelze sloučit jako novou verzi databáze."), QMessageBox::Ok, parent);
        box.setInformativeText(
            error.reason().isEmpty() ? messages::failureDetail(error, newVersionFolder) : error.reason());
        modal_seam::exec(box);
        return false;
    } catch (const std::exception &error) {
        messages::showErrorBox(
            parent, messages::kSaveFailed, messages::failureDetail(error, newVersionFolder));
        return false;
    }
    if (prepared->newVersionIsOlder()) {
        QMessageBox box(QMessageBox::Warning, title,
            QStringLiteral(
                "Nová verze databáze je z %1, tedy starší než vaše databáze (%2). Opravdu ji chcete "
                "sloučit?")
                .arg(*prepared->newUpdateDate, *prepared->currentUpdateDate),
            QMessageBox::NoButton, parent);
        QPushButton *yes = box.addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.setInformativeText(
            QStringLiteral("Po sloučení bude datum databáze %1.").arg(*prepared->newUpdateDate));
        modal_seam::exec(box);
        if (box.clickedButton() != yes)
            return false;
    }
    VersionMergeWindow window(&dictionary, newVersionFolder, std::move(*prepared), parent);
    return modal_seam::exec(window) == QDialog::Accepted;
}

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
    deletionWarning = new QLabel(this);
    deletionWarning->setObjectName(QStringLiteral("deletionWarning"));
    deletionWarning->setTextFormat(Qt::PlainText);
    deletionWarning->setWordWrap(true);
    deletionWarning->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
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
    // A side with several pairs shows them one a line.
    conflictList->setUniformRowHeights(false);
    conflictList->setWordWrap(false);
    conflictList->setTextElideMode(Qt::ElideRight);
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
        row->setText(UserSide, shownLines(conflict.userLines, kPairsShownInACell));
        row->setText(NewSide, shownLines(conflict.newLines, kPairsShownInACell));
        row->setToolTip(Word, QStringLiteral("Původně:\n%1").arg(allLines(conflict.baseLines)));
        row->setToolTip(UserSide, allLines(conflict.userLines));
        row->setToolTip(NewSide, allLines(conflict.newLines));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(
            Word, m_merge.side(index) == VersionMerge::Side::NewVersion ? Qt::Checked : Qt::Unchecked);
        rows.append(row);
    }
    conflictList->addTopLevelItems(rows);
    // Both sides share what the word leaves of the list's width, however long their pairs: what does not
    // fit is elided and shown whole in the tooltip.
    conflictList->header()->setStretchLastSection(false);
    conflictList->header()->setSectionResizeMode(Word, QHeaderView::Interactive);
    conflictList->header()->setSectionResizeMode(UserSide, QHeaderView::Stretch);
    conflictList->header()->setSectionResizeMode(NewSide, QHeaderView::Stretch);
    conflictList->resizeColumnToContents(Word);
    conflictList->installEventFilter(this);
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
    layout->addWidget(deletionWarning);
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

bool VersionMergeWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Space takes the other side for the row that has the focus, whichever of its cells was clicked:
    // the check lives in the word's column.
    if (watched == conflictList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (QTreeWidgetItem *item = conflictList->currentItem()) {
                item->setCheckState(
                    Word, item->checkState(Word) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VersionMergeWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitWordColumn();
}

void VersionMergeWindow::fitWordColumn()
{
    const int most = std::max(80, conflictList->viewport()->width() / kWordColumnShare);
    if (conflictList->columnWidth(Word) > most)
        conflictList->setColumnWidth(Word, most);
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
    // A merge that deletes many of the user's pairs (a wrong folder, a version cut short) says so before
    // the counts, and Enter then does not save it.
    const bool many = m_merge.deletesManyPairs();
    deletionWarning->setVisible(many);
    if (many)
        deletionWarning->setText(
            QStringLiteral("Pozor: sloučení smaže %1 z vašich %2 dvojic. Zkontrolujte, že jste vybrali "
                           "správnou složku s novou verzí databáze.")
                .arg(m_merge.deletedPairs())
                .arg(m_merge.userPairs()));
    mergeButton->setDefault(!many);
    cancelButton->setDefault(many);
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
            putVersionDate(m_prepared);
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
