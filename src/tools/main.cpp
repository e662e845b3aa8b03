// vuvedida-db: the maintainers' command-line tool for the dictionary files of Vuvedida Vizadoz 3.0.

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "storage/folder/dictionary_folder.h"
#include "storage/settings/settings.h"
#include "storage/text/line_collation.h"
#include "tools/command.h"
#include "tools/tool_io.h"

namespace {

QList<Command> allCommands()
{
    return transferCommands() + consistencyCommands() + statisticsCommands() + lookupCommands()
        + historyCommands() + mergeCommands();
}

// Parsing and the general help need only the descriptions, not the functions to run.
QList<CommandDescription> descriptionsOf(const QList<Command> &commands)
{
    QList<CommandDescription> descriptions;
    for (const Command &command : commands)
        descriptions.append(command.description);
    return descriptions;
}

// The pointer leads into commands, so that list must stay alive and unchanged while it is used;
// null when no name matches.
const Command *commandNamed(const QList<Command> &commands, const QString &name)
{
    for (const Command &command : commands) {
        if (command.description.name == name)
            return &command;
    }
    return nullptr;
}

// The line comparison is Czech unless --locale names another collation for this run.
void useLocale(const QString &name, const QString &command)
{
    if (name.isEmpty())
        return;
    const QLocale locale(name);
    const bool isC = name == QStringLiteral("C") || name == QStringLiteral("POSIX");
    // QLocale turns a name it does not know into the C locale. Getting C is therefore an error
    // unless C or POSIX was asked for.
    if (locale == QLocale::c() && !isC)
        throw UsageError { QStringLiteral("unknown locale \"%1\"").arg(name), command };
    QLocale::setDefault(locale);
    setDictionaryCollationLocale(locale);
}

// The dictionary a command works on: the folder --folder names, or the one the program itself opens
// when started here (the current directory when it holds a dictionary, otherwise the user's own).
// import is the one command that makes a dictionary: in a current directory without one it makes it
// there, where a maintainer builds a new dictionary. Any other folder than the current directory is
// named on standard error, so that nobody changes a dictionary he did not mean.
DictionaryFolder commandFolder(const Invocation &invocation)
{
    if (invocation.folder.isEmpty() && invocation.command == QStringLiteral("import"))
        return DictionaryFolder::workingDirectory();
    if (invocation.folder.isEmpty()) {
        const DictionaryLocation location = locateDictionary(QCoreApplication::applicationDirPath(), false);
        if (location.isWorkingFolder)
            return DictionaryFolder::workingDirectory();
        printErrorText(QStringLiteral("vuvedida-db: no dictionary in the current directory; using %1\n")
                           .arg(QDir::toNativeSeparators(location.folder)));
        return DictionaryFolder(location.folder);
    }
    const QFileInfo named(invocation.folder);
    if (!named.isDir())
        throw ToolFailure { QStringLiteral("cannot use the folder %1: %2")
                                .arg(QDir::toNativeSeparators(invocation.folder),
                                    named.exists() ? QStringLiteral("not a folder")
                                                   : QStringLiteral("no such folder")) };
    if (named.canonicalFilePath() != QDir::current().canonicalPath())
        printErrorText(QStringLiteral("vuvedida-db: using %1\n")
                           .arg(QDir::toNativeSeparators(QDir::cleanPath(named.absoluteFilePath()))));
    return DictionaryFolder(invocation.folder);
}

int run(const QStringList &words)
{
    const QList<Command> commands = allCommands();
    const QList<CommandDescription> descriptions = descriptionsOf(commands);
    try {
        const Invocation invocation = parseCommandLine(words, descriptions);
        const Command *command = commandNamed(commands, invocation.command);
        if (invocation.help) {
            writeOutput(command ? commandHelp(command->description) : toolHelp(descriptions));
        } else if (invocation.version) {
            writeOutput(QStringLiteral("vuvedida-db %1\n").arg(QCoreApplication::applicationVersion()));
        } else {
            useLocale(invocation.locale, invocation.command);
            DictionaryFolder folder = commandFolder(invocation);
            folder.setLockWait(toolLockWait(invocation.timeoutMs));
            folder.setHistoryBound(ReadHistoryBound());
            folder.setRecordHistory(!invocation.noHistory);
            folder.setVersionDate(
                [] { return ReadTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), QString()); });
            const int code = command->run(invocation, folder);
            finishOutput();
            return code;
        }
        finishOutput();
        return kExitSuccess;
    } catch (const UsageError &error) {
        printError(error.message);
        const QString helpCommand = error.command.isEmpty()
            ? QStringLiteral("vuvedida-db --help")
            : QStringLiteral("vuvedida-db %1 --help").arg(error.command);
        printErrorText(QStringLiteral("Try '%1'.\n").arg(helpCommand));
        return kExitFailure;
    } catch (const ToolFailure &failure) {
        std::fflush(stdout);
        printError(failure.message);
        return kExitFailure;
    } catch (const std::bad_alloc &) {
        printError(QStringLiteral("out of memory"));
        return kExitFailure;
    } catch (const std::exception &error) {
        printError(QString::fromUtf8(error.what()));
        return kExitFailure;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vuvedida-db"));
    // Set before run, which prints it for the version request.
    QCoreApplication::setApplicationVersion(QStringLiteral(VUVEDIDA_VERSION));
    // mid(1) drops the program's own name.
    return run(QCoreApplication::arguments().mid(1));
}
