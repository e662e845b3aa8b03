#include "history/save_history_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dictionary/main_dictionary.h"
#include "editing/commit_boxes.h"
#include "history/save_changes_model.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"

namespace {

enum Column { Number, Time, Source, Added, Deleted, Edited, Pairs, ColumnCount };

const QString kRestoreHint = QStringLiteral("Obnovit slovník do podoby po vybraném uložení");
const QString kNotRestorableHint
    = QStringLiteral("Tuto verzi už historie neuchovává (starší verze se z historie postupně odstraňují).");
const QString kCurrentVersionHint = QStringLiteral("Tuto verzi slovník právě má.");

QString number(qsizetype value)
{
    return QString::number(value);
}

} // namespace

SaveHistoryWindow::SaveHistoryWindow(MainDictionary *dictionary, QWidget *parent)
    : QDialog(parent)
    , m_dictionary(dictionary)
    , m_changes(new SaveChangesModel(this))
{
    setObjectName(QStringLiteral("SaveHistoryWindow"));
    setWindowTitle(QStringLiteral("Historie uložení"));
    look::applyWindowLook(this);
    setModal(true);

    savesCaption = new QLabel(QStringLiteral("Uložení slovníku, nejnovější nahoře:"), this);
    savesCaption->setObjectName(QStringLiteral("savesCaption"));
    saveList = new QTreeWidget(this);
    saveList->setObjectName(QStringLiteral("saveList"));
    saveList->setAccessibleName(QStringLiteral("Uložení slovníku"));
    saveList->setRootIsDecorated(false);
    saveList->setUniformRowHeights(true);
    saveList->setSelectionMode(QAbstractItemView::SingleSelection);
    saveList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    saveList->setAllColumnsShowFocus(true);
    saveList->setColumnCount(ColumnCount);
    saveList->setHeaderLabels(
        { QStringLiteral("Č."), QStringLiteral("Datum"), QStringLiteral("Změna"), QStringLiteral("Přidáno"),
            QStringLiteral("Smazáno"), QStringLiteral("Upraveno"), QStringLiteral("Dvojic") });
    saveList->header()->setStretchLastSection(false);
    saveList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    savesCaption->setBuddy(saveList);

    changesCaption = new QLabel(QStringLiteral("Dvojice, které uložení změnilo:"), this);
    changesCaption->setObjectName(QStringLiteral("changesCaption"));
    changesView = new QListView(this);
    changesView->setObjectName(QStringLiteral("changesView"));
    changesView->setAccessibleName(QStringLiteral("Dvojice, které uložení změnilo"));
    changesView->setUniformItemSizes(true);
    changesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changesView->setModel(m_changes);
    changesCaption->setBuddy(changesView);

    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("problemLabel"));
    problemLabel->setWordWrap(true);
    problemLabel->setTextFormat(Qt::PlainText);
    QPalette maroon = problemLabel->palette();
    maroon.setColor(QPalette::WindowText, look::maroon());
    problemLabel->setPalette(maroon);
    problemLabel->hide();

    auto *buttons = new QDialogButtonBox(this);
    buttons->setAccessibleName(QStringLiteral("Obnovení a vrácení uložení"));
    restoreButton = buttons->addButton(QStringLiteral("&Obnovit tuto verzi"), QDialogButtonBox::ActionRole);
    restoreButton->setObjectName(QStringLiteral("restoreButton"));
    restoreButton->setToolTip(kRestoreHint);
    undoButton = buttons->addButton(save_history::undoActionText(), QDialogButtonBox::ActionRole);
    undoButton->setObjectName(QStringLiteral("undoButton"));
    undoButton->setToolTip(QStringLiteral("Vrátit slovník do podoby před posledním uložením (%1)")
                               .arg(save_history::undoKey().toString(QKeySequence::NativeText)));
    undoButton->setShortcut(save_history::undoKey());
    closeButton = buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setToolTip(QStringLiteral("Zavřít okno (Esc)"));
    for (QPushButton *button : { restoreButton, undoButton, closeButton })
        button->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restoreButton, &QPushButton::clicked, this, &SaveHistoryWindow::restoreSelected);
    connect(undoButton, &QPushButton::clicked, this, &SaveHistoryWindow::undoLast);
    connect(saveList, &QTreeWidget::itemSelectionChanged, this, &SaveHistoryWindow::showSelectedChanges);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(savesCaption);
    layout->addWidget(saveList, 3);
    layout->addWidget(changesCaption);
    layout->addWidget(changesView, 2);
    layout->addWidget(problemLabel);
    layout->addWidget(buttons);
    resize(560, 440);
}

