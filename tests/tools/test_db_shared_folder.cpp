#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"
#include "storage/folder/dictionary_folder.h"
#include "support/dictionary_commits.h"
#include "support/stopped_process.h"

namespace {

const DictionaryLines kOldLines { "kos|zobak", "kost|hnatek" };

QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// The tool on dictionary folders that others share: a program stopped while it saves, a folder whose
// name is no UTF-8, dictionary files linked in from elsewhere.
class TestDbSharedFolder : public QObject
{
    Q_OBJECT

private slots:
    // A writer stopped (SIGSTOP) while it holds the folder's lock: every command that needs the lock
    // says on standard error what it waits for and gives up after its --timeout, leaving the files.
    void stoppedWriterIsWaitedForWithATimeout_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("import") << QStringList { "--timeout", "0.2", "import", "pairs.txt" };
        QTest::newRow("check") << QStringList { "check", "--timeout=0.2" };
        QTest::newRow("repair") << QStringList { "--timeout", "0.2", "repair" };
        QTest::newRow("stats") << QStringList { "--timeout", "0.2", "stats" };
        QTest::newRow("export stardict")
            << QStringList { "--timeout", "0.2", "export", "--format", "stardict", "out" };
    }

    void stoppedWriterIsWaitedForWithATimeout()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        writeDictionaryPair(
            kOldLines, dir.filePath(kForwardDictionaryFile), dir.filePath(kReverseDictionaryFile));
        QVERIFY(putFile(dir.filePath("pairs.txt"), "pes|hafan\n"));
        QProcess holder;
        holder.setWorkingDirectory(dir.path());
        holder.start(QStringLiteral(COMMIT_CHILD), { "100", "1", "1", "0" });
        QByteArray said;
        while (!said.contains("stopped") && holder.waitForReadyRead(60000))
            said += holder.readAllStandardOutput();
        QVERIFY(said.contains("stopped"));
        WAIT_UNTIL_STOPPED(holder.processId());
        const QByteArray forward = fileBytes(dir.filePath(kForwardDictionaryFile));
        const QByteArray reverse = fileBytes(dir.filePath(kReverseDictionaryFile));

        const ToolRun run = runTool(dir.path(), arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains("waiting up to 0.2 s for another program to finish saving"),
            run.err.constData());
        QVERIFY2(run.errText().contains("právě ukládá jiný program"), run.err.constData());
        QCOMPARE(fileBytes(dir.filePath(kForwardDictionaryFile)), forward);
        QCOMPARE(fileBytes(dir.filePath(kReverseDictionaryFile)), reverse);
        QVERIFY(!QFile::exists(dir.filePath("out/vuvedida-cs-rud.ifo")));

