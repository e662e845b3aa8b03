#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The command line of vuvedida-db: global options, one command, the command's own options and its
// arguments. The parser knows the commands only through their descriptions, so adding a command
// means adding a description, not touching the parser.

struct OptionDescription
{
    QString name; // "--raw"
    QString text;
    // Not empty for an option that takes a value ("--format FORMAT" or "--format=FORMAT"): the value's
    // name in the help.
    QString value = {};
};

struct CommandDescription
{
    QString name;
    QString arguments; // as shown in the usage line, e.g. "FILE"
    QString summary; // one line for the tool's help
    QString details; // the paragraph of the command's own help
    QList<OptionDescription> options;
    int minArguments = 0;
    int maxArguments = 0;
};

struct Invocation
{
    QString command; // empty when no command was named
    QStringList arguments;
    QStringList flags; // the command's own options, as given
    QMap<QString, QString> values; // the values of the options that take one, by option name
    QString folder; // --folder DIR; empty for the program's own rule
    QString locale; // --locale NAME; empty for the Czech order
    // --timeout SECONDS: how long the whole command may wait for other programs' saves; -1 without end.
    qint64 timeoutMs = -1;
    bool noHistory = false; // --no-history: saves are not recorded in the history of saves
    bool help = false;
    bool version = false;

    bool has(const QString &flag) const { return flags.contains(flag); }
    QString value(const QString &option) const { return values.value(option); }
};

// A command line that asks for something the tool does not offer. command names the command whose
// help the user should read (empty: the tool's help).
struct UsageError
{
    QString message;
    QString command;
};

// Throws UsageError.
Invocation parseCommandLine(const QStringList &words, const QList<CommandDescription> &commands);

const CommandDescription *findCommand(const QList<CommandDescription> &commands, const QString &name);

QString toolHelp(const QList<CommandDescription> &commands);
QString commandHelp(const CommandDescription &command);
