#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "commit_dictionaries.h"
#include "storage/folder/dictionary_file.h"
#include "support/dictionary_commits.h"
#include "support/stopped_process.h"
#include "support/test_folder.h"

namespace {

constexpr int kPairs = 500;
// A commit that replaces a pair makes 16 file operations: open, write, sync and close its three new
// files, rename the journal into place, rename the two files, remove the journal.
constexpr int kOperations = 16;

// Whether process pid waits for a flock (a "->" line of /proc/locks names the waiters).
bool waitsForALock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = ' ' + QByteArray::number(pid) + ' ';
    for (const QByteArray &line : locks.readAll().split('\n')) {
        if (line.contains("->") && line.contains("FLOCK") && line.contains(needle))
            return true;
    }
    return false;
}

void startIn(QProcess &process, const QString &folder, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("cs_CZ.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
}

} // namespace

// Two processes commit to one folder at once while a third reads it. The first is stopped (SIGSTOP)
// just before each of its file operations in turn; meanwhile the second commit and the reader wait for
// it, whatever step it stopped at. Then the first goes on, or is killed where it stands: either way
// the second commit comes after it, the reader sees the pair of one commit, and nothing is left behind.
class TestCommitTogether : public QObject
{
    Q_OBJECT

private slots:
    void writersAndReadersTakeTurns_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<bool>("killed");
        for (int operation = 1; operation <= kOperations; ++operation) {
            QTest::addRow("stopped before operation %d, then continued", operation) << operation << false;
            QTest::addRow("stopped before operation %d, then killed", operation) << operation << true;
        }
    }

    void writersAndReadersTakeTurns()
    {
        QFETCH(int, stopAt);
        QFETCH(bool, killed);
        TestFolder folder;
        const LineCollation collation(QLocale(QLocale::Czech));
        const DictionaryLines first = commit_dictionaries::first(kPairs);
        const DictionaryLines second = commit_dictionaries::second(kPairs);
        writeDictionaryPair(first, kForwardDictionaryFile, kReverseDictionaryFile, collation);

        QProcess stopped;
        startIn(stopped, folder.path(), QStringLiteral(COMMIT_CHILD),
            { QString::number(kPairs), QString::number(stopAt), QStringLiteral("1"), QStringLiteral("1") });
        QByteArray said;
        while (!said.contains("stopped") && stopped.waitForReadyRead(60000))
            said += stopped.readAllStandardOutput();
        QVERIFY(said.contains("stopped"));
        WAIT_UNTIL_STOPPED(stopped.processId());

        QProcess writer;
        startIn(writer, folder.path(), QStringLiteral(COMMIT_CHILD),
            { QString::number(kPairs), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0") });
        QProcess reader;
        startIn(reader, folder.path(), QStringLiteral(VUVEDIDA_DB_PATH), { QStringLiteral("check") });
        QVERIFY(writer.waitForStarted() && reader.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            waitsForALock(writer.processId()) && waitsForALock(reader.processId()), 60000);

        if (killed) {
            ::kill(pid_t(stopped.processId()), SIGKILL);
            QVERIFY(stopped.waitForFinished());
        } else {
            ::kill(pid_t(stopped.processId()), SIGCONT);
            QVERIFY(stopped.waitForFinished(60000));
            QCOMPARE(stopped.exitCode(), 0);
        }
        QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());

        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), first.toList());
        QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(),
            DeriveReverseLines(first, collation).toList());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ kForwardDictionaryFile, kReverseDictionaryFile }));
    }
};

QTEST_GUILESS_MAIN(TestCommitTogether)
#include "test_commit_together.moc"
