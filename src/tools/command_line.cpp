#include "tools/command_line.h"

#include <algorithm>

namespace {

const QString kHelp = QStringLiteral("--help");
const QString kShortHelp = QStringLiteral("-h");
const QString kVersion = QStringLiteral("--version");
const QString kLocale = QStringLiteral("--locale");

// --locale is taken anywhere on the line, before or after the command, as "--locale NAME" or
// "--locale=NAME".
bool isLocaleOption(const QString &word)
{
    return word == kLocale || word.startsWith(kLocale + QLatin1Char('='));
}

void takeLocale(const QStringList &words, qsizetype &index, Invocation &invocation)
{
    const QString &word = words.at(index);
    invocation.locale.clear();
    if (word != kLocale)
        invocation.locale = word.mid(kLocale.size() + 1);
    else if (index + 1 < words.size())
        invocation.locale = words.at(++index);
    if (invocation.locale.isEmpty())
        throw UsageError { QStringLiteral("--locale needs a locale name, for example cs_CZ"), QString() };
}

const QString kTimeout = QStringLiteral("--timeout");

// --timeout is taken anywhere on the line, as --locale is.
bool isTimeoutOption(const QString &word)
{
    return word == kTimeout || word.startsWith(kTimeout + QLatin1Char('='));
}

void takeTimeout(const QStringList &words, qsizetype &index, Invocation &invocation)
{
    const QString &word = words.at(index);
    QString value;
    if (word != kTimeout)
        value = word.mid(kTimeout.size() + 1);
    else if (index + 1 < words.size())
        value = words.at(++index);
    bool number = false;
    const double seconds = value.toDouble(&number);
    if (!number || seconds < 0 || seconds > 86400 * 365)
        throw UsageError { QStringLiteral("--timeout needs a number of seconds, for example 30"), QString() };
    invocation.timeoutMs = qint64(seconds * 1000);
}

const QString kFolder = QStringLiteral("--folder");

// --folder is taken anywhere on the line, as --locale is.
bool isFolderOption(const QString &word)
{
    return word == kFolder || word.startsWith(kFolder + QLatin1Char('='));
}

void takeFolder(const QStringList &words, qsizetype &index, Invocation &invocation)
{
    const QString &word = words.at(index);
    invocation.folder.clear();
    if (word != kFolder)
        invocation.folder = word.mid(kFolder.size() + 1);
    else if (index + 1 < words.size())
        invocation.folder = words.at(++index);
    if (invocation.folder.isEmpty())
        throw UsageError { QStringLiteral("--folder needs the folder of a dictionary"), QString() };
}

bool isOption(const QString &word)
{
    // A lone "-" is an argument: it names standard input.
    return word.size() > 1 && word.startsWith(QLatin1Char('-'));
}

QString padded(const QString &text, int width)
{
    return text.size() >= width ? text + QStringLiteral("  ") : text.leftJustified(width);
}

} // namespace

