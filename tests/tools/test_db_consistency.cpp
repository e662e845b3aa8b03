// vuvedida-db check, repair and stats: whether the two files agree, putting them right, and the numbers.

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "db_tool.h"
#include "storage/folder/dictionary_file.h"
#include "support/test_folder.h"

namespace {

// A forward dictionary with an exact duplicate, a Czech word twice, an empty half and a capital.
QByteArrayList forwardLines()
{
    return { cp1250("kos|zobák"), cp1250("kos|zobák"), cp1250("kost|hnátek"), cp1250("kočka|čičina"),
        cp1250("kočka|mňaukna"), cp1250("chata|chajda"), cp1250("hrad|hradisko"), cp1250("nic|"),
        cp1250("Praha|Matička") };
}

// Its reverse lines in the Czech order, written out by hand: "č" after "c", "ch" after "h".
QByteArrayList reverseLines()
{
    return { cp1250("|nic"), cp1250("čičina|kočka"), cp1250("hnátek|kost"), cp1250("hradisko|hrad"),
        cp1250("chajda|chata"), cp1250("Matička|Praha"), cp1250("mňaukna|kočka"), cp1250("zobák|kos"),
        cp1250("zobák|kos") };
}

} // namespace

class TestDbConsistency : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void checkPassesWhenTheFilesAgree_data();
    void checkPassesWhenTheFilesAgree();
    void checkAcceptsEqualLinesInEitherOrder();
    void checkAgreesWithImportInTheSameLocale_data();
    void checkAgreesWithImportInTheSameLocale();
    void theOrderIsCzechWhateverTheEnvironment_data();
    void theOrderIsCzechWhateverTheEnvironment();
    void checkReportsADifference_data();
    void checkReportsADifference();
    void aMissingFileIsAFailureNotADifference_data();
    void aMissingFileIsAFailureNotADifference();
    void repairRewritesOnlyTheReverseFile();
    void repairLeavesAReadOnlyReverseFileAlone();
    void statsReportsBothFilesAndTheDatabaseDate_data();
    void statsReportsBothFilesAndTheDatabaseDate();
    void statsGoesOnPastAnUnreadableFile();
    void statsOfASystemInstallReadsTheUsersSettings();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    void putDictionary(const QByteArrayList &forward, const QByteArrayList &reverse)
    {
        WriteDictionaryFile(path(kForwardDictionaryFile), DictionaryLines::fromList(forward));
        WriteDictionaryFile(path(kReverseDictionaryFile), DictionaryLines::fromList(reverse));
    }
    // A copy of the tool in a folder of its own, so that the data.ini beside it belongs to the test.
    QString toolCopy() const { return toolCopyIn(path(QStringLiteral("bin"))); }

    std::unique_ptr<TestFolder> m_folder;
};

void TestDbConsistency::checkPassesWhenTheFilesAgree_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("environmentLocale");

    QTest::newRow("Czech user") << QStringList() << QStringLiteral("cs_CZ.UTF-8");
    QTest::newRow("--locale cs_CZ elsewhere")
        << QStringList { "--locale", "cs_CZ" } << QStringLiteral("C.UTF-8");
}

void TestDbConsistency::checkPassesWhenTheFilesAgree()
{
    QFETCH(QStringList, options);
    QFETCH(QString, environmentLocale);
    putDictionary(forwardLines(), reverseLines());

    const ToolRun run = runTool(m_folder->path(), options << QStringLiteral("check"), {}, environmentLocale);

    EXPECT_EXIT(run, 0);
    QVERIFY2(run.outText().contains(QStringLiteral("9 pairs")), run.out);
    QVERIFY(run.err.isEmpty());
}

void TestDbConsistency::checkAcceptsEqualLinesInEitherOrder()
{
    // The two reverse lines differ in letter case only, so either order is sorted.
    putDictionary({ "ABC|x", "abc|x" }, { "x|abc", "x|ABC" });
    EXPECT_EXIT(runTool(m_folder->path(), { "check" }), 0);
    putDictionary({ "ABC|x", "abc|x" }, { "x|ABC", "x|abc" });
    EXPECT_EXIT(runTool(m_folder->path(), { "check" }), 0);
}

