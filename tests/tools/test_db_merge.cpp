#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "db_tool.h"
#include "support/test_folder.h"

namespace {

// Pair lines "czech|rudlec" as UTF-8 text, one a line.
QByteArray pairText(const QStringList &pairs)
{
    QByteArray text;
    for (const QString &pair : pairs)
        text += pair.toUtf8() + '\n';
    return text;
}

// The text of a dictionary file as the supplier ships it: windows-1250, CR LF.
QByteArray suppliedText(const QStringList &pairs)
{
    QStringEncoder encoder("windows-1250");
    QByteArray text;
    for (const QString &pair : pairs)
        text += QByteArray(encoder.encode(pair)) + "\r\n";
    return text;
}

QStringList lines(const QByteArray &out)
{
    QStringList result = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.sort();
    return result;
}

// count pairs "slovoN|rudlecN".
QStringList numberedPairs(int count)
{
    QStringList pairs;
    for (int i = 0; i < count; ++i)
        pairs << QStringLiteral("slovo%1|rudlec%1").arg(i);
    return pairs;
}

const QStringList kSupplied = { "dům|barák", "kočka|mňau", "pes|hafan", "strom|klacek", "voda|šlupka" };

} // namespace

#define TOOL_SUCCEEDS(...)                                                                                   \
    do {                                                                                                     \
        const ToolRun succeeded = tool(__VA_ARGS__);                                                         \
        EXPECT_EXIT(succeeded, 0);                                                                           \
    } while (false)

