// merge: a new version of the database, merged three ways with the changes made here.

#include "editing/version_merge_commit.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "tools/command.h"
#include "tools/tool_io.h"

namespace {

const QString kDryRun = QStringLiteral("--dry-run");

QString countsText(qsizetype added, qsizetype deleted, qsizetype edited)
{
    return QStringLiteral("%1 added, %2 deleted, %3 edited").arg(added).arg(deleted).arg(edited);
}

// What the merge's save did, for its report; throws ToolFailure when it did not save.
void reportSave(const CommitOutcome &outcome, const QString &done)
{
    const QString forwardName = DictionaryFolder::forwardFileName();
    const QString reverseName = DictionaryFolder::reverseFileName();
    switch (outcome.state) {
    case CommitOutcome::State::Committed:
    case CommitOutcome::State::CompletedOnNextOpen: {
        QString text = done;
        if (outcome.recorded)
            text += QStringLiteral(": %1; %2 now; recorded as save %3")
                        .arg(countsText(outcome.recorded->added, outcome.recorded->deleted,
                                 outcome.recorded->edited),
                            pairCount(outcome.recorded->pairs))
                        .arg(outcome.recorded->number);
        if (outcome.state == CommitOutcome::State::CompletedOnNextOpen)
            text += QStringLiteral("; saved, will be completed when next opened");
        writeOutput(text + QStringLiteral(".\n"));
        finishOutput();
        if (!outcome.historyProblem.isEmpty())
            printError(outcome.historyProblem);
        if (outcome.state == CommitOutcome::State::CompletedOnNextOpen)
            printError(outcome.detail);
        return;
    }
    case CommitOutcome::State::ChangedMeanwhile:
        throw ToolFailure { QStringLiteral(
            "cannot write %1 and %2: the dictionary kept being changed by another "
            "program; both files are unchanged")
                                .arg(forwardName, reverseName) };
    case CommitOutcome::State::Failed:
        break;
    }
    throw ToolFailure { QStringLiteral("cannot write %1 and %2: %3; both files are unchanged")
                            .arg(forwardName, reverseName, commitFailureText(outcome)) };
}

int runMerge(const Invocation &invocation, const DictionaryFolder &folder)
{
    const QString &directory = invocation.arguments.at(0);
    finishPendingIn(folder);
    std::optional<PreparedVersionMerge> prepared;
    try {
        prepared.emplace(prepareVersionMerge(folder, directory));
    } catch (const StorageError &error) {
        throw ToolFailure {
            QStringLiteral("cannot merge %1: %2; nothing was written").arg(directory, error.message())
        };
    }
    writeOutput(prepared->merge.summaryText());
    if (invocation.has(kDryRun)) {
        writeOutput(QStringLiteral("Dry run: nothing was written.\n"));
        return kExitSuccess;
    }
    const CommitOutcome outcome = commitVersionMerge(folder, *prepared);
    if (outcome.state == CommitOutcome::State::ChangedMeanwhile)
        throw ToolFailure { QStringLiteral(
            "cannot merge %1: the dictionary was changed by another program while "
            "the new version was being merged; both files are unchanged")
                                .arg(directory) };
    reportSave(outcome, QStringLiteral("Merged the new version from %1").arg(directory));
    if (prepared->newUpdateDate) {
        try {
            WriteTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), *prepared->newUpdateDate);
            writeOutput(QStringLiteral("Database date set to %1 in %2.\n")
                            .arg(*prepared->newUpdateDate, SettingsPath()));
        } catch (const StorageError &error) {
            finishOutput();
            printError(QStringLiteral("the database date %1 could not be written to %2: %3")
                           .arg(*prepared->newUpdateDate, SettingsPath(), error.message()));
        }
    }
    return kExitSuccess;
}

} // namespace

QList<Command> mergeCommands()
{
    CommandDescription mergeCommand {
        QStringLiteral("merge"),
        QStringLiteral("DIR"),
        QStringLiteral("merge a new version of the database with the changes made here"),
        QStringLiteral(
            "Merges the new version in DIR (its csdat.vrn; a folder without one is an empty\n"
            "dictionary) with the dictionary in the current directory, three ways against the version\n"
            "merged last (the base): the changes made here stay, and the new version's changes are\n"
            "taken. A word that both changed differently is a conflict, settled by the pairs made\n"
            "here and listed. Without a base nothing is lost: every pair here stays, the new\n"
            "version's pairs are added, and those it lacks are listed as kept. Prints the summary\n"
            "(counts, then each conflict), then writes the result as one save, which can be undone,\n"
            "and keeps the new version as the next base. The [Date] Update of DIR's data.ini, when\n"
            "present, becomes the database date in the data.ini the program reads."),
        { { kDryRun, QStringLiteral("print the summary only; write nothing") } },
        1,
        1,
    };
    return { { mergeCommand, runMerge } };
}
