#include <csignal>
#include <random>

#include <QProcess>
#include <QThread>
#include <QTest>

#include "storage/dictionary_file.h"
#include "support/test_folder.h"

// Kills a process in the middle of commits, again and again, and checks after every kill that the two
// dictionary files decode, agree, and hold one of the two dictionaries whole.
class TestCommitKill : public QObject
{
    Q_OBJECT

private slots:
    void killedCommitsLeaveAWholePair()
    {
        TestFolder folder;
        const LineCollation collation(QLocale(QLocale::Czech));
        std::mt19937 random(7);
        std::uniform_int_distribution<int> delay(20, 400);
        int sawFirst = 0;
        int sawSecond = 0;
        for (int kill = 0; kill < 50; ++kill) {
            QProcess child;
            child.setWorkingDirectory(folder.path());
            child.start(QStringLiteral(COMMIT_CHILD), {QStringLiteral("20000")});
            QVERIFY(child.waitForStarted());
            QThread::msleep(ulong(delay(random)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            if (!QFile::exists(kForwardDictionaryFile))
                continue; // killed before the first commit got anywhere
            const QByteArrayList forward = ReadDictionaryFile(kForwardDictionaryFile);
            const QByteArrayList reverse = ReadDictionaryFile(kReverseDictionaryFile);
            QCOMPARE(forward.size(), 20000);
            QCOMPARE(reverse, DeriveReverseLines(forward, collation));
            (forward.front().startsWith("slovo") ? sawFirst : sawSecond)++;
        }
        qInfo("first dictionary seen %d times, second %d times", sawFirst, sawSecond);
        QVERIFY(sawFirst + sawSecond > 25);
    }
};

QTEST_GUILESS_MAIN(TestCommitKill)
#include "test_commit_kill.moc"
