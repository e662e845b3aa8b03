// history, undo and restore: every save of the dictionary is kept, and any of them comes back.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "storage/folder/dictionary_folder.h"
#include "storage/settings/settings.h"
#include "storage/text/pair_line.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "tools/command.h"
#include "tools/tool_io.h"

namespace {

const QString kJson = QStringLiteral("--json");

// A save number as the user typed it: a positive decimal number.
qint64 saveNumber(const QString &text, const QString &command)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 1 || text.startsWith(QLatin1Char('+')))
        throw UsageError { QStringLiteral("\"%1\" is no save number").arg(text), command };
    return number;
}

QJsonObject entryJson(const HistoryEntry &entry)
{
    QJsonObject object {
        { QStringLiteral("number"), entry.number },
        { QStringLiteral("time"), entry.isoTime() },
        { QStringLiteral("source"), saveSourceName(entry.source) },
        { QStringLiteral("added"), qint64(entry.added) },
        { QStringLiteral("deleted"), qint64(entry.deleted) },
        { QStringLiteral("edited"), qint64(entry.edited) },
        { QStringLiteral("pairs"), qint64(entry.pairs) },
        { QStringLiteral("restorable"), entry.restorable },
    };
    if (entry.changedOutsideSince > 0)
        object.insert(QStringLiteral("changedByOtherProgramSince"), entry.changedOutsideSince);
    if (!entry.dateAfter.isEmpty())
        object.insert(QStringLiteral("date"), entry.dateAfter);
    return object;
}

// "changed by another program since save 3", for a save that found the files so.
QString outsideText(const HistoryEntry &entry)
{
    return entry.changedOutsideSince > 0
        ? QStringLiteral("changed by another program since save %1").arg(entry.changedOutsideSince)
        : QString();
}

const HistoryEntry *entryNumbered(const std::vector<HistoryEntry> &entries, qint64 number)
{
    for (const HistoryEntry &entry : entries) {
        if (entry.number == number)
            return &entry;
    }
    return nullptr;
}

QString decoded(QByteArrayView line)
{
    return windows1250::decode(line);
}

