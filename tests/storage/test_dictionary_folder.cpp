#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "storage/folder/dictionary_folder.h"
#include "storage/text/dictionary_text.h"
#include "storage/text/storage_error.h"
#include "support/file_bytes.h"
#include "support/stopped_process.h"

namespace {

const DictionaryLines kOldLines { "kos|zobak", "kost|hnatek" };
const DictionaryLines kNewLines { "pes|hafan", "slon|chobot" };

QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void commitOrFail(const DictionaryFolder &folder, const DictionaryLines &lines)
{
    const CommitOutcome outcome = folder.commit(lines, CommitBase::unconditional());
    QVERIFY2(outcome.state == CommitOutcome::State::Committed, qPrintable(outcome.reason()));
}

} // namespace

// The dictionary folder as callers see it: folders named by their paths, several at once, read as one
// commit and committed to with an outcome, never by way of the working directory.
class TestDictionaryFolder : public QObject
{
    Q_OBJECT

private slots:
    void readOneFolderAndCommitToAnother()
    {
        const QString workingBefore = QDir::currentPath();
        QTemporaryDir first;
        QTemporaryDir second;
        const DictionaryFolder source(first.path());
        const DictionaryFolder target(second.path());
        commitOrFail(source, kOldLines);
        commitOrFail(target, kNewLines);

        const DictionaryPairTexts read = source.readPair();
        QCOMPARE(DictionaryLines::fromText(read.forward.text).toList(), kOldLines.toList());
        QCOMPARE(
            DictionaryLines::fromText(read.reverse.text).toList(), DeriveReverseLines(kOldLines).toList());
        QVERIFY(read.forward.version && read.forward.version == source.forwardVersion());

        // Committed on the version of the other folder's file it was worked out from.
        const CommitOutcome outcome = target.commit(
            DictionaryLines::fromText(read.forward.text), CommitBase::forwardFile(target.forwardVersion()));
        QCOMPARE(outcome.state, CommitOutcome::State::Committed);
        QCOMPARE(outcome.written.forward.path, target.forwardPath());
        QCOMPARE(ReadDictionaryFile(target.forwardPath()).toList(), kOldLines.toList());
        QCOMPARE(ReadDictionaryFile(target.reversePath()).toList(), DeriveReverseLines(kOldLines).toList());
        QCOMPARE(ReadDictionaryFile(source.forwardPath()).toList(), kOldLines.toList());
        QCOMPARE(entriesOf(second.path()), QStringList({ kForwardDictionaryFile, kReverseDictionaryFile }));
        QCOMPARE(QDir::currentPath(), workingBefore);
    }

    // A commit worked out from a version that is gone writes nothing and says so.
    void commitOnAnOldVersionIsChangedMeanwhile_data()
    {
        QTest::addColumn<bool>("reverseToo");
        QTest::newRow("forward file") << false;
        QTest::newRow("both files") << true;
    }

    void commitOnAnOldVersionIsChangedMeanwhile()
    {
        QFETCH(bool, reverseToo);
        QTemporaryDir dir;
        const DictionaryFolder folder(dir.path());
        commitOrFail(folder, kOldLines);
        const DictionaryPairVersions old = folder.versions();
        commitOrFail(folder, kNewLines);
        const QByteArray forward = fileBytes(folder.forwardPath());
        const QByteArray reverse = fileBytes(folder.reversePath());
        const CommitOutcome outcome = folder.commit(
            kOldLines, reverseToo ? CommitBase::bothFiles(old) : CommitBase::forwardFile(old.forward));
        QCOMPARE(outcome.state, CommitOutcome::State::ChangedMeanwhile);
        QVERIFY(!outcome.saved());
        QCOMPARE(fileBytes(folder.forwardPath()), forward);
        QCOMPARE(fileBytes(folder.reversePath()), reverse);
    }

    // Dictionary files kept elsewhere and linked into the folder: links into one folder are followed
    // and committed there (the links stay links); links that lead apart, or to nothing, are refused
    // before anything is written, with a reason that names the links.
    void linkedFiles_data()
    {
        QTest::addColumn<QString>("forwardTarget"); // relative to the outside folder; empty: no link
        QTest::addColumn<QString>("reverseTarget");
        QTest::addColumn<bool>("followed");
        QTest::newRow("both into one folder") << "sync/csdat.vrn"
                                              << "sync/ruddat.vrn" << true;
        QTest::newRow("into two folders") << "sync/csdat.vrn"
                                          << "other/ruddat.vrn" << false;
        QTest::newRow("one linked, one here") << "sync/csdat.vrn"
                                              << "" << false;
        QTest::newRow("under other names") << "sync/ruddat.vrn"
                                           << "sync/csdat.vrn" << false;
        QTest::newRow("to nothing") << "sync/missing.vrn"
                                    << "sync/ruddat.vrn" << false;
    }

