// A child process for the kill test: commits two dictionaries in turn, forever, in the working folder.
//   commit_child PAIRS [STOP_AT [ROUNDS [FIRST]]]
// With STOP_AT (0 for none) it stops itself (SIGSTOP) just before the STOP_AT-th file operation, counted
// from its start, after saying "stopped" on its output, so that the test can kill it at that exact
// point. With ROUNDS it makes that many commits and exits; FIRST (0 or 1) tells which dictionary it
// commits first.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QCoreApplication>

#include "commit_dictionaries.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "support/dictionary_commits.h"

int main(int argc, char **argv)
{
    // A process group of its own: stopped in the test's group, the kernel may hang it up (SIGHUP) when
    // that group is left orphaned by another process's exit, and the test would see a writer vanish.
    ::setpgid(0, 0);
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int stopAt = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    const int firstRound = argc > 4 ? QByteArray(argv[4]).toInt() : 0;
    const DictionaryLines first = commit_dictionaries::first(pairs);
    const DictionaryLines second = commit_dictionaries::second(pairs);
    const LineCollation collation(QLocale(QLocale::Czech));
    if (stopAt > 0) {
        setFaultInjector([stopAt, count = 0](FileOperation, const QString &) mutable {
            if (++count == stopAt) {
                std::fputs("stopped\n", stdout);
                std::fflush(stdout);
                std::raise(SIGSTOP);
            }
            return false;
        });
    }
    for (int round = firstRound; rounds == 0 || round < firstRound + rounds; ++round)
        writeDictionaryPair(
            round % 2 ? second : first, kForwardDictionaryFile, kReverseDictionaryFile, collation);
    return 0;
}