void TestDbConsistency::checkAgreesWithImportInTheSameLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Czech") << QStringLiteral("cs_CZ.UTF-8");
    QTest::newRow("English") << QStringLiteral("en_US.UTF-8");
    QTest::newRow("C") << QStringLiteral("C.UTF-8");
}

void TestDbConsistency::checkAgreesWithImportInTheSameLocale()
{
    QFETCH(QString, locale);
    const QByteArray pairs
        = "kos|zobák\nPraha|Matička\nchata|chajda\nABC|x\nabc|x\nŽába|kvákalka\nčaj|čajda\n";
    EXPECT_EXIT(runTool(m_folder->path(), { "import", "-" }, pairs, locale), 0);
    EXPECT_EXIT(runTool(m_folder->path(), { "check" }, {}, locale), 0);
}

void TestDbConsistency::theOrderIsCzechWhateverTheEnvironment_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("C") << QStringLiteral("C.UTF-8") << QStringList() << 0;
    QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << QStringList() << 0;
    QTest::newRow("German") << QStringLiteral("de_DE.UTF-8") << QStringList() << 0;
    // Another order is there for whoever asks for it; in English "ch" comes before "h".
    QTest::newRow("--locale en_US") << QStringLiteral("cs_CZ.UTF-8") << QStringList { "--locale", "en_US" }
                                    << 1;
}

void TestDbConsistency::theOrderIsCzechWhateverTheEnvironment()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    // Saved by a Czech user: "hora" comes before "chajda", which comes before "ira".
    const QByteArray pairs = "chata|chajda\nkopec|hora\nx|ira\nčaj|čajda\nžena|cíca\n";
    EXPECT_EXIT(runTool(m_folder->path(), { "import", "-" }, pairs, QStringLiteral("cs_CZ.UTF-8")), 0);

    const ToolRun run = runTool(m_folder->path(), options << QStringLiteral("check"), {}, locale);

    EXPECT_EXIT(run, exitCode);
    // A repair under any environment leaves the Czech file as it was.
    if (exitCode == 0) {
        const QByteArray before = fileBytes(path(kReverseDictionaryFile));
        EXPECT_EXIT(runTool(m_folder->path(), { "repair" }, {}, locale), 0);
        QCOMPARE(fileBytes(path(kReverseDictionaryFile)), before);
    }
}

void TestDbConsistency::checkReportsADifference_data()
{
    QTest::addColumn<QByteArrayList>("reverse");
    QTest::addColumn<QStringList>("report"); // parts of the report on standard error

    const QByteArrayList good = reverseLines();

    QByteArrayList missing = good;
    missing.removeAt(2);
    QTest::newRow("a line missing") << missing
                                    << QStringList { "csdat.vrn has 9 pairs, ruddat.vrn has 8 pairs",
                                           "1 line derived from csdat.vrn missing in ruddat.vrn",
                                           "\"hnátek|kost\"" };

    QByteArrayList duplicateLost = good;
    duplicateLost.removeLast();
    QTest::newRow("one of two equal lines missing")
        << duplicateLost
        << QStringList { "1 line derived from csdat.vrn missing in ruddat.vrn", "\"zobák|kos\"" };

    QByteArrayList extra = good;
    extra.append(cp1250("žabák|navíc"));
    QTest::newRow("a line too many") << extra
                                     << QStringList { "1 line in ruddat.vrn not derived from csdat.vrn",
                                            "line 10: \"žabák|navíc\"" };

    QByteArrayList changed = good;
    changed[6] = cp1250("mňaukna|kočička");
    QTest::newRow("a line changed") << changed
                                    << QStringList { "missing in ruddat.vrn", "\"mňaukna|kočka\"",
                                           "not derived from csdat.vrn", "line 7: \"mňaukna|kočička\"" };

    QByteArrayList unsorted = good;
    unsorted.swapItemsAt(3, 4);
    QTest::newRow("not sorted") << unsorted
                                << QStringList {
                                       "ruddat.vrn is not sorted: line 5 \"hradisko|hrad\" comes after "
                                       "line 4 \"chajda|chata\""
                                   };

    QTest::newRow("not reversed") << forwardLines()
                                  << QStringList { "9 lines derived from csdat.vrn missing in ruddat.vrn",
                                         "9 lines in ruddat.vrn not derived from csdat.vrn" };
    QTest::newRow("empty") << QByteArrayList()
                           << QStringList { "ruddat.vrn has 0 pairs",
                                  "9 lines derived from csdat.vrn missing" };
}

