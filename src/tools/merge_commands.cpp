// merge: a new version of the database, merged three ways with the changes made here.

#include "editing/version_merge_commit.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "tools/command.h"
#include "tools/tool_io.h"

namespace {

// The option table, the has() tests and the refusal messages share these constants, so an option
// renamed here changes in the code everywhere at once; only the help text spells the names out
// again.
const QString kDryRun = QStringLiteral("--dry-run");
const QString kAllowDeletions = QStringLiteral("--allow-deletions");
const QString kAllowOlder = QStringLiteral("--allow-older");

// Works in a fixed order: prepare the merge, refuse it if a limit is passed, print the summary,
// commit, and only then set the database date. A refusal is thrown as ToolFailure, which run() in
// main.cpp turns into a message and kExitFailure.
int runMerge(const Invocation &invocation, const DictionaryFolder &folder)
{
    const QString &directory = invocation.arguments.at(0);
    finishPendingIn(folder);
    // Declared outside the try block because the result is needed long after it. merge below is a
    // reference into this object, so it must not be reset or filled again while merge is in use.
    std::optional<PreparedVersionMerge> prepared;
    try {
        prepared.emplace(prepareVersionMerge(folder, directory));
    } catch (const StorageError &error) {
        throw ToolFailure {
            QStringLiteral("cannot merge %1: %2; nothing was written").arg(directory, error.message())
        };
    }
    const VersionMerge &merge = prepared->merge;
    const bool dryRun = invocation.has(kDryRun);
    // Worded once for both uses, the refusal and the warning. The bare percent sign after %3 stays
    // as it is, since arg() replaces only a percent sign followed by a number.
    const QString deletions = QStringLiteral("the merge deletes %1 of the %2 pairs here (more than %3 % of "
                                             "them, and more than %4)")
                                  .arg(merge.deletedPairs())
                                  .arg(merge.userPairs())
                                  .arg(VersionMerge::kManyDeletedPercent)
                                  .arg(VersionMerge::kFewDeletedPairs);
    // An empty string means "not older" and is tested as such below. Both dates are dereferenced
    // unchecked, so newVersionIsOlder() may be true only when both are present.
    const QString older = prepared->newVersionIsOlder()
        ? QStringLiteral("the new version is dated %1, before the database date %2")
              .arg(*prepared->newUpdateDate, *prepared->currentUpdateDate)
        : QString();
    // A dry run skips both refusals, so that the summary can show what would be refused. Each
    // option lifts only its own refusal: a merge that is both too large in deletions and older
    // needs both.
    if (!dryRun) {
        if (merge.deletesManyPairs() && !invocation.has(kAllowDeletions))
            throw ToolFailure { QStringLiteral(
                "cannot merge %1: %2, as a wrong folder or a version cut short "
                "would; see them with %3, and give %4 to merge all the same; "
                "nothing was written")
                                    .arg(directory, deletions, kDryRun, kAllowDeletions) };
        if (!older.isEmpty() && !invocation.has(kAllowOlder))
            throw ToolFailure { QStringLiteral(
                "cannot merge %1: %2; give %3 to merge it all the same; nothing "
                "was written")
                                    .arg(directory, older, kAllowOlder) };
    }
    // In a real run, a warning gets here only when its option was given.
    QString text;
    if (merge.deletesManyPairs())
        text += QStringLiteral("Warning: %1.\n").arg(deletions);
    if (!older.isEmpty())
        text += QStringLiteral("Warning: %1.\n").arg(older);
    writeOutput(text + merge.summaryText(VersionMerge::Language::English));
    if (dryRun) {
        writeOutput(QStringLiteral("Dry run: nothing was written.\n"));
        return kExitSuccess;
    }
    // The summary is already printed by now, so a dictionary changed meanwhile ends in a failure
    // message after a full summary.
    const CommitOutcome outcome = commitVersionMergeOnce(folder, *prepared);
    if (outcome.state == CommitOutcome::State::ChangedMeanwhile)
        throw ToolFailure { QStringLiteral(
            "cannot merge %1: the dictionary was changed by another program while "
            "the new version was being merged; both files are unchanged")
                                .arg(directory) };
    reportSave(outcome, QStringLiteral("Merged the new version from %1").arg(directory));
    // Comes after the commit, so a merge that fails leaves the old date. Without a new date, the
    // setting is not touched and nothing is said.
    if (prepared->newUpdateDate) {
        try {
            putVersionDate(*prepared);
            writeOutput(QStringLiteral("Database date set to %1 in %2.\n")
                            .arg(*prepared->newUpdateDate, SettingsPath()));
        } catch (const StorageError &error) {
            // The merged pairs are already saved, so a date that cannot be written is reported but
            // not thrown: the exit code still tells of a merge that succeeded.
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
    // The help text states the deletion limits as plain numbers, 5 % and 10, while runMerge prints
    // the VersionMerge constants; a change to those must be repeated here.
    CommandDescription mergeCommand {
        QStringLiteral("merge"),
        QStringLiteral("DIR"),
        QStringLiteral("merge a new version of the database with the changes made here"),
        QStringLiteral(
            "Merges the new version in DIR (its csdat.vrn, read under DIR's own lock) with the\n"
            "dictionary in the current directory, three ways against the base: the version that was\n"
            "merged into the dictionary as it is now (after an undo or a restore, the one merged\n"
            "before), or, before any merge, the dictionary as it was before its first recorded save\n"
            "while the history keeps it. The changes made here stay, and the new version's changes\n"
            "are taken. A word that both changed differently is a conflict, settled by the pairs\n"
            "made here and listed. Without any base nothing is lost: every pair here stays, the new\n"
            "version's pairs are added, and those it lacks are listed as kept. Prints the summary\n"
            "(counts, every pair taken from the new version or deleted as in it, then each\n"
            "conflict), then writes the result as one save, which can be undone, and keeps the new\n"
            "version as the next base. The [Date] Update of DIR's data.ini, when present, becomes the\n"
            "database date in the data.ini the program reads.\n"
            "Refused, with nothing written: a DIR without csdat.vrn or with an empty, damaged or\n"
            "changing one; the dictionary's own folder (also through links); a merge that deletes\n"
            "more than 5 % of the pairs here, and more than 10 (unless --allow-deletions); a new\n"
            "version dated before the database date (unless --allow-older)."),
        { { kDryRun, QStringLiteral("print the summary only; write nothing") },
            { kAllowDeletions, QStringLiteral("merge even when it deletes many of the pairs here") },
            { kAllowOlder, QStringLiteral("merge even a new version dated before the database date") } },
        1,
        1,
    };
    // run() picks the command by the name in its description and takes the first match, so the
    // name must differ from those of the other command lists.
    return { { mergeCommand, runMerge } };
}
