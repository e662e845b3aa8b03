#pragma once

#include <QList>

#include "tools/command_line.h"

class DictionaryFolder;

// One subcommand of vuvedida-db: what its help says and what it does, on the dictionary folder the
// tool was started in. run returns the exit code and throws ToolFailure or UsageError.
struct Command
{
    CommandDescription description;
    int (*run)(const Invocation &invocation, const DictionaryFolder &folder);
};

// The commands, one group per idea.
QList<Command> transferCommands(); // export, import
QList<Command> consistencyCommands(); // check, repair
QList<Command> statisticsCommands(); // stats
QList<Command> lookupCommands(); // lookup, search
QList<Command> historyCommands(); // history, undo, restore
QList<Command> mergeCommands(); // merge
