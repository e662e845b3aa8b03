// A child process for the history tests: one operation on the dictionary in the working folder.
//   history_child MODE PAIRS [STOP_AT [ROUNDS]]
// MODE: save (commits the changed dictionary, source edit), undo, merge (the new version in ./new),
// saveloop (ROUNDS saves of the old and the changed dictionary in turn), restoreloop (ROUNDS restores of
// the oldest listed save, and undos, in turn). With STOP_AT (0 for none) it stops itself (SIGSTOP) just
// before the STOP_AT-th file operation of the dictionary files or the history, counted together, after
// saying "stopped"; it says "done" when it finished without coming there. STOP_AT -1 stops it just
// before csdat.vrn is renamed into place: the journal is down, the folder's lock held.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QCoreApplication>

#include "editing/version_merge_commit.h"
#include "history_dictionaries.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_folder.h"

namespace {

int operations = 0;
int stopAt = 0;

bool countOperation(FileOperation operation, const QString &path)
{
    const bool journalDown = stopAt < 0 && operation == FileOperation::Rename
        && (path == QStringLiteral("csdat.vrn") || path.endsWith(QStringLiteral("/csdat.vrn")));
    if (++operations == stopAt || journalDown) {
        stopAt = 0;
        std::fputs("stopped\n", stdout);
        std::fflush(stdout);
        std::raise(SIGSTOP);
    }
    return false;
}

bool saved(const CommitOutcome &outcome)
{
    if (!outcome.saved() && outcome.state != CommitOutcome::State::ChangedMeanwhile) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.reason()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // A process group of its own: stopped in the test's group, the kernel may hang it up (SIGHUP) when
    // that group is left orphaned by another process's exit, and the test would see a writer vanish.
    ::setpgid(0, 0);
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("save");
    const int pairs = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;
    stopAt = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    const int rounds = argc > 4 ? QByteArray(argv[4]).toInt() : 1;
    if (stopAt != 0) {
        setFaultInjector(countOperation);
        setHistoryFaultInjector(countOperation);
    }
    const DictionaryFolder folder = DictionaryFolder::workingDirectory();
    bool ok = true;
    if (mode == "save") {
        ok = saved(folder.commit(history_dictionaries::changed(pairs), CommitBase::unconditional(),
            CommitRequest { SaveSource::Edit, std::nullopt, std::nullopt }));
    } else if (mode == "undo") {
        const std::vector<HistoryEntry> entries = folder.history();
        ok = saved(folder.undo(entries.empty() ? 0 : entries.front().number));
    } else if (mode == "merge") {
        ok = saved(commitVersionMerge(folder, prepareVersionMerge(folder, QStringLiteral("new"))));
    } else if (mode == "saveloop") {
        for (int round = 0; round < rounds && ok; ++round) {
            const DictionaryLines lines
                = round % 2 ? history_dictionaries::old(pairs) : history_dictionaries::changed(pairs);
            ok = saved(folder.commit(lines, CommitBase::unconditional(),
                CommitRequest { SaveSource::Import, std::nullopt, std::nullopt }));
        }
    } else if (mode == "restoreloop") {
        for (int round = 0; round < rounds && ok; ++round) {
            const std::vector<HistoryEntry> entries = folder.history();
            if (entries.empty())
                continue;
            const qint64 newest = entries.front().number;
            ok = saved(round % 2 ? folder.undo(newest) : folder.restore(entries.back().number, newest));
        }
    }
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
