// stats: what a maintainer wants to know about the database at a glance.

#include <QFileInfo>

#include "storage/folder/dictionary_folder.h"
#include "storage/settings/settings.h"
#include "tools/command.h"
#include "tools/tool_io.h"

namespace {

// An INI value ends at its line's end, so this text can never be read from the file: receiving it
// back means the key is absent, while an empty value is shown as the empty text it is.
const QString kAbsent = QStringLiteral("\n");

void reportFile(const QString &name, const QByteArray &text, qsizetype compressed)
{
    writeOutput(QStringLiteral("%1: %2, %3 bytes compressed, %4 bytes of text\n")
                    .arg(name, pairCount(countDictionaryLines(text)))
                    .arg(compressed)
                    .arg(text.size()));
}

int runStats(const Invocation &, const DictionaryFolder &folder)
{
    bool failed = false;
    try {
        // Both files of one commit, whoever commits meanwhile.
        const DictionaryPairText pair = readDictionaryPair(folder);
        reportFile(DictionaryFolder::forwardFileName(), pair.forward, pair.forwardCompressed);
        reportFile(DictionaryFolder::reverseFileName(), pair.reverse, pair.reverseCompressed);
    } catch (const ToolFailure &failure) {
        if (failure.gaveUpWaiting)
            throw;
        // A file that cannot be read: each is reported on its own, the other still worth reporting.
        for (const bool forward : { true, false }) {
            const QString name
                = forward ? DictionaryFolder::forwardFileName() : DictionaryFolder::reverseFileName();
            try {
                const QByteArray text
                    = forward ? readCheckedForwardText(folder) : readCheckedReverseText(folder);
                reportFile(
                    name, text, QFileInfo(forward ? folder.forwardPath() : folder.reversePath()).size());
            } catch (const ToolFailure &failure) {
                // The exit code tells that something failed.
                finishOutput();
                printError(failure.message);
                failed = true;
            }
        }
    }
    const QString path = SettingsPath();
    const QString date = ReadTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), kAbsent);
    if (date == kAbsent)
        writeOutput(QStringLiteral("Database date: not set (no [Date] Update in %1)\n").arg(path));
    else
        writeOutput(QStringLiteral("Database date: \"%1\" (from %2)\n").arg(date, path));
    return failed ? kExitFailure : kExitSuccess;
}

} // namespace

QList<Command> statisticsCommands()
{
    CommandDescription stats {
        QStringLiteral("stats"),
        QString(),
        QStringLiteral("show the size of both dictionary files and the database date"),
        QStringLiteral("Prints, for csdat.vrn and ruddat.vrn in the current directory, the number of pairs,\n"
                       "the size of the file and the size of its text, and then the database date, the\n"
                       "[Date] Update key of the data.ini beside this tool. A file that cannot be read is\n"
                       "reported and makes the exit status 2."),
        {},
        0,
        0,
    };
    return { { stats, runStats } };
}