// A forward line as the tool's JSON gives a pair everywhere: {"czech": ..., "rudlec": ...}.
QJsonObject pairJson(QByteArrayView line)
{
    const PairHalves halves = SplitPairLine(line);
    const QByteArrayView czech = halves.hasBar ? halves.left : line;
    const QByteArrayView rudlec = halves.hasBar ? halves.right : QByteArrayView();
    return QJsonObject { { QStringLiteral("czech"), decoded(czech) },
        { QStringLiteral("rudlec"), decoded(rudlec) } };
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The pairs one save changed, written as they are read (never all held at once): text lines, or one
// JSON object whose arrays are written element by element.
void streamChanges(const DictionaryFolder &folder, const HistoryEntry &entry, bool json)
{
    QString problem;
    bool ok = true;
    if (!json) {
        writeOutput(
            QStringLiteral("Save %1 (%2, %3): %4; %5 after it%6.\n")
                .arg(entry.number)
                .arg(saveSourceName(entry.source), entry.isoTime(),
                    countsText(entry.added, entry.deleted, entry.edited), pairCount(entry.pairs),
                    entry.changedOutsideSince > 0 ? QStringLiteral("; ") + outsideText(entry) : QString()));
        QString old;
        ok = folder.streamChangesOf(
            entry.number,
            [&old](char mark, QByteArrayView line) {
                switch (mark) {
                case '+':
                    writeOutput(QStringLiteral("added: %1\n").arg(decoded(line)));
                    break;
                case '-':
                    writeOutput(QStringLiteral("deleted: %1\n").arg(decoded(line)));
                    break;
                case '<':
                    old = decoded(line);
                    break;
                default:
                    writeOutput(QStringLiteral("edited: %1 -> %2\n").arg(old, decoded(line)));
                    break;
                }
                return true;
            },
            &problem);
    } else {
        // The entry's fields, then the three arrays; a line's kind only ever follows those before it
        // in the record, so each array is opened once.
        QByteArray head = compactJson(entryJson(entry));
        head.chop(1);
        writeOutput(QByteArrayView(head));
        // 0: no array yet, 1: addedPairs open, 2: deletedPairs, 3: editedPairs.
        int open = 0;
        bool first = true;
        QByteArray old;
        auto openUpTo = [&](int stage) {
            static const QByteArrayView openings[]
                = { ",\"addedPairs\":[", "],\"deletedPairs\":[", "],\"editedPairs\":[" };
            while (open < stage) {
                writeOutput(openings[open]);
                ++open;
                first = true;
            }
        };
        ok = folder.streamChangesOf(
            entry.number,
            [&](char mark, QByteArrayView line) {
                if (mark == '>') {
                    const QJsonObject edit { { QStringLiteral("old"), pairJson(old) },
                        { QStringLiteral("new"), pairJson(line) } };
                    writeOutput(QByteArrayView(first ? "" : ","));
                    writeOutput(QByteArrayView(compactJson(edit)));
                    first = false;
                    return true;
                }
                openUpTo(mark == '+' ? 1 : mark == '-' ? 2 : 3);
                if (mark == '<') {
                    old = line.toByteArray();
                    return true;
                }
                writeOutput(QByteArrayView(first ? "" : ","));
                writeOutput(QByteArrayView(compactJson(pairJson(line))));
                first = false;
                return true;
            },
            &problem);
        if (ok) {
            openUpTo(3);
            writeOutput(QByteArrayView("]}\n"));
        }
    }
    if (!ok) {
        finishOutput();
        throw ToolFailure { QStringLiteral("the pairs that save %1 changed are no longer recorded or are "
                                           "damaged")
                                .arg(entry.number) };
    }
}

int runHistory(const Invocation &invocation, const DictionaryFolder &folder)
{
    finishPendingIn(folder);
    const std::vector<HistoryEntry> entries = folder.history();
    if (invocation.arguments.isEmpty()) {
        if (invocation.has(kJson)) {
            QJsonArray array;
            for (const HistoryEntry &entry : entries)
                array.append(entryJson(entry));
            writeOutput(QByteArrayView(QJsonDocument(array).toJson(QJsonDocument::Indented)));
            return kExitSuccess;
        }
        if (entries.empty()) {
            writeOutput(QStringLiteral("No saves recorded.\n"));
            return kExitSuccess;
        }
        QString text = QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8\n")
                           .arg(QStringLiteral("NUMBER"), 6)
                           .arg(QStringLiteral("TIME"), -25)
                           .arg(QStringLiteral("SOURCE"), -7)
                           .arg(QStringLiteral("ADDED"), 7)
                           .arg(QStringLiteral("DELETED"), 7)
                           .arg(QStringLiteral("EDITED"), 7)
                           .arg(QStringLiteral("PAIRS"), 8)
                           .arg(QStringLiteral("RESTORABLE"));
        for (const HistoryEntry &entry : entries) {
            const QString outside = outsideText(entry);
            text += QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8%9\n")
                        .arg(entry.number, 6)
                        .arg(entry.isoTime(), -25)
                        .arg(saveSourceName(entry.source), -7)
                        .arg(entry.added, 7)
                        .arg(entry.deleted, 7)
                        .arg(entry.edited, 7)
                        .arg(entry.pairs, 8)
                        .arg(entry.restorable ? QStringLiteral("yes") : QStringLiteral("no"))
                        .arg(outside.isEmpty() ? QString()
                                               : QStringLiteral("  (") + outside + QLatin1Char(')'));
        }
        writeOutput(text);
        return kExitSuccess;
    }
    const qint64 number = saveNumber(invocation.arguments.at(0), invocation.command);
    const HistoryEntry *entry = entryNumbered(entries, number);
    if (!entry)
        throw ToolFailure { QStringLiteral("there is no save %1 in the history").arg(number) };
    streamChanges(folder, *entry, invocation.has(kJson));
    return kExitSuccess;
}

// Writes the date of the version an undo or a restore brought back to data.ini.
void putBackDate(const CommitOutcome &outcome)
{
    if (!outcome.saved() || !outcome.versionDate)
        return;
    try {
        if (ReadTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), QString())
            == *outcome.versionDate)
            return;
        WriteTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), *outcome.versionDate);
        writeOutput(QStringLiteral("Database date set back to %1 in %2.\n")
                        .arg(*outcome.versionDate, SettingsPath()));
    } catch (const StorageError &error) {
        finishOutput();
        printError(QStringLiteral("the database date %1 could not be written to %2: %3")
                       .arg(*outcome.versionDate, SettingsPath(), error.message()));
    }
}

