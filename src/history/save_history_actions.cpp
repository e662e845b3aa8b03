#include "history/save_history_actions.h"

#include <optional>

#include <QDialog>
#include <QLocale>
#include <QMessageBox>

#include "dictionary/main_dictionary.h"
#include "editing/commit_boxes.h"
#include "editing/version_merge_commit.h"
#include "history/version_merge_window.h"
#include "platform/busy_cursor.h"
#include "platform/modal_seam.h"
#include "storage/folder/dictionary_folder.h"
#include "widgets/message_boxes.h"

namespace save_history {

namespace {

const QString kHistoryTitle = QStringLiteral("Historie uložení");

void showInformation(QWidget *parent, const QString &text, const QString &detail = QString())
{
    QMessageBox box(QMessageBox::Information, kHistoryTitle, text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    modal_seam::exec(box);
}

// Asks question, with what the save will do under it; true for "Ano".
bool confirm(QWidget *parent, const QString &question, const QString &detail)
{
    commit_boxes::ConfirmationBox box(question, false, parent);
    box.setInformativeText(detail);
    return modal_seam::exec(box) == QMessageBox::Yes;
}

} // namespace

QKeySequence undoKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Z);
}

QKeySequence historyKey()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H);
}

QString undoActionText()
{
    return QStringLiteral("Vrátit poslední uložení");
}

QString historyActionText()
{
    return QStringLiteral("Historie uložení...");
}

QString sourceText(SaveSource source)
{
    switch (source) {
    case SaveSource::Add:
        return QStringLiteral("přidání");
    case SaveSource::Delete:
        return QStringLiteral("mazání");
    case SaveSource::Edit:
        return QStringLiteral("úprava");
    case SaveSource::Import:
        return QStringLiteral("import");
    case SaveSource::Repair:
        return QStringLiteral("oprava");
    case SaveSource::Undo:
        return QStringLiteral("zpět");
    case SaveSource::Restore:
        return QStringLiteral("obnovení");
    case SaveSource::Merge:
        return QStringLiteral("sloučení");
    }
    return QString();
}

QString shownTime(const QDateTime &time)
{
    // The time as it was where the save was made, as the record keeps it.
    return QLocale(QLocale::Czech).toString(time, QStringLiteral("d. M. yyyy H:mm:ss"));
}

QString shownSave(const HistoryEntry &entry)
{
    return QStringLiteral("č. %1 (%2, %3)")
        .arg(entry.number)
        .arg(shownTime(entry.time), sourceText(entry.source));
}

bool finishSave(MainDictionary &dictionary, const CommitOutcome &outcome, QWidget *parent)
{
    if (!outcome.saved()) {
        commit_boxes::reportFailedSave(parent, outcome, dictionary.folder().path());
        return false;
    }
    dictionary.reloadAfterCommit(outcome.written);
    if (!outcome.historyProblem.isEmpty())
        showInformation(parent,
            QStringLiteral("Slovník byl uložen, ale do historie uložení se tento krok zapsat nepodařilo."),
            outcome.historyProblem);
    return true;
}

bool undoLastSave(MainDictionary &dictionary, QWidget *parent)
{
    const DictionaryFolder &folder = dictionary.folder();
    const std::vector<HistoryEntry> saves = folder.history();
    if (saves.empty()) {
        showInformation(parent, QStringLiteral("Není co vrátit: historie zatím nemá žádné uložení."));
        return false;
    }
    const HistoryEntry &last = saves.front();
    if (!last.beforeKept) {
        showInformation(parent,
            QStringLiteral("Poslední uložení %1 už nelze vrátit: podoba slovníku před ním se v historii "
                           "nedochovala.")
                .arg(shownSave(last)));
        return false;
    }
    if (!confirm(parent, QStringLiteral("Opravdu chcete vrátit poslední uložení?"),
            QStringLiteral("Slovník bude mít podobu před uložením %1. Vrácení je také uložení, "
                           "lze ho proto vrátit znovu.")
                .arg(shownSave(last))))
        return false;
    CommitOutcome outcome;
    {
        BusyCursor busy;
        outcome = folder.undo(commit_boxes::lockWaitWithBox(parent));
    }
    return finishSave(dictionary, outcome, parent);
}

bool restoreSave(MainDictionary &dictionary, const HistoryEntry &entry, QWidget *parent)
{
    if (!confirm(parent, QStringLiteral("Opravdu chcete obnovit tuto verzi slovníku?"),
            QStringLiteral("Slovník bude mít podobu po uložení %1 (dvojic: %2). Obnovení je také uložení, "
                           "lze ho proto vrátit.")
                .arg(shownSave(entry))
                .arg(entry.pairs)))
        return false;
    CommitOutcome outcome;
    {
        BusyCursor busy;
        outcome = dictionary.folder().restore(entry.number, commit_boxes::lockWaitWithBox(parent));
    }
    return finishSave(dictionary, outcome, parent);
}

bool mergeFromFolder(MainDictionary &dictionary, const QString &folder, QWidget *parent)
{
    std::optional<PreparedVersionMerge> prepared;
    try {
        BusyCursor busy;
        prepared.emplace(prepareVersionMerge(dictionary.folder(), folder));
    } catch (const std::exception &error) {
        messages::showErrorBox(parent, messages::kSaveFailed, messages::failureDetail(error, folder));
        return false;
    }
    VersionMergeWindow window(&dictionary, folder, std::move(*prepared), parent);
    return modal_seam::exec(window) == QDialog::Accepted;
}

} // namespace save_history