class TestDbMerge : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    // A folder that holds no version of the database is refused before anything is shown, with the
    // reason, and the dictionary stays as it was.
    void folderThatIsNoVersionIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an empty folder") << "empty"
                                         << "holds no csdat.vrn";
        QTest::newRow("a folder without csdat.vrn") << "other files"
                                                    << "holds no csdat.vrn";
        QTest::newRow("an empty csdat.vrn") << "0 bytes"
                                            << "is empty";
        QTest::newRow("a damaged csdat.vrn") << "garbage"
                                             << "is damaged";
        QTest::newRow("csdat.vrn is a folder") << "directory"
                                               << "cannot be read";
        QTest::newRow("the dictionary's own folder") << "itself"
                                                     << "is the folder of this dictionary";
        QTest::newRow("a link to the dictionary's own folder") << "link"
                                                               << "is the folder of this dictionary";
        QTest::newRow("the dictionary's own file linked into another folder")
            << "linked file"
            << "is the folder of this dictionary";
    }

    void folderThatIsNoVersionIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QVERIFY(putFile(path(QStringLiteral("mine.txt")), pairText(kSupplied)));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("mine.txt") });
        const QByteArray forward = fileBytes(path(QStringLiteral("csdat.vrn")));
        QString folder = QStringLiteral("new");
        QVERIFY(QDir().mkpath(path(folder)));
        if (kind == QLatin1String("other files")) {
            QVERIFY(putFile(path(QStringLiteral("new/readme.htm")), "<html></html>"));
            QVERIFY(putFile(path(QStringLiteral("new/data.ini")), "[Date]\r\nUpdate=1. 1. 2030\r\n"));
        } else if (kind == QLatin1String("0 bytes")) {
            QVERIFY(putFile(path(QStringLiteral("new/csdat.vrn")), QByteArray()));
        } else if (kind == QLatin1String("garbage")) {
            QVERIFY(putFile(path(QStringLiteral("new/csdat.vrn")), "no zlib stream here"));
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("new/csdat.vrn"))));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(
                ::mkfifo(QFile::encodeName(path(QStringLiteral("new/csdat.vrn"))).constData(), 0600) == 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("new/csdat.vrn"))));
        } else if (kind == QLatin1String("itself")) {
            folder = QStringLiteral(".");
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(m_folder->path(), path(QStringLiteral("alias"))));
            folder = QStringLiteral("alias");
        } else if (kind == QLatin1String("linked file")) {
            QVERIFY(::link(QFile::encodeName(path(QStringLiteral("csdat.vrn"))).constData(),
                        QFile::encodeName(path(QStringLiteral("new/csdat.vrn"))).constData())
                == 0);
        }
        for (const QStringList &extra : { QStringList(), QStringList { QStringLiteral("--dry-run") },
                 QStringList { QStringLiteral("--allow-deletions") } }) {
            const ToolRun merged = tool(QStringList { QStringLiteral("merge"), folder } + extra);
            EXPECT_EXIT(merged, 2);
            QVERIFY2(merged.errText().contains(reason), qPrintable(merged.errText()));
            QVERIFY2(merged.errText().contains(QStringLiteral("nothing was written")),
                qPrintable(merged.errText()));
            QCOMPARE(merged.outText(), QString());
        }
        QVERIFY(fileBytes(path(QStringLiteral("csdat.vrn"))) == forward);
        QCOMPARE(tool({ QStringLiteral("history"), QStringLiteral("--json") })
                     .outText()
                     .count(QStringLiteral("\"merge\"")),
            0);
    }

    // A merge that deletes most of the user's pairs is refused unless the user says it is meant; the
    // summary says so in English above the counts.
    void mergeDeletingMostPairsNeedsTheFlag()
    {
        const QStringList supplied = numberedPairs(200);
        QVERIFY(makeVersion(QStringLiteral("v1"), supplied));
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("v1") });
        // The supplier's next version lost most of it.
        QVERIFY(makeVersion(QStringLiteral("v2"), supplied.mid(0, 20)));
        const ToolRun refused = tool({ QStringLiteral("merge"), QStringLiteral("v2") });
        EXPECT_EXIT(refused, 2);
        QVERIFY2(refused.errText().contains(QStringLiteral("would delete 180 of the 200 pairs here"))
                || refused.errText().contains(QStringLiteral("deletes 180 of the 200 pairs here")),
            qPrintable(refused.errText()));
        QVERIFY2(
            refused.errText().contains(QStringLiteral("--allow-deletions")), qPrintable(refused.errText()));
        QCOMPARE(refused.outText(), QString());
        QCOMPARE(exportForward().size(), 200);

        const ToolRun dry
            = tool({ QStringLiteral("merge"), QStringLiteral("v2"), QStringLiteral("--dry-run") });
        EXPECT_EXIT(dry, 0);
        QVERIFY2(
            dry.outText().startsWith(QStringLiteral("Warning: the merge deletes 180 of the 200 pairs here")),
            qPrintable(dry.outText()));
        QVERIFY2(dry.outText().contains(QStringLiteral("Deleted in the new version, taken: 180\n")),
            qPrintable(dry.outText()));
        QVERIFY2(
            dry.outText().contains(QStringLiteral("Deleted as in the new version:\n  slovo20 - rudlec20\n")),
            qPrintable(dry.outText()));
        QCOMPARE(exportForward().size(), 200);

        const ToolRun allowed
            = tool({ QStringLiteral("merge"), QStringLiteral("v2"), QStringLiteral("--allow-deletions") });
        EXPECT_EXIT(allowed, 0);
        QCOMPARE(exportForward(), lines(pairText(supplied.mid(0, 20))));

        // A few deletions among many pairs need no flag.
        QVERIFY(makeVersion(QStringLiteral("v3"), supplied.mid(0, 19)));
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("v3") });
        QCOMPARE(exportForward().size(), 19);
    }

    // The base of a merge belongs to the version in the folder: undoing a merge brings the earlier base
    // back, so merging the same version again takes its pairs again.
    void mergeUndoMergeTakesTheNewPairAgain()
    {
        QVERIFY(putDictionaryText(path(QStringLiteral("csdat.vrn")), suppliedText(kSupplied)));
        QVERIFY(makeVersion(QStringLiteral("v1"), kSupplied + QStringList { QStringLiteral("slunce|hic") }));
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("v1") });
        QVERIFY(exportForward().contains(QStringLiteral("slunce|hic")));
        TOOL_SUCCEEDS({ QStringLiteral("undo") });
        QVERIFY(!exportForward().contains(QStringLiteral("slunce|hic")));
        const ToolRun again = tool({ QStringLiteral("merge"), QStringLiteral("v1") });
        EXPECT_EXIT(again, 0);
        QVERIFY2(again.outText().contains(QStringLiteral("Your deleted pairs, stay deleted: 0\n")),
            qPrintable(again.outText()));
        QVERIFY2(again.outText().contains(QStringLiteral("Added in the new version, taken: 1\n")),
            qPrintable(again.outText()));
        QCOMPARE(exportForward(), lines(pairText(kSupplied + QStringList { QStringLiteral("slunce|hic") })));

        // A restore to before the merge does the same.
        TOOL_SUCCEEDS({ QStringLiteral("undo") });
        TOOL_SUCCEEDS({ QStringLiteral("restore"), QStringLiteral("2") });
        const ToolRun third
            = tool({ QStringLiteral("merge"), QStringLiteral("v1"), QStringLiteral("--dry-run") });
        EXPECT_EXIT(third, 0);
        QVERIFY2(third.outText().contains(QStringLiteral("Added in the new version, taken: 1\n")),
            qPrintable(third.outText()));
    }

    // Merging the folder into itself once must not spoil the next merge of the supplier's version.
    void refusedSelfMergeLeavesTheNextMergeRight()
    {
        QVERIFY(makeVersion(QStringLiteral("v1"), kSupplied));
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("v1") });
        QVERIFY(putFile(path(QStringLiteral("own.txt")), pairText(kSupplied + QStringList { "auto|fáro" })));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("own.txt") });
        EXPECT_EXIT(tool({ QStringLiteral("merge"), QStringLiteral(".") }), 2);
        EXPECT_EXIT(tool({ QStringLiteral("merge"), m_folder->path() + QStringLiteral("/./") }), 2);
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("v1") });
        QVERIFY(exportForward().contains(QStringLiteral("auto|fáro")));
    }

    // Before any merge, the dictionary as the user got it (the files before the first recorded save)
    // is the base: the user's edit, deletion and addition stand and are counted, and every pair taken
    // from the new version is listed.
    void firstMergeKeepsTheUsersRecordedChanges()
    {
        // The database as it came from the supplier, copied in: no save of the program's.
        QVERIFY(putDictionaryText(path(QStringLiteral("csdat.vrn")), suppliedText(kSupplied)));
        QStringList mine = kSupplied;
        mine.replace(mine.indexOf(QStringLiteral("pes|hafan")), QStringLiteral("pes|čokl")); // an edit
        QVERIFY(putFile(path(QStringLiteral("edit.txt")), pairText(mine)));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("edit.txt") });
        mine.removeAll(QStringLiteral("strom|klacek")); // a deletion
        QVERIFY(putFile(path(QStringLiteral("delete.txt")), pairText(mine)));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("delete.txt") });
        mine << QStringLiteral("auto|fáro"); // an addition
        QVERIFY(putFile(path(QStringLiteral("add.txt")), pairText(mine)));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("add.txt") });

        // The supplier's new version: the old pairs and two new ones.
        QVERIFY(makeVersion(QStringLiteral("v1"), kSupplied + QStringList { "slunce|hic", "měsíc|lucerna" }));
        const ToolRun dry
            = tool({ QStringLiteral("merge"), QStringLiteral("v1"), QStringLiteral("--dry-run") });
        EXPECT_EXIT(dry, 0);
        const QString summary = dry.outText();
        for (const char *part : { "Your added pairs, kept: 1\n", "Your deleted pairs, stay deleted: 1\n",
                 "Your edited pairs, kept: 1\n", "Added in the new version, taken: 2\n", "Conflicts: 0\n",
                 "Pairs after the merge: 7\n",
                 "Taken from the new version:\n  slunce - hic\n  měsíc - lucerna\n" })
            QVERIFY2(summary.contains(QString::fromUtf8(part)), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("No version has been merged")), qPrintable(summary));
        const ToolRun merged = tool({ QStringLiteral("merge"), QStringLiteral("v1") });
        EXPECT_EXIT(merged, 0);
        QVERIFY(merged.outText().startsWith(summary.section(QStringLiteral("Dry run"), 0, 0)));
        QCOMPARE(exportForward(), lines(pairText(mine + QStringList { "slunce|hic", "měsíc|lucerna" })));
        // The history's counts of the merge are those the merge handed it.
        QVERIFY2(merged.outText().contains(QStringLiteral("2 added, 0 deleted, 0 edited; 7 pairs now")),
            qPrintable(merged.outText()));
    }

    // A version dated before the database is merged only with --allow-older.
    void olderVersionNeedsTheFlag()
    {
        const QString copy = toolCopy();
        QVERIFY(!copy.isEmpty());
        QVERIFY(makeVersion(QStringLiteral("new"), kSupplied));
        QVERIFY(putFile(path(QStringLiteral("new/data.ini")), "[Date]\r\nUpdate=15. 1. 2027\r\n"));
        QVERIFY(putFile(path(QStringLiteral("bin/data.ini")), "[Date]\r\nUpdate=3. 2. 2027\r\n"));
        const auto run = [&](const QStringList &arguments) {
            return runTool(m_folder->path(), arguments, QByteArray(), QStringLiteral("cs_CZ.UTF-8"), copy);
        };
        const ToolRun refused = run({ QStringLiteral("merge"), QStringLiteral("new") });
        EXPECT_EXIT(refused, 2);
        QVERIFY2(refused.errText().contains(QStringLiteral(
                     "the new version is dated 15. 1. 2027, before the database date 3. 2. 2027")),
            qPrintable(refused.errText()));
        QVERIFY2(refused.errText().contains(QStringLiteral("--allow-older")), qPrintable(refused.errText()));
        QVERIFY(!QFile::exists(path(QStringLiteral("csdat.vrn"))));
        QCOMPARE(
            fileBytes(path(QStringLiteral("bin/data.ini"))), QByteArray("[Date]\r\nUpdate=3. 2. 2027\r\n"));

        const ToolRun allowed
            = run({ QStringLiteral("merge"), QStringLiteral("new"), QStringLiteral("--allow-older") });
        EXPECT_EXIT(allowed, 0);
        QCOMPARE(exportForward(), lines(pairText(kSupplied)));
        QCOMPARE(
            fileBytes(path(QStringLiteral("bin/data.ini"))), QByteArray("[Date]\r\nUpdate=15. 1. 2027\r\n"));

        // A newer version needs nothing.
        QVERIFY(putFile(path(QStringLiteral("new/data.ini")), "[Date]\r\nUpdate=1. 3. 2027\r\n"));
        EXPECT_EXIT(run({ QStringLiteral("merge"), QStringLiteral("new") }), 0);
    }

    // A second process rewrites the new version's csdat.vrn in place (truncating it first, as cp and a
    // shell's > do) while merges read it: each merge reads the whole file or refuses, and none ever
    // takes an empty or cut version for the new one.
    void fileRewrittenBesideMergesIsReadWholeOrRefused()
    {
        const QStringList supplied = numberedPairs(3000);
        QVERIFY(makeVersion(QStringLiteral("v1"), supplied));
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("v1") });
        QVERIFY(makeVersion(QStringLiteral("v2"), supplied + QStringList { QStringLiteral("nové|slovo") }));
        QVERIFY(QFile::copy(path(QStringLiteral("v2/csdat.vrn")), path(QStringLiteral("whole.vrn"))));

        QProcess writer;
        writer.setWorkingDirectory(m_folder->path());
        writer.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("while :; do cat whole.vrn > v2/csdat.vrn; done") });
        QVERIFY(writer.waitForStarted());
        int whole = 0;
        int refusedRuns = 0;
        for (int run = 0; run < 30; ++run) {
            const ToolRun merged
                = tool({ QStringLiteral("merge"), QStringLiteral("v2"), QStringLiteral("--dry-run") });
            if (merged.exitCode == 0) {
                ++whole;
                QVERIFY2(merged.outText().contains(QStringLiteral("Added in the new version, taken: 1\n"))
                        && merged.outText().contains(
                            QStringLiteral("Deleted in the new version, taken: 0\n")),
                    qPrintable(merged.outText()));
            } else {
                ++refusedRuns;
                EXPECT_EXIT(merged, 2);
                QCOMPARE(merged.outText(), QString());
            }
        }
        writer.kill();
        writer.waitForFinished();
        QCOMPARE(whole + refusedRuns, 30);
        // Once the writer is gone, the merge goes through.
        QVERIFY(QFile::remove(path(QStringLiteral("v2/csdat.vrn"))));
        QVERIFY(QFile::copy(path(QStringLiteral("whole.vrn")), path(QStringLiteral("v2/csdat.vrn"))));
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("v2") });
        QCOMPARE(exportForward().size(), 3001);
    }

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    ToolRun tool(const QStringList &arguments) const { return runTool(m_folder->path(), arguments); }
    QStringList exportForward() const
    {
        return lines(tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") }).out);
    }
    // A folder holding a version of the supplier's: its csdat.vrn with pairs in their order, nothing else.
    bool makeVersion(const QString &name, const QStringList &pairs) const
    {
        QDir(path(name)).removeRecursively();
        if (!QDir().mkpath(path(name)) || !putFile(path(QStringLiteral("version.txt")), pairText(pairs)))
            return false;
        const ToolRun made = runTool(path(name),
            { QStringLiteral("import"), QStringLiteral("--keep-order"), QStringLiteral("../version.txt") });
        QDir(path(name + QStringLiteral("/.vuvedida-history"))).removeRecursively();
        QFile::remove(path(name + QStringLiteral("/ruddat.vrn")));
        return made.exitCode == 0;
    }
    // A copy of the tool in a folder of its own, so that the data.ini beside it belongs to the test.
    QString toolCopy() const { return toolCopyIn(path(QStringLiteral("bin"))); }

    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestDbMerge)
#include "test_db_merge.moc"
