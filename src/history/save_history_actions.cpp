#include "history/save_history_actions.h"

#include <functional>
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
#include "storage/settings/settings.h"
#include "storage/text/pair_line.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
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

// Asks question, with what the save will do under it; true for "Ano". The default button is "Ne", the
// one that changes nothing, so that no Enter pressed by habit takes a save back.
bool confirm(QWidget *parent, const QString &question, const QString &detail)
{
    commit_boxes::ConfirmationBox box(question, false, parent);
    box.setInformativeText(detail);
    box.setDefaultButton(QMessageBox::No);
    return modal_seam::exec(box) == QMessageBox::Yes;
}

// The dictionary's folder with every wait of one action for another program's save (the history read,
// the completion of an interrupted save, the save itself) shown in the box that lets the user give up.
DictionaryFolder waitingFolder(const MainDictionary &dictionary, QWidget *parent)
{
    DictionaryFolder folder = dictionary.folder();
    folder.setLockWait(commit_boxes::lockWaitWithBox(parent));
    return folder;
}

// "pes - hafan", for a forward line.
QString shownPair(QByteArrayView line)
{
    const PairHalves halves = SplitPairLine(line);
    if (!halves.hasBar)
        return windows1250::decode(line);
    return windows1250::decode(halves.left) + QStringLiteral(" - ") + windows1250::decode(halves.right);
}

// The save and what it changed: "č. 5 (4. 1. 2027 23:16:55, přidání: pes - hafan)", or with the
// counts where it changed more than one pair.
QString shownSaveWithChange(const DictionaryFolder &folder, const HistoryEntry &entry)
{
    QString change;
    if (entry.added + entry.deleted + entry.edited == 1) {
        folder.streamChangesOf(entry.number, [&change](char mark, QByteArrayView line) {
            if (mark == '<')
                return true;
            change = shownPair(line);
            return false;
        });
    }
    if (change.isEmpty())
        change = QStringLiteral("přidáno %1, smazáno %2, upraveno %3")
                     .arg(entry.added)
                     .arg(entry.deleted)
                     .arg(entry.edited);
    return QStringLiteral("č. %1 (%2, %3: %4)")
        .arg(entry.number)
        .arg(shownTime(entry.time), sourceText(entry.source), change);
}

// After an undo or a restore that brought back a version whose date the history knows: that date
// goes back to data.ini, as the version's own.
void putBackDate(const CommitOutcome &outcome, QWidget *parent)
{
    if (!outcome.saved() || !outcome.versionDate)
        return;
    try {
        if (ReadTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), QString())
            != *outcome.versionDate)
            WriteTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), *outcome.versionDate);
    } catch (const StorageError &error) {
        showInformation(parent,
            QStringLiteral("Slovník byl uložen, ale datum jeho verze (%1) se do data.ini zapsat nepodařilo.")
                .arg(*outcome.versionDate),
            error.reason().isEmpty() ? error.message() : error.reason());
    }
}

// An undo or a restore, asked about the save expected as the newest: when the history could not
// record it, asked again without recording.
CommitOutcome commitKeptVersion(const std::function<CommitOutcome(bool record)> &run, QWidget *parent)
{
    CommitOutcome outcome;
    {
        BusyCursor busy;
        outcome = run(true);
    }
    if (commit_boxes::askSaveWithoutHistory(parent, outcome)) {
        BusyCursor busy;
        outcome = run(false);
    }
    return outcome;
}

} // namespace

QKeySequence undoKey()
{
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z);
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
    const DictionaryFolder folder = waitingFolder(dictionary, parent);
    // The save the user was last asked about, when another program saved since.
    qint64 askedAbout = 0;
    for (;;) {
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
        const QString question = askedAbout != 0 && askedAbout != last.number
            ? QStringLiteral("Mezitím slovník uložil jiný program. Posledním uložením je teď %1. "
                             "Opravdu chcete vrátit toto uložení?")
                  .arg(shownSaveWithChange(folder, last))
            : QStringLiteral("Opravdu chcete vrátit poslední uložení %1?")
                  .arg(shownSaveWithChange(folder, last));
        if (!confirm(parent, question,
                QStringLiteral("Slovník bude mít podobu před uložením č. %1. Vrácení je také uložení, "
                               "lze ho proto vrátit znovu.")
                    .arg(last.number)))
            return false;
        const qint64 expected = last.number;
        const CommitOutcome outcome
            = commitKeptVersion([&](bool record) { return folder.undo(expected, {}, record); }, parent);
        if (outcome.state == CommitOutcome::State::ChangedMeanwhile) {
            askedAbout = expected;
            continue;
        }
        const bool saved = finishSave(dictionary, outcome, parent);
        putBackDate(outcome, parent);
        return saved;
    }
}

bool restoreSave(MainDictionary &dictionary, const HistoryEntry &entry, QWidget *parent)
{
    const DictionaryFolder folder = waitingFolder(dictionary, parent);
    qint64 expected = 0;
    bool another = false;
    for (;;) {
        const std::vector<HistoryEntry> saves = folder.history();
        const qint64 newest = saves.empty() ? 0 : saves.front().number;
        QString question = QStringLiteral("Opravdu chcete obnovit tuto verzi slovníku?");
        if (another)
            question = QStringLiteral("Mezitím slovník uložil jiný program; posledním uložením je teď %1. "
                                      "Opravdu chcete přesto obnovit tuto verzi slovníku?")
                           .arg(saves.empty() ? QStringLiteral("žádné")
                                              : shownSaveWithChange(folder, saves.front()));
        if (!confirm(parent, question,
                QStringLiteral("Slovník bude mít podobu po uložení č. %1 (%2, %3), dvojic bude %4. Obnovení "
                               "je také uložení, lze ho proto vrátit.")
                    .arg(entry.number)
                    .arg(shownTime(entry.time), sourceText(entry.source))
                    .arg(entry.pairs)))
            return false;
        expected = newest;
        const CommitOutcome outcome = commitKeptVersion(
            [&](bool record) { return folder.restore(entry.number, expected, {}, record); }, parent);
        if (outcome.state == CommitOutcome::State::ChangedMeanwhile) {
            another = true;
            continue;
        }
        const bool saved = finishSave(dictionary, outcome, parent);
        putBackDate(outcome, parent);
        return saved;
    }
}

bool mergeFromFolder(MainDictionary &dictionary, const QString &folder, QWidget *parent)
{
    return VersionMergeWindow::mergeFromFolder(dictionary, folder, parent);
}

} // namespace save_history