const CommandDescription *findCommand(const QList<CommandDescription> &commands, const QString &name)
{
    for (const CommandDescription &command : commands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

Invocation parseCommandLine(const QStringList &words, const QList<CommandDescription> &commands)
{
    Invocation invocation;
    const CommandDescription *command = nullptr;
    bool optionsEnded = false;
    // "help COMMAND" is the same as "COMMAND --help".
    bool helpCommand = false;

    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (!optionsEnded && isOption(word)) {
            if (word == QStringLiteral("--")) {
                optionsEnded = true;
            } else if (word == kHelp || word == kShortHelp) {
                invocation.help = true;
            } else if (word == kVersion && !command) {
                invocation.version = true;
            } else if (isLocaleOption(word)) {
                takeLocale(words, i, invocation);
            } else if (isTimeoutOption(word)) {
                takeTimeout(words, i, invocation);
            } else if (word == QStringLiteral("--no-history")) {
                invocation.noHistory = true;
            } else if (isFolderOption(word)) {
                takeFolder(words, i, invocation);
            } else if (command && !helpCommand) {
                const qsizetype equals = word.indexOf(QLatin1Char('='));
                const QString name = equals < 0 ? word : word.left(equals);
                const auto option = std::find_if(command->options.begin(), command->options.end(),
                    [&name](const OptionDescription &o) { return o.name == name; });
                if (option == command->options.end() || (equals >= 0 && option->value.isEmpty()))
                    throw UsageError { QStringLiteral("%1 has no option %2").arg(command->name, word),
                        command->name };
                if (!option->value.isEmpty()) {
                    QString value = equals >= 0 ? word.mid(equals + 1) : QString();
                    if (equals < 0 && i + 1 < words.size())
                        value = words.at(++i);
                    if (value.isEmpty())
                        throw UsageError { QStringLiteral("%1 needs %2").arg(name, option->value),
                            command->name };
                    invocation.values.insert(name, value);
                }
                if (!invocation.flags.contains(name))
                    invocation.flags.append(name);
            } else {
                throw UsageError { QStringLiteral("unknown option %1").arg(word), QString() };
            }
            continue;
        }
        if (!command) {
            if (word == QStringLiteral("help") && !helpCommand) {
                helpCommand = true;
                invocation.help = true;
                continue;
            }
            command = findCommand(commands, word);
            if (!command)
                throw UsageError { QStringLiteral("unknown command \"%1\"").arg(word), QString() };
            invocation.command = command->name;
            continue;
        }
        invocation.arguments.append(word);
    }

    if (invocation.help || invocation.version)
        return invocation;
    if (!command)
        throw UsageError { QStringLiteral("no command given"), QString() };
    const qsizetype count = invocation.arguments.size();
    if (count < command->minArguments)
        throw UsageError { QStringLiteral("%1 needs %2").arg(command->name, command->arguments),
            command->name };
    if (count > command->maxArguments) {
        const QString extra = invocation.arguments.at(command->maxArguments);
        throw UsageError { QStringLiteral("%1 does not take the argument \"%2\"").arg(command->name, extra),
            command->name };
    }
    return invocation;
}

QString toolHelp(const QList<CommandDescription> &commands)
{
    QString text = QStringLiteral(
        "Usage: vuvedida-db [--folder DIR] [--locale NAME] [--timeout SECONDS] [--no-history]\n"
        "                   COMMAND [OPTIONS] [ARGUMENTS]\n"
        "\n"
        "Looks after the dictionary files of Vuvedida Vizadoz 3.0: csdat.vrn (Czech to Rudlec) and\n"
        "ruddat.vrn (Rudlec to Czech), found where the program finds them: in the current\n"
        "directory when it holds them, otherwise in the user's own dictionary folder, the one the\n"
        "program opens (said on standard error); --folder names another.\n"
        "\n"
        "Commands:\n");
    for (const CommandDescription &command : commands) {
        const QString usage = command.arguments.isEmpty()
            ? command.name
            : command.name + QLatin1Char(' ') + command.arguments;
        text += QStringLiteral("  ") + padded(usage, 20) + command.summary + QLatin1Char('\n');
    }
    text += QStringLiteral("  ") + padded(QStringLiteral("help [COMMAND]"), 20)
        + QStringLiteral("show this help or the help of a command\n");
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  --folder DIR        work on the dictionary in DIR\n"
        "  --locale NAME       order lines by the collation of this locale (for example cs_CZ)\n"
        "                      instead of the Czech order\n"
        "  --timeout SECONDS   give up once the command has waited this long in all while another\n"
        "                      program saves the dictionary (the default waits as long as it takes)\n"
        "  --no-history        save without recording the save in the history of saves (for a disk\n"
        "                      too full to hold the history's entry; the save cannot be undone)\n"
        "  -h, --help          show help\n"
        "  --version           show the version\n"
        "\n"
        "Exit status: 0 success, 1 a check found a difference or a lookup or search found nothing,\n"
        "2 bad usage or a failed operation.\n"
        "Run 'vuvedida-db COMMAND --help' for the options of a command.\n");
    return text;
}

QString commandHelp(const CommandDescription &command)
{
    QString usage = QStringLiteral("Usage: vuvedida-db ") + command.name;
    if (!command.options.isEmpty())
        usage += QStringLiteral(" [OPTIONS]");
    if (!command.arguments.isEmpty())
        usage += QLatin1Char(' ') + command.arguments;
    QString text = usage + QStringLiteral("\n\n") + command.details + QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    for (const OptionDescription &option : command.options) {
        const QString name
            = option.value.isEmpty() ? option.name : option.name + QLatin1Char(' ') + option.value;
        text += QStringLiteral("  ") + padded(name, 18) + option.text + QLatin1Char('\n');
    }
    text += QStringLiteral("  ") + padded(QStringLiteral("--folder DIR"), 18)
        + QStringLiteral("work on the dictionary in DIR\n");
    text += QStringLiteral("  ") + padded(QStringLiteral("--locale NAME"), 18)
        + QStringLiteral("order lines by this locale instead of Czech\n");
    text += QStringLiteral("  ") + padded(QStringLiteral("--timeout SECONDS"), 18)
        + QStringLiteral("wait at most this long in all for another program's save\n");
    text += QStringLiteral("  ") + padded(QStringLiteral("--no-history"), 18)
        + QStringLiteral("save without recording it in the history of saves\n");
    text += QStringLiteral("  ") + padded(QStringLiteral("-h, --help"), 18)
        + QStringLiteral("show this help\n");
    return text;
}
