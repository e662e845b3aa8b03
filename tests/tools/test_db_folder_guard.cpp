#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "support/dictionary_commits.h"
#include "support/test_folder.h"

namespace {

const DictionaryLines kOldLines { "kos|zobak", "kost|hnatek" };
const DictionaryLines kNewLines { "pes|hafan", "slon|chobot" };

// Leaves a commit of kNewLines stopped just after its journal was put down.
void commitUpToTheJournal()
{
    setFaultInjector([](FileOperation operation, const QString &path) {
        return operation == FileOperation::Rename && !path.endsWith(QLatin1String(".journal"));
    });
    const CommitOutcome::State state = commitDictionaryPair(kNewLines).state;
    setFaultInjector({});
    QCOMPARE(state, CommitOutcome::State::CompletedOnNextOpen);
}

} // namespace

// The tool in a folder that other processes, hostile files or permissions make unusual.
class TestDbFolderGuard : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    // A FIFO in place of a dictionary file is refused at once, not waited on.
    void fifoIsRefusedAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("export") << QStringList { "export", "csdat.vrn" };
        QTest::newRow("check") << QStringList { "check" };
        QTest::newRow("import") << QStringList { "import", "-" };
    }

    void fifoIsRefusedAtOnce()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(::mkfifo(QFile::encodeName(m_folder->filePath("csdat.vrn")).constData(), 0644), 0);
        QVERIFY(putFile(m_folder->filePath("ruddat.vrn"), compressText("a|b\r\n")));
        const ToolRun run = runTool(m_folder->path(), arguments, "nový|pár\n");
        EXPECT_EXIT(run, 2);
        QVERIFY2(run.errText().contains("FIFO"), run.err);
    }

    // A journal that names something outside the folder is reported and left alone; the files are
    // read as they are and nothing outside changes.
    void hostileJournalIsReported()
    {
        QTemporaryDir outside;
        QVERIFY(putFile(outside.filePath("victim"), "outside"));
        QVERIFY(putFile(outside.filePath("victim.new"), compressText("attacker|text\r\n")));
        writeDictionaryPair(kOldLines);
        QVERIFY(putFile(pendingReplacementJournal(m_folder->path()),
            QFile::encodeName(outside.filePath("victim")) + '\n'));

        const ToolRun run = runTool(m_folder->path(), { "check" });
        EXPECT_EXIT(run, 0);
        QVERIFY2(run.errText().startsWith("vuvedida-db: warning: "), run.err);
        QVERIFY2(
            run.errText().contains("was left alone") && run.errText().contains("read as they are"), run.err);
        QCOMPARE(fileBytes(outside.filePath("victim")), QByteArray("outside"));
        QVERIFY(QFile::exists(outside.filePath("victim.new")));
        QVERIFY(QFile::exists(pendingReplacementJournal(m_folder->path())));
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), kOldLines.toList());
    }

    // A user who may read the folder but not write it reads the pair of the interrupted commit, and
    // is told that it cannot be completed now; nothing is renamed.
    void readerWhoCannotWriteSeesTheSavedPair()
    {
        if (::geteuid() != 0)
            QSKIP("switching to an ordinary user needs root (CI runs as root)");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        writeDictionaryPair(kOldLines);
        commitUpToTheJournal();
        QCOMPARE(::chmod(QFile::encodeName(m_folder->path()).constData(), 0755), 0);
        const QStringList before = QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden);

        const ToolRun run = runTool(m_folder->path(),
            { "--reuid=65534", "--regid=65534", "--clear-groups", toolPath(), "export", "csdat.vrn" },
            QByteArray(), QStringLiteral("cs_CZ.UTF-8"), setpriv);
        EXPECT_EXIT(run, 0);
        QCOMPARE(run.out, QByteArray("pes|hafan\nslon|chobot\n"));
        QVERIFY2(run.errText().contains("cannot be completed now"), run.err);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), before);

        const ToolRun check = runTool(m_folder->path(),
            { "--reuid=65534", "--regid=65534", "--clear-groups", toolPath(), "check" }, QByteArray(),
            QStringLiteral("cs_CZ.UTF-8"), setpriv);
        EXPECT_EXIT(check, 0);
        QVERIFY2(check.outText().contains("2 pairs"), check.out);
    }

    // An import whose rename fails once its journal is down (here: csdat.vrn is a mount point, which
    // cannot be renamed over) is saved, and says so; the next reader completes it.
    void importStoppedAfterItsJournalIsSaved()
    {
        if (::geteuid() != 0)
            QSKIP("a private mount namespace needs root (CI runs as root)");
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("unshare (util-linux) is not installed");
        writeDictionaryPair(kOldLines);
        const QByteArray forwardBefore = fileBytes(m_folder->filePath("csdat.vrn"));
        QTemporaryDir elsewhere;
        QVERIFY(putFile(elsewhere.filePath("bound"), forwardBefore));
        QVERIFY(putFile(m_folder->filePath("pairs.txt"), "pes|hafan\nslon|chobot\n"));

        const ToolRun run = runTool(m_folder->path(),
            { "-m", "sh", "-c", "mount --bind \"$1\" csdat.vrn && exec \"$2\" import pairs.txt", "sh",
                elsewhere.filePath("bound"), toolPath() },
            QByteArray(), QStringLiteral("cs_CZ.UTF-8"), unshare);
        if (run.errText().contains("mount:"))
            QSKIP(qPrintable("cannot bind-mount here: " + run.errText()));
        EXPECT_EXIT(run, 0);
        QCOMPARE(run.outText(),
            QStringLiteral("Wrote 2 pairs to csdat.vrn and ruddat.vrn: saved; will be "
                           "completed when next opened.\n"));
        QVERIFY(!run.errText().contains("unchanged"));
        QVERIFY(QFile::exists(pendingReplacementJournal(m_folder->path())));

        const ToolRun check = runTool(m_folder->path(), { "check" });
        EXPECT_EXIT(check, 0);
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), kNewLines.toList());
        QVERIFY(!QFile::exists(pendingReplacementJournal(m_folder->path())));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ kForwardDictionaryFile, "pairs.txt", kReverseDictionaryFile }));
    }

private:
    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestDbFolderGuard)
#include "test_db_folder_guard.moc"