SaveHistoryWindow::~SaveHistoryWindow() = default;

void SaveHistoryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        reloadSaves();
        saveList->setFocus();
    }
}

void SaveHistoryWindow::reloadSaves()
{
    // A history that cannot be read whole lists what can be read of it; a wait for another program's
    // save shows the box that lets the user give it up.
    DictionaryFolder folder = m_dictionary->folder();
    folder.setLockWait(commit_boxes::lockWaitWithBox(this));
    m_entries = folder.history();
    saveList->clear();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(qsizetype(m_entries.size()));
    for (const HistoryEntry &entry : m_entries) {
        auto *row = new QTreeWidgetItem;
        row->setText(Number, QString::number(entry.number));
        row->setText(Time, save_history::shownTime(entry.time));
        row->setText(Source, save_history::sourceText(entry.source));
        if (entry.changedOutsideSince > 0) {
            const QString outside
                = QStringLiteral("změněno jiným programem od uložení č. %1").arg(entry.changedOutsideSince);
            row->setText(Source, row->text(Source) + QStringLiteral(", ") + outside);
            row->setToolTip(Source,
                QStringLiteral("Toto uložení našlo slovník %1: jeho podoba před tímto uložením je ta, "
                               "kterou zanechal jiný program.")
                    .arg(outside));
        }
        row->setText(Added, number(entry.added));
        row->setText(Deleted, number(entry.deleted));
        row->setText(Edited, number(entry.edited));
        row->setText(Pairs, number(entry.pairs));
        for (int column : { Number, Added, Deleted, Edited, Pairs })
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        if (!entry.restorable) {
            for (int column = 0; column < ColumnCount; ++column) {
                row->setToolTip(column, kNotRestorableHint);
                row->setForeground(column, palette().brush(QPalette::Disabled, QPalette::Text));
            }
        }
        rows.append(row);
    }
    saveList->addTopLevelItems(rows);
    if (!rows.isEmpty())
        saveList->setCurrentItem(rows.first());
    showSelectedChanges();
}

int SaveHistoryWindow::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = saveList->selectedItems();
    return selected.isEmpty() ? -1 : saveList->indexOfTopLevelItem(selected.first());
}

void SaveHistoryWindow::showSelectedChanges()
{
    const int row = selectedRow();
    m_changes->clear();
    QString problem;
    if (row >= 0) {
        const HistoryEntry &entry = m_entries[size_t(row)];
        if (std::optional<SaveChanges> changes = m_dictionary->folder().changesOf(entry.number, &problem))
            m_changes->setChanges(std::move(*changes));
        else if (problem.isEmpty())
            problem = QStringLiteral("Změny uložení %1 nelze přečíst.").arg(save_history::shownSave(entry));
    }
    const bool restorable = row > 0 && m_entries[size_t(row)].restorable;
    restoreButton->setEnabled(restorable);
    restoreButton->setToolTip(row == 0 ? kCurrentVersionHint
            : row > 0 && !restorable   ? kNotRestorableHint
                                       : kRestoreHint);
    undoButton->setEnabled(!m_entries.empty() && m_entries.front().beforeKept);
    problemLabel->setText(problem);
    problemLabel->setVisible(!problem.isEmpty());
}

void SaveHistoryWindow::restoreSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const HistoryEntry entry = m_entries[size_t(row)];
    if (save_history::restoreSave(*m_dictionary, entry, this))
        reloadSaves();
}

void SaveHistoryWindow::undoLast()
{
    if (save_history::undoLastSave(*m_dictionary, this))
        reloadSaves();
}