        ::kill(pid_t(holder.processId()), SIGCONT);
        QVERIFY(holder.waitForFinished(60000));
        QCOMPARE(holder.exitCode(), 0);
    }

    // Exports for other programs beside another process that commits all the while: both books of
    // every export come from one commit.
    void stardictExportBesideCommitsReadsOneCommit()
    {
        QTemporaryDir dir;
        QProcess committer;
        committer.setWorkingDirectory(dir.path());
        // It commits its two dictionaries in turn, for as long as it runs.
        committer.start(QStringLiteral(COMMIT_CHILD), { "2000" });
        QVERIFY(committer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(kReverseDictionaryFile)), 60000);
        for (int round = 0; round < 100; ++round) {
            const ToolRun run = runTool(dir.path(), { "export", "--format", "stardict", "out" });
            QVERIFY2(run.exitCode == 0, run.err.constData());
            // The first dictionary's Czech words are "slovoN" and its Rudlec words "prvniN"; the second's
            // Czech words "druheN" and Rudlec words "slovoN".
            const bool first = fileBytes(dir.filePath("out/vuvedida-cs-rud.idx")).startsWith("slovo");
            const QByteArray reverse = fileBytes(dir.filePath("out/vuvedida-rud-cs.idx"));
            QVERIFY2(reverse.startsWith(first ? "prvni" : "slovo"), qPrintable(QString::number(round)));
        }
        ::kill(pid_t(committer.processId()), SIGKILL);
        QVERIFY(committer.waitForFinished(60000));
    }

    // A folder named in Latin-1, as copied from old media: every command works in it.
    void folderWhoseNameIsNoUtf8()
    {
        QTemporaryDir dir;
        const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xe9";
        QCOMPARE(::mkdir(name.constData(), 0755), 0);
        const QString before = QDir::currentPath();
        QCOMPARE(::chdir(name.constData()), 0);
        QVERIFY(putFile(QStringLiteral("pairs.txt"), "pes|hafan\nkočka|mňau\n"));
        struct Step
        {
            QStringList arguments;
            QByteArray output;
        };
        const Step steps[] = {
            { { "import", "pairs.txt" }, "Wrote 2 pairs to csdat.vrn and ruddat.vrn.\n" },
            { { "export", "csdat.vrn" }, "pes|hafan\nkočka|mňau\n" },
            { { "lookup", "pe" }, "pes - hafan\n" },
            { { "search", "mňa" }, "kočka - mňau\n" },
            { { "check" }, "ruddat.vrn agrees with csdat.vrn: 2 pairs, sorted.\n" },
            { { "repair" }, "Rewrote ruddat.vrn from csdat.vrn: 2 pairs.\n" },
            { { "stats" }, "csdat.vrn: 2 pairs" },
            { { "export", "--format", "stardict", "out" }, "Wrote out/vuvedida-cs-rud.ifo from csdat.vrn" },
        };
        for (const Step &step : steps) {
            const ToolRun run = runTool(QString(), step.arguments);
            QVERIFY2(run.exitCode == 0, qPrintable(step.arguments.join(' ') + ": " + run.errText()));
            QVERIFY2(
                run.out.startsWith(step.output), qPrintable(step.arguments.join(' ') + ": " + run.outText()));
        }
        QCOMPARE(::chdir(QFile::encodeName(before).constData()), 0);
    }

    // Dictionary files linked in from two folders are never replaced by the import, which says why.
    void importRefusesLinksThatLeadApart()
    {
        QTemporaryDir outside;
        QTemporaryDir here;
        for (const QString &sub : { QStringLiteral("a"), QStringLiteral("b") }) {
            QVERIFY(QDir(outside.path()).mkdir(sub));
            writeDictionaryPair(
                kOldLines, outside.filePath(sub + "/csdat.vrn"), outside.filePath(sub + "/ruddat.vrn"));
        }
        QVERIFY(QFile::link(outside.filePath("a/csdat.vrn"), here.filePath(kForwardDictionaryFile)));
        QVERIFY(QFile::link(outside.filePath("b/ruddat.vrn"), here.filePath(kReverseDictionaryFile)));
        QVERIFY(putFile(here.filePath("pairs.txt"), "pes|hafan\n"));
        const QStringList before = entriesOf(here.path());
        const QByteArray forward = fileBytes(outside.filePath("a/csdat.vrn"));

        const ToolRun run = runTool(here.path(), { "import", "pairs.txt" });
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains("links that do not lead into one folder"), run.err.constData());
        QVERIFY2(!run.outText().contains("saved"), run.out.constData());
        QCOMPARE(entriesOf(here.path()), before);
        QVERIFY(QFileInfo(here.filePath(kForwardDictionaryFile)).isSymLink());
        QCOMPARE(fileBytes(outside.filePath("a/csdat.vrn")), forward);
        QCOMPARE(entriesOf(outside.filePath("a")),
            QStringList({ kForwardDictionaryFile, kReverseDictionaryFile }));
    }
};

QTEST_GUILESS_MAIN(TestDbSharedFolder)
#include "test_db_shared_folder.moc"