void TestDbConsistency::checkReportsADifference()
{
    QFETCH(QByteArrayList, reverse);
    QFETCH(QStringList, report);
    putDictionary(forwardLines(), reverse);

    const ToolRun run = runTool(m_folder->path(), { "check" });

    EXPECT_EXIT(run, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(
        run.errText().startsWith(QStringLiteral("vuvedida-db: ruddat.vrn does not agree with csdat.vrn\n")),
        run.err);
    for (const QString &part : report)
        QVERIFY2(run.errText().contains(part),
            qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(part, run.errText())));
}

void TestDbConsistency::aMissingFileIsAFailureNotADifference_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("absent");

    QTest::newRow("check without csdat.vrn") << QStringLiteral("check") << kForwardDictionaryFile;
    QTest::newRow("check without ruddat.vrn") << QStringLiteral("check") << kReverseDictionaryFile;
    QTest::newRow("repair without csdat.vrn") << QStringLiteral("repair") << kForwardDictionaryFile;
}

void TestDbConsistency::aMissingFileIsAFailureNotADifference()
{
    QFETCH(QString, command);
    QFETCH(QString, absent);
    putDictionary(forwardLines(), reverseLines());
    QVERIFY(QFile::remove(path(absent)));
    const QStringList before = QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden);

    const ToolRun run = runTool(m_folder->path(), { command });

    EXPECT_EXIT(run, 2);
    // The reason is the system's own wording, which follows the user's language.
    QVERIFY2(run.errText().startsWith(QStringLiteral("vuvedida-db: cannot read %1: ").arg(absent)), run.err);
    QCOMPARE(run.errText().count(QLatin1Char('\n')), 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestDbConsistency::repairRewritesOnlyTheReverseFile()
{
    // LF-only line ends: a file the program reads but would not write so, which repair must not touch.
    QVERIFY(putDictionaryText(path(kForwardDictionaryFile),
        cp1250("kos|zobák\nkos|zobák\nkost|hnátek\nkočka|čičina\nkočka|mňaukna\nchata|chajda\n"
               "hrad|hradisko\nnic|\nPraha|Matička\n")));
    WriteDictionaryFile(path(kReverseDictionaryFile), { cp1250("zobák|kos") });
    const QByteArray forwardBefore = fileBytes(path(kForwardDictionaryFile));

    const ToolRun run = runTool(m_folder->path(), { "repair" });

    EXPECT_EXIT(run, 0);
    QVERIFY2(run.outText().contains(QStringLiteral("9 pairs")), run.out);
    QCOMPARE(ReadDictionaryFile(path(kReverseDictionaryFile)).toList(), reverseLines());
    QCOMPARE(fileBytes(path(kForwardDictionaryFile)), forwardBefore);
    EXPECT_EXIT(runTool(m_folder->path(), { "check" }), 0);
}

void TestDbConsistency::repairLeavesAReadOnlyReverseFileAlone()
{
    putDictionary(forwardLines(), { "stale|line" });
    QVERIFY(QFile::setPermissions(
        path(kReverseDictionaryFile), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray reverseBefore = fileBytes(path(kReverseDictionaryFile));

    const ToolRun run = runTool(m_folder->path(), { "repair" });

    EXPECT_EXIT(run, 2);
    QVERIFY2(run.errText().startsWith(QStringLiteral("vuvedida-db: cannot write ruddat.vrn: ")), run.err);
    QCOMPARE(fileBytes(path(kReverseDictionaryFile)), reverseBefore);
}

void TestDbConsistency::statsReportsBothFilesAndTheDatabaseDate_data()
{
    QTest::addColumn<QByteArray>("settings"); // data.ini beside the tool; null: none
    QTest::addColumn<QString>("dateLine"); // %1 stands for the path of data.ini

    QTest::newRow("no data.ini") << QByteArray()
                                 << QStringLiteral("Database date: not set (no [Date] Update in %1)");
    QTest::newRow("dated") << QByteArray("[Pozice]\r\nHLTop=10\r\n[Date]\r\nUpdate=15. prosince 2026\r\n")
                           << QStringLiteral("Database date: \"15. prosince 2026\" (from %1)");
    QTest::newRow("empty date") << QByteArray("[Date]\r\nUpdate=\r\n")
                                << QStringLiteral("Database date: \"\" (from %1)");
}

void TestDbConsistency::statsReportsBothFilesAndTheDatabaseDate()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, dateLine);
    const QString tool = toolCopy();
    QVERIFY(!tool.isEmpty());
    const QString settingsPath = path(QStringLiteral("bin/data.ini"));
    if (!settings.isNull())
        QVERIFY(putFile(settingsPath, settings));
    putDictionary(forwardLines(), { cp1250("zobák|kos") });

    const ToolRun run = runTool(m_folder->path(), { "stats" }, {}, QStringLiteral("cs_CZ.UTF-8"), tool);

    EXPECT_EXIT(run, 0);
    QVERIFY(run.err.isEmpty());
    const QString expected = QStringLiteral("csdat.vrn: 9 pairs, %1 bytes compressed, %2 bytes of text\n"
                                            "ruddat.vrn: 1 pair, %3 bytes compressed, 11 bytes of text\n")
                                 .arg(QFileInfo(path(kForwardDictionaryFile)).size())
                                 .arg(decompressText(fileBytes(path(kForwardDictionaryFile))).size())
                                 .arg(QFileInfo(path(kReverseDictionaryFile)).size())
        + dateLine.arg(settingsPath) + QLatin1Char('\n');
    QCOMPARE(run.outText(), expected);
}

void TestDbConsistency::statsGoesOnPastAnUnreadableFile()
{
    const QString tool = toolCopy();
    QVERIFY(!tool.isEmpty());
    WriteDictionaryFile(path(kForwardDictionaryFile), DictionaryLines::fromList(forwardLines()));
    QVERIFY(putFile(path(kReverseDictionaryFile), "not compressed|at all\r\n"));

    const ToolRun run = runTool(m_folder->path(), { "stats" }, {}, QStringLiteral("cs_CZ.UTF-8"), tool);

    EXPECT_EXIT(run, 2);
    QVERIFY2(run.outText().startsWith(QStringLiteral("csdat.vrn: 9 pairs, ")), run.out);
    QVERIFY2(run.outText().contains(QStringLiteral("Database date: not set")), run.out);
    QVERIFY2(run.errText().startsWith(QStringLiteral("vuvedida-db: cannot read ruddat.vrn: ")), run.err);
}

void TestDbConsistency::statsOfASystemInstallReadsTheUsersSettings()
{
    // The tool in a folder nobody may write, as a system install puts it: data.ini is the user's
    // own under $XDG_CONFIG_HOME, and the stray one beside the tool is not read.
    const QString tool = toolCopy();
    QVERIFY(!tool.isEmpty());
    QVERIFY(putFile(path(QStringLiteral("bin/data.ini")), "[Date]\r\nUpdate=beside the tool\r\n"));
    const QString userSettings = path(QStringLiteral("config/vuvedida/data.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(userSettings).absolutePath()));
    QVERIFY(putFile(userSettings, "[Date]\r\nUpdate=1. ledna 2027\r\n"));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("bin")),
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    putDictionary(forwardLines(), { cp1250("zobák|kos") });
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));

    const ToolRun run = runTool(m_folder->path(), { "stats" }, {}, QStringLiteral("cs_CZ.UTF-8"), tool);

    if (previous.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
    QFile::setPermissions(
        path(QStringLiteral("bin")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EXIT(run, 0);
    QVERIFY2(run.outText().endsWith(
                 QStringLiteral("Database date: \"1. ledna 2027\" (from %1)\n").arg(userSettings)),
        run.out);
}

QTEST_GUILESS_MAIN(TestDbConsistency)
#include "test_db_consistency.moc"