// The refusal of an undo or a restore asked about save expected, when another program saved meanwhile.
[[noreturn]] void refuseNewer(const DictionaryFolder &folder, qint64 expected, const QString &what)
{
    const std::vector<HistoryEntry> now = folder.history();
    const QString newest = now.empty() ? QStringLiteral("no save is listed any more")
                                       : QStringLiteral("save %1 (%2) is now the newest")
                                             .arg(now.front().number)
                                             .arg(saveSourceName(now.front().source));
    throw ToolFailure { QStringLiteral(
        "%1: another program saved the dictionary since save %2 was the newest, "
        "and %3; nothing was written (run the command again to act on it)")
                            .arg(what)
                            .arg(expected)
                            .arg(newest) };
}

int runUndo(const Invocation &, const DictionaryFolder &folder)
{
    finishPendingIn(folder);
    const std::vector<HistoryEntry> entries = folder.history();
    if (entries.empty())
        throw ToolFailure { QStringLiteral("nothing to undo: the history records no save") };
    const HistoryEntry newest = entries.front();
    if (!newest.beforeKept)
        throw ToolFailure { QStringLiteral(
            "cannot undo save %1: the files as they were before it are no longer kept")
                                .arg(newest.number) };
    const CommitOutcome outcome = folder.undo(newest.number);
    if (outcome.state == CommitOutcome::State::ChangedMeanwhile)
        refuseNewer(folder, newest.number, QStringLiteral("cannot undo save %1").arg(newest.number));
    reportSave(outcome,
        QStringLiteral("Undid save %1 (%2): the dictionary is as it was before it")
            .arg(newest.number)
            .arg(saveSourceName(newest.source)));
    putBackDate(outcome);
    return kExitSuccess;
}

int runRestore(const Invocation &invocation, const DictionaryFolder &folder)
{
    const qint64 number = saveNumber(invocation.arguments.at(0), invocation.command);
    finishPendingIn(folder);
    const std::vector<HistoryEntry> entries = folder.history();
    const HistoryEntry *entry = entryNumbered(entries, number);
    if (!entry)
        throw ToolFailure { QStringLiteral("there is no save %1 in the history").arg(number) };
    if (!entry->restorable)
        throw ToolFailure {
            QStringLiteral("cannot restore save %1: its files are no longer kept in the history").arg(number)
        };
    const qint64 newest = entries.front().number;
    const CommitOutcome outcome = folder.restore(number, newest);
    if (outcome.state == CommitOutcome::State::ChangedMeanwhile)
        refuseNewer(folder, newest, QStringLiteral("cannot restore save %1").arg(number));
    reportSave(outcome,
        QStringLiteral("Restored the dictionary as it was right after save %1 (%2)")
            .arg(number)
            .arg(saveSourceName(entry->source)));
    putBackDate(outcome);
    return kExitSuccess;
}

} // namespace

QList<Command> historyCommands()
{
    CommandDescription historyCommand {
        QStringLiteral("history"),
        QStringLiteral("[N]"),
        QStringLiteral("list every save of the dictionary, or the pairs save N changed"),
        QStringLiteral(
            "Lists the saves of the dictionary in the current directory, newest first: number, time\n"
            "(ISO 8601 with its offset), source (add, delete, edit, import, repair, undo, restore,\n"
            "merge), the pairs added, deleted and edited, the pairs after the save, and whether the\n"
            "dictionary as it was right after it can still be restored. With N, prints the pairs\n"
            "that save N added, deleted and edited. The history lives in the hidden folder\n"
            ".vuvedida-history beside csdat.vrn; [History] Versions (default 50) and Megabytes\n"
            "(default 1024) of data.ini bound how many saves keep their files, the oldest\n"
            "dropping theirs first."),
        { { kJson,
            QStringLiteral("print one JSON array of the saves (with N: one object with the pairs)") } },
        0,
        1,
    };
    CommandDescription undoCommand {
        QStringLiteral("undo"),
        QString(),
        QStringLiteral("put the dictionary back as it was before the last save"),
        QStringLiteral("Puts csdat.vrn and ruddat.vrn back, byte for byte, as they were before the newest\n"
                       "save. The undo is itself a save, so it can be undone in turn."),
        {},
        0,
        0,
    };
    CommandDescription restoreCommand {
        QStringLiteral("restore"),
        QStringLiteral("N"),
        QStringLiteral("put the dictionary back as it was right after save N"),
        QStringLiteral("Puts csdat.vrn and ruddat.vrn back, byte for byte, as they were right after save N\n"
                       "(see 'history'). The restore is itself a save, and can be undone."),
        {},
        1,
        1,
    };
    return { { historyCommand, runHistory }, { undoCommand, runUndo }, { restoreCommand, runRestore } };
}
