#include <csignal>
#include <random>

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QThread>

#include "commit_dictionaries.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "support/test_folder.h"

// Kills a process in the middle of commits of a large dictionary, again and again, and checks after
// every kill that the two dictionary files decode, agree (the reverse file is exactly the sorted reverse
// of the forward file) and hold one of the two dictionaries whole.
class TestCommitKill : public QObject
{
    Q_OBJECT

private slots:
    void killedCommitsLeaveAWholePair()
    {
        constexpr int kPairs = 20000;
        // A commit makes 16 file operations (open, write, sync and close three new files, four renames,
        // one removal). The first kills come just before each operation of the child's first two commits,
        // the one that creates the pair and the one that replaces it; the rest at random moments, which
        // mostly fall into the compressing and sorting between the writes.
        constexpr int kOperationKills = 32;
        constexpr int kTimedKills = 30;
        TestFolder folder;
        const LineCollation collation(QLocale(QLocale::Czech));
        const DictionaryLines first = commit_dictionaries::first(kPairs);
        const DictionaryLines second = commit_dictionaries::second(kPairs);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> delay(20, 400);
        int sawFirst = 0;
        int sawSecond = 0;
        // Where each kill landed, told by what it left in the folder.
        int whileWriting = 0;
        int whileRenaming = 0;
        int betweenWrites = 0;
        for (int kill = 0; kill < kOperationKills + kTimedKills; ++kill) {
            const QString round = QStringLiteral("kill %1").arg(kill);
            const bool atOperation = kill < kOperationKills;
            QStringList arguments { QString::number(kPairs) };
            if (atOperation)
                arguments << QString::number(kill + 1);
            QProcess child;
            child.setWorkingDirectory(folder.path());
            child.start(QStringLiteral(COMMIT_CHILD), arguments);
            QVERIFY(child.waitForStarted());
            if (atOperation) {
                QByteArray said;
                while (!said.contains("stopped") && child.waitForReadyRead(60000))
                    said += child.readAllStandardOutput();
                QVERIFY2(said.contains("stopped"), qPrintable(round));
            } else {
                QThread::msleep(ulong(delay(random)));
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const QString journal = pendingReplacementJournal(folder.path());
            if (!QFile::exists(kForwardDictionaryFile) && !QFile::exists(journal)) {
                // Killed before the first commit had put its pair down: there is no dictionary at all.
                QVERIFY2(!QFile::exists(kReverseDictionaryFile), qPrintable(round));
                continue;
            }
            if (QFile::exists(journal))
                ++whileRenaming;
            else if (!QDir(folder.path())
                          .entryList({ QStringLiteral("*.new") }, QDir::Files | QDir::Hidden)
                          .isEmpty())
                ++whileWriting;
            else
                ++betweenWrites;

            const DictionaryLines forward = ReadDictionaryFile(kForwardDictionaryFile);
            const DictionaryLines reverse = ReadDictionaryFile(kReverseDictionaryFile);
            QVERIFY2(forward == first || forward == second, qPrintable(round));
            QVERIFY2(reverse == DeriveReverseLines(forward, collation), qPrintable(round));
            (forward == first ? sawFirst : sawSecond)++;
            // Kill k comes before operation k + 1. In the second commit the journal is put down by its
            // 13th operation: a kill before that leaves the first pair, any kill after it the second.
            if (atOperation && kill >= 16)
                QVERIFY2((forward == second) == (kill - 16 >= 13), qPrintable(round));
        }
        qInfo("first dictionary seen %d times, second %d times; killed while new files were being written "
              "%d times, while they were being renamed %d times, at other moments %d times",
            sawFirst, sawSecond, whileWriting, whileRenaming, betweenWrites);
        QVERIFY(sawFirst > 0 && sawSecond > 0);
        QVERIFY(whileWriting > 0 && whileRenaming > 0);
    }
};

QTEST_GUILESS_MAIN(TestCommitKill)
#include "test_commit_kill.moc"