    void linkedFiles()
    {
        QFETCH(QString, forwardTarget);
        QFETCH(QString, reverseTarget);
        QFETCH(bool, followed);
        QTemporaryDir outside;
        QTemporaryDir here;
        for (const QString &sub : { QStringLiteral("sync"), QStringLiteral("other") }) {
            QVERIFY(QDir(outside.path()).mkdir(sub));
            commitOrFail(DictionaryFolder(outside.filePath(sub)), kOldLines);
        }
        const DictionaryFolder folder(here.path());
        if (reverseTarget.isEmpty())
            commitOrFail(folder, kOldLines);
        QVERIFY(QFile::remove(folder.forwardPath()) || !QFile::exists(folder.forwardPath()));
        QVERIFY(QFile::link(outside.filePath(forwardTarget), folder.forwardPath()));
        if (!reverseTarget.isEmpty())
            QVERIFY(QFile::link(outside.filePath(reverseTarget), folder.reversePath()));
        const QStringList hereBefore = entriesOf(here.path());
        const QStringList syncBefore = entriesOf(outside.filePath("sync"));
        const QByteArray syncForward = fileBytes(outside.filePath("sync/csdat.vrn"));

        const CommitOutcome outcome = folder.commit(kNewLines, CommitBase::unconditional());
        QCOMPARE(entriesOf(here.path()), hereBefore);
        QVERIFY(QFileInfo(folder.forwardPath()).isSymLink());
        if (followed) {
            QCOMPARE(outcome.state, CommitOutcome::State::Committed);
            QCOMPARE(ReadDictionaryFile(outside.filePath("sync/csdat.vrn")).toList(), kNewLines.toList());
            QCOMPARE(ReadDictionaryFile(outside.filePath("sync/ruddat.vrn")).toList(),
                DeriveReverseLines(kNewLines).toList());
            QCOMPARE(folder.readPair().forward.text, kNewLines.joined());
        } else {
            QCOMPARE(outcome.state, CommitOutcome::State::Failed);
            QVERIFY2(outcome.reason().contains(kForwardDictionaryFile), qPrintable(outcome.reason()));
            QVERIFY2(
                outcome.reason().contains(QStringLiteral("nic neuložilo")), qPrintable(outcome.reason()));
            QCOMPARE(fileBytes(outside.filePath("sync/csdat.vrn")), syncForward);
        }
        QCOMPARE(entriesOf(outside.filePath("sync")), syncBefore);
    }

    // A commit the program could not read back is refused before anything is replaced: one line more
    // than a dictionary may hold.
    void commitPastTheLineCapIsRefused()
    {
        QTemporaryDir dir;
        const DictionaryFolder folder(dir.path());
        commitOrFail(folder, kOldLines);
        const QByteArray forward = fileBytes(folder.forwardPath());
        DictionaryLines lines = DictionaryLines::fromText(QByteArray("\r\n").repeated(kMaxDictionaryLines));
        QCOMPARE(lines.count(), kMaxDictionaryLines);
        lines.append("a|b");
        const CommitOutcome outcome = folder.commit(lines, CommitBase::unconditional());
        QCOMPARE(outcome.state, CommitOutcome::State::Failed);
        QVERIFY2(
            outcome.reason().contains(QString::number(kMaxDictionaryLines)), qPrintable(outcome.reason()));
        QCOMPARE(fileBytes(folder.forwardPath()), forward);
        QCOMPARE(entriesOf(dir.path()), QStringList({ kForwardDictionaryFile, kReverseDictionaryFile }));
    }

    // Another process stopped while it holds the folder's lock: a commit with a wait that gives up
    // fails with the lock not had and writes nothing; once the holder goes on, the commit is made.
    void stoppedHolderOfTheLock()
    {
        QTemporaryDir dir;
        const DictionaryFolder folder(dir.path());
        commitOrFail(folder, kOldLines);
        QProcess holder;
        holder.setWorkingDirectory(dir.path());
        // It stops itself (SIGSTOP) before the first file operation of its commit, under the lock.
        holder.start(QStringLiteral(COMMIT_CHILD), { "100", "1", "1", "0" });
        QByteArray said;
        while (!said.contains("stopped") && holder.waitForReadyRead(60000))
            said += holder.readAllStandardOutput();
        QVERIFY(said.contains("stopped"));
        WAIT_UNTIL_STOPPED(holder.processId());

        int looks = 0;
        const CommitOutcome gaveUp = folder.commit(kNewLines, CommitBase::unconditional(),
            DictionaryFolder::Files::Both, [&looks](const std::function<bool()> &tryLock) {
                ++looks;
                return tryLock();
            });
        QCOMPARE(gaveUp.state, CommitOutcome::State::Failed);
        QCOMPARE(looks, 1);
        QCOMPARE(gaveUp.failure.kind, StorageFailure::Kind::LockGivenUp);
        QCOMPARE(ReadDictionaryFile(folder.forwardPath()).toList(), kOldLines.toList());

        ::kill(pid_t(holder.processId()), SIGCONT);
        const CommitOutcome waited = folder.commit(
            kNewLines, CommitBase::unconditional(), DictionaryFolder::Files::Both, pollingLockWait(-1));
        QCOMPARE(waited.state, CommitOutcome::State::Committed);
        QVERIFY(holder.waitForFinished(60000));
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(ReadDictionaryFile(folder.forwardPath()).toList(), kNewLines.toList());
    }
};

QTEST_GUILESS_MAIN(TestDictionaryFolder)
#include "test_dictionary_folder.moc"
