// vuvedida-db export and import: the dictionary files as text, and text back into both files.

#include <memory>

#include <QDir>
#include <QMap>
#include <QTest>

#include "db_tool.h"
#include "storage/folder/dictionary_file.h"
#include "support/test_folder.h"

class TestDbTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void importWritesBothFilesAndExportGivesTheTextBack_data();
    void importWritesBothFilesAndExportGivesTheTextBack();
    void importSortsTheForwardFileAsASaveDoes_data();
    void importSortsTheForwardFileAsASaveDoes();
    void importSortsTheReverseFileInTheUsersLocale();
    void importReadsStandardInput();
    void importRefusesALineTheDictionaryCannotHold_data();
    void importRefusesALineTheDictionaryCannotHold();
    void importLeavesReadOnlyFilesAlone();
    void importRefusesLinesWithoutBar_data();
    void importRefusesLinesWithoutBar();
    void importTakesLinesWithoutBarWhenAsked_data();
    void importTakesLinesWithoutBarWhenAsked();
    void exportPrintsEachForm_data();
    void exportPrintsEachForm();
    void exportTsvRefusesATabInTheCzechWord();
    void exportReportsAMissingOrDamagedFile_data();
    void exportReportsAMissingOrDamagedFile();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QStringList folderEntries() const
    {
        return QDir(m_folder->path())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    void putExistingDictionary()
    {
        QVERIFY(putDictionaryText(path(kForwardDictionaryFile), cp1250("starý|pár\r\n")));
        QVERIFY(putDictionaryText(path(kReverseDictionaryFile), cp1250("pár|starý\r\n")));
    }

    std::unique_ptr<TestFolder> m_folder;
};

void TestDbTransfer::importWritesBothFilesAndExportGivesTheTextBack_data()
{
    QTest::addColumn<QString>("form"); // the option, or empty for the plain form
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("forward"); // the lines expected in csdat.vrn, in file order
    QTest::addColumn<QByteArray>("exported"); // what export prints in the same form

    const QByteArrayList czech { cp1250("kůň|kopyťák"), cp1250("Žába|kvákalka"), cp1250("kočka|čičina"),
        cp1250("kočka|mňaukna"), cp1250("nic|"), cp1250("|prázdno"), cp1250("a|b|c") };
    const QByteArray plain
        = "kůň|kopyťák\nŽába|kvákalka\nkočka|čičina\nkočka|mňaukna\nnic|\n|prázdno\na|b|c\n";
    QTest::newRow("plain") << QString() << plain << czech << plain;
    QTest::newRow("plain with CR LF, a BOM and no last line end")
        << QString() << QByteArray("\xEF\xBB\xBFkůň|kopyťák\r\nnic|\r\nPraha|Matička") //
        << QByteArrayList { cp1250("kůň|kopyťák"), cp1250("nic|"), cp1250("Praha|Matička") }
        << QByteArray("kůň|kopyťák\nnic|\nPraha|Matička\n");
    QTest::newRow("plain ends a line at a lone CR too")
        << QString() << QByteArray("a|b\rc|d\r\n\re|f") << QByteArrayList { "a|b", "c|d", "", "e|f" }
        << QByteArray("a|b\nc|d\n\ne|f\n");
    QTest::newRow("plain keeps empty lines")
        << QString() << QByteArray("a|b\n\nc|d\n") << QByteArrayList { "a|b", "", "c|d" }
        << QByteArray("a|b\n\nc|d\n");

    const QByteArray tsv
        = "kůň\tkopyťák\nŽába\tkvákalka\nkočka\tčičina\nkočka\tmňaukna\nnic\t\n\tprázdno\na\tb|c\n";
    QTest::newRow("tsv") << QStringLiteral("--tsv") << tsv << czech << tsv;
    QTest::newRow("tsv keeps a tab in the Rudlec word")
        << QStringLiteral("--tsv") << QByteArray("léto\tvedro\tpařák\n")
        << QByteArrayList { cp1250("léto|vedro\tpařák") } << QByteArray("léto\tvedro\tpařák\n");

    // More than a megabyte is read in two halves at once; the lines stay in their order.
    QByteArrayList numbered;
    QByteArray large;
    for (int i = 1; i <= 100000; ++i) {
        numbered.append(cp1250(QStringLiteral("slovo%1|hatě%1").arg(i)));
        large += QStringLiteral("slovo%1|hatě%1").arg(i).toUtf8() + (i % 3 ? "\n" : "\r\n");
    }
    QByteArray largeExported = large;
    largeExported.replace("\r\n", "\n");
    QTest::newRow("100 000 lines") << QString() << large << numbered << largeExported;

    QByteArray raw;
    for (const QByteArray &line : czech)
        raw += line + "\r\n";
    QTest::newRow("raw") << QStringLiteral("--raw") << raw << czech << raw;
    QTest::newRow("raw keeps every byte but line ends")
        << QStringLiteral("--raw") << QByteArray("\x81\x98|\x7F\x01\r\n")
        << QByteArrayList { "\x81\x98|\x7F\x01" } << QByteArray("\x81\x98|\x7F\x01\r\n");
}

void TestDbTransfer::importWritesBothFilesAndExportGivesTheTextBack()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, forward);
    QFETCH(QByteArray, exported);
    QVERIFY(putFile(path("pairs.txt"), input));
    putExistingDictionary();

    // The text's own order, so that export gives it back as it was.
    QStringList importArguments { QStringLiteral("import"), QStringLiteral("--keep-order") };
    QStringList exportArguments { QStringLiteral("export") };
    if (!form.isEmpty()) {
        importArguments << form;
        exportArguments << form;
    }
    const ToolRun imported = runTool(m_folder->path(), importArguments << QStringLiteral("pairs.txt"));
    EXPECT_EXIT(imported, 0);
    QVERIFY(imported.err.isEmpty());
    QVERIFY2(imported.outText().contains(QStringLiteral("%1 pair").arg(forward.size())), imported.out);

    // Exactly what a commit of these lines writes: the lines in their order, and their reverse sorted.
    QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), forward);
    QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(),
        DeriveReverseLines(DictionaryLines::fromList(forward)).toList());
    QCOMPARE(folderEntries(), (QStringList { kForwardDictionaryFile, "pairs.txt", kReverseDictionaryFile }));

    const ToolRun printed = runTool(m_folder->path(), exportArguments << kForwardDictionaryFile);
    EXPECT_EXIT(printed, 0);
    QCOMPARE(printed.out, exported);
}

void TestDbTransfer::importSortsTheForwardFileAsASaveDoes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("forward");

    QTest::newRow("sorted as a save sorts: Czech, letter case aside")
        << QStringList()
        << QByteArrayList { "auto|fichtl", "cibule|cibet", cp1250("čáp|klapák"), "hrad|chalupa",
               cp1250("Chata|hnízdo"), "zebra|pruhatka" };
    QTest::newRow("--keep-order keeps the text's order")
        << QStringList { QStringLiteral("--keep-order") }
        << QByteArrayList { "zebra|pruhatka", cp1250("Chata|hnízdo"), "auto|fichtl", "hrad|chalupa",
               cp1250("čáp|klapák"), "cibule|cibet" };
}

void TestDbTransfer::importSortsTheForwardFileAsASaveDoes()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, forward);
    QVERIFY(putFile(path("pairs.txt"),
        "zebra|pruhatka\nChata|hnízdo\nauto|fichtl\nhrad|chalupa\nčáp|klapák\ncibule|cibet\n"));

    const ToolRun imported
        = runTool(m_folder->path(), QStringList { "import" } + options + QStringList { "pairs.txt" });
    EXPECT_EXIT(imported, 0);
    QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), forward);
}

void TestDbTransfer::importSortsTheReverseFileInTheUsersLocale()
{
    // Czech puts "č" after "c" and "ch" after "h"; the ICU root order would not.
    QVERIFY(putFile(
        path("pairs.txt"), "sladkost|sladkáč\nhrad|hradisko\nchata|chajda\nČesko|Čudlec\ncukr|cuk\n"));
    const ToolRun run = runTool(m_folder->path(), { "import", "pairs.txt" });
    EXPECT_EXIT(run, 0);
    QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(),
        (QByteArrayList { cp1250("cuk|cukr"), cp1250("Čudlec|Česko"), cp1250("hradisko|hrad"),
            cp1250("chajda|chata"), cp1250("sladkáč|sladkost") }));

    // --locale wins over the locale of the environment.
    const ToolRun english = runTool(
        m_folder->path(), { "--locale", "cs_CZ", "import", "pairs.txt" }, {}, QStringLiteral("en_US.UTF-8"));
    EXPECT_EXIT(english, 0);
    QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).at(3), cp1250("chajda|chata"));
}

void TestDbTransfer::importReadsStandardInput()
{
    const ToolRun run = runTool(m_folder->path(), { "import", "-" }, "déšť|čvachtanice\nslunce|pálidlo\n");
    EXPECT_EXIT(run, 0);
    QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(),
        (QByteArrayList { cp1250("déšť|čvachtanice"), cp1250("slunce|pálidlo") }));
    QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).count(), 2);
}

void TestDbTransfer::importRefusesALineTheDictionaryCannotHold_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected"); // in the error message, after the tool's name

    const QByteArray good = "kos|zobák\n";
    QTest::newRow("Cyrillic") << QString() << good + "kost|hnátek\nkočka|кошка\n"
                              << QStringLiteral("pairs.txt, line 3: the character \"к\" (U+043A)");
    QTest::newRow("outside the BMP") << QString() << good + "smajlík|\xF0\x9F\x98\x80\n"
                                     << QStringLiteral("pairs.txt, line 2: the character \"😀\" (U+1F600)");
    QTest::newRow("invalid UTF-8") << QString() << good + good + "kost|hn\xE1tek\n"
                                   << QStringLiteral("pairs.txt, line 3: the line is not valid UTF-8");
    QTest::newRow("UTF-8 cut short") << QString() << good + "kost|hn\xC3"
                                     << QStringLiteral("pairs.txt, line 2: the line is not valid UTF-8");
    QTest::newRow("NUL") << QString() << good + QByteArray("a|\0b\n", 5)
                         << QStringLiteral("pairs.txt, line 2: a NUL character");
    QTest::newRow("raw NUL inside a line")
        << QStringLiteral("--raw") << QByteArray("kos|zobak\r\na|\0b\r\nc|d\r\n", 22)
        << QStringLiteral("pairs.txt, line 2: a NUL character");
    QTest::newRow("raw NUL starting a line")
        << QStringLiteral("--raw") << QByteArray("kos|zobak\r\nx|y\n\0c|d\r\n", 21)
        << QStringLiteral("pairs.txt, line 3: a NUL character");
    // A text read in two halves at once reports the first faulty line of the whole text.
    const auto largeText = [](const QMap<int, QByteArray> &faulty) {
        QByteArray text;
        for (int i = 1; i <= 150000; ++i)
            text += faulty.value(i, "kos|zobak") + '\n';
        return text;
    };
    for (const int line : { 75000, 75001, 75002, 149999 }) {
        QTest::addRow("a large text faulty at line %d", line)
            << QString() << largeText({ { line, "kost|hn\xE1tek" } })
            << QStringLiteral("pairs.txt, line %1: the line is not valid UTF-8").arg(line);
    }
    QTest::newRow("a large text faulty in both halves")
        << QString() << largeText({ { 10, "kočka|кошка" }, { 140000, "kost|hn\xE1tek" } })
        << QStringLiteral("pairs.txt, line 10: the character \"к\"");
    QTest::newRow("tsv without tab") << QStringLiteral("--tsv") << QByteArray("kos\tzobák\nkost|hnátek\n")
                                     << QStringLiteral("pairs.txt, line 2: there is no tab");
    QTest::newRow("tsv with a bar in the Czech word")
        << QStringLiteral("--tsv") << QByteArray("kos\tzobák\nko|st\thnátek\n")
        << QStringLiteral("pairs.txt, line 2: the Czech word holds \"|\"");
}

void TestDbTransfer::importRefusesALineTheDictionaryCannotHold()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    putExistingDictionary();
    const QByteArray forwardBefore = fileBytes(path(kForwardDictionaryFile));
    const QByteArray reverseBefore = fileBytes(path(kReverseDictionaryFile));
    QVERIFY(putFile(path("pairs.txt"), input));

    QStringList arguments { QStringLiteral("import") };
    if (!form.isEmpty())
        arguments << form;
    const ToolRun run = runTool(m_folder->path(), arguments << QStringLiteral("pairs.txt"));

    EXPECT_EXIT(run, 2);
    QVERIFY2(run.errText().startsWith(QStringLiteral("vuvedida-db: ") + expected), run.err);
    QVERIFY2(run.errText().contains(QStringLiteral("nothing was written")), run.err);
    QCOMPARE(run.errText().count(QLatin1Char('\n')), 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(fileBytes(path(kForwardDictionaryFile)), forwardBefore);
    QCOMPARE(fileBytes(path(kReverseDictionaryFile)), reverseBefore);
    QCOMPARE(folderEntries(), (QStringList { kForwardDictionaryFile, "pairs.txt", kReverseDictionaryFile }));
}

void TestDbTransfer::importLeavesReadOnlyFilesAlone()
{
    putExistingDictionary();
    const QByteArray forwardBefore = fileBytes(path(kForwardDictionaryFile));
    const QByteArray reverseBefore = fileBytes(path(kReverseDictionaryFile));
    QVERIFY(QFile::setPermissions(
        path(kReverseDictionaryFile), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const ToolRun run = runTool(m_folder->path(), { "import", "-" }, "nový|pár\n");

    EXPECT_EXIT(run, 2);
    QVERIFY2(run.errText().startsWith(QStringLiteral("vuvedida-db: cannot write csdat.vrn and ruddat.vrn: ")),
        run.err);
    QVERIFY2(run.errText().contains(QStringLiteral("read-only")), run.err);
    QCOMPARE(fileBytes(path(kForwardDictionaryFile)), forwardBefore);
    QCOMPARE(fileBytes(path(kReverseDictionaryFile)), reverseBefore);
}

namespace {

// A text of count lines "kos|zobak", with the lines numbered in replaced by others.
QByteArray pairText(int count, const QMap<int, QByteArray> &replaced)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, "kos|zobak") + '\n';
    return text;
}

// Texts with lines that have no "|", each a pair without a Czech word, and where they are.
void linesWithoutBarTable()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("count"); // as the message says it
    QTest::addColumn<QString>("where");

    QTest::newRow("one") << QByteArray("kos|zobák\nsólo\n\nkost|hnátek\n") << QStringLiteral("1 line")
                         << QStringLiteral("line 2");
    QTest::newRow("two, an empty line between")
        << QByteArray("kos|zobák\nsólo\n\nduo\r\n") << QStringLiteral("2 lines")
        << QStringLiteral("lines 2 and 4");
    QTest::newRow("a blank word") << QByteArray("kos|zobák\n \n") << QStringLiteral("1 line")
                                  << QStringLiteral("line 2");
    // More than a megabyte is read in two halves at once; the numbers stay in the order of the text.
    QTest::newRow("many in a large text")
        << pairText(150000,
               { { 3, "a" }, { 74999, "b" }, { 75001, "c" }, { 90000, "d" }, { 100000, "e" }, { 120000, "f" },
                   { 150000, "g" } })
        << QStringLiteral("7 lines") << QStringLiteral("lines 3, 74999, 75001, 90000, 100000 and 2 more");
}

} // namespace

void TestDbTransfer::importRefusesLinesWithoutBar_data()
{
    linesWithoutBarTable();
}

// No lookup ever finds a pair without a Czech word: a line without "|" is as a rule a separator left
// out, so the import stops before it writes anything, and says which lines.
void TestDbTransfer::importRefusesLinesWithoutBar()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, count);
    QFETCH(QString, where);
    putExistingDictionary();
    const QByteArray forwardBefore = fileBytes(path(kForwardDictionaryFile));
    const QByteArray reverseBefore = fileBytes(path(kReverseDictionaryFile));
    QVERIFY(putFile(path("pairs.txt"), input));

    const ToolRun run = runTool(m_folder->path(), { "import", "pairs.txt" });

    EXPECT_EXIT(run, 2);
    QVERIFY2(run.errText().startsWith(QStringLiteral("vuvedida-db: pairs.txt: %1 %2 no \"|\" (%3)")
                                          .arg(count,
                                              count.startsWith(QLatin1String("1 ")) ? QStringLiteral("has")
                                                                                    : QStringLiteral("have"),
                                              where)),
        run.err);
    QVERIFY2(run.errText().contains(QStringLiteral("--allow-empty-czech")), run.err);
    QVERIFY2(run.errText().contains(QStringLiteral("nothing was written")), run.err);
    QCOMPARE(run.errText().count(QLatin1Char('\n')), 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(fileBytes(path(kForwardDictionaryFile)), forwardBefore);
    QCOMPARE(fileBytes(path(kReverseDictionaryFile)), reverseBefore);
}

void TestDbTransfer::importTakesLinesWithoutBarWhenAsked_data()
{
    linesWithoutBarTable();
}

// Asked for, they are taken as they are (the stored format allows them), and the tool says where.
void TestDbTransfer::importTakesLinesWithoutBarWhenAsked()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, count);
    QFETCH(QString, where);
    putExistingDictionary();
    QVERIFY(putFile(path("pairs.txt"), input));

    const ToolRun run
        = runTool(m_folder->path(), { "import", "--allow-empty-czech", "--keep-order", "pairs.txt" });

    EXPECT_EXIT(run, 0);
    QCOMPARE(run.errText(),
        QStringLiteral("vuvedida-db: pairs.txt: took %1 without \"|\" (%2) as %3 with an empty Czech word\n")
            .arg(count, where,
                count.startsWith(QLatin1String("1 ")) ? QStringLiteral("a pair") : QStringLiteral("pairs")));
    const ToolRun printed = runTool(m_folder->path(), { "export", kForwardDictionaryFile });
    EXPECT_EXIT(printed, 0);
    QByteArray expected = input;
    expected.replace("\r\n", "\n");
    QCOMPARE(printed.out, expected);
}

void TestDbTransfer::exportPrintsEachForm_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain") << QStringList() << QByteArray("Čáp|klapoun\nnic|\n\nsólo\na|b|c\n");
    QTest::newRow("tsv") << QStringList { "--tsv" }
                         << QByteArray("Čáp\tklapoun\nnic\t\n\t\n\tsólo\na\tb|c\n");
    // As stored: the LF-only line end, the missing last line end and the bytes after NUL stay.
    QTest::newRow("raw") << QStringList { "--raw" }
                         << cp1250("Čáp|klapoun\r\nnic|\n\r\nsólo\r\na|b|c") + QByteArray("\0junk", 5);
}

void TestDbTransfer::exportPrintsEachForm()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    QVERIFY(putDictionaryText(
        path("words.vrn"), cp1250("Čáp|klapoun\r\nnic|\n\r\nsólo\r\na|b|c") + QByteArray("\0junk", 5)));

    const ToolRun run
        = runTool(m_folder->path(), QStringList { "export" } + options + QStringList { "words.vrn" });

    EXPECT_EXIT(run, 0);
    QCOMPARE(run.out, expected);
    QVERIFY(run.err.isEmpty());
}

void TestDbTransfer::exportTsvRefusesATabInTheCzechWord()
{
    QVERIFY(putDictionaryText(path(kForwardDictionaryFile), "a|b\r\nta\tb|c\r\n"));
    const ToolRun run = runTool(m_folder->path(), { "export", "--tsv", kForwardDictionaryFile });
    EXPECT_EXIT(run, 2);
    QVERIFY2(run.errText().startsWith(
                 QStringLiteral("vuvedida-db: csdat.vrn, line 2: the Czech word holds a tab")),
        run.err);
    QVERIFY(run.out.isEmpty());
}

void TestDbTransfer::exportReportsAMissingOrDamagedFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("reason");

    // The reason for a missing file is the system's own wording, in the user's language.
    QTest::newRow("missing") << QByteArray() << QString();
    QTest::newRow("plain text") << QByteArray("kos|zobák\r\n") << QStringLiteral("zlib");
    QByteArray cut = compressText("kos|zobak\r\nkost|hnatek\r\n");
    cut.chop(3);
    QTest::newRow("cut short") << cut << QStringLiteral("zlib");
    QByteArray damaged = compressText("kos|zobak\r\nkost|hnatek\r\n");
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x55);
    QTest::newRow("wrong checksum") << damaged << QStringLiteral("zlib");
}

void TestDbTransfer::exportReportsAMissingOrDamagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    if (!content.isNull())
        QVERIFY(putFile(path(kForwardDictionaryFile), content));

    const ToolRun run = runTool(m_folder->path(), { "export", kForwardDictionaryFile });

    EXPECT_EXIT(run, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.errText().startsWith(QStringLiteral("vuvedida-db: cannot read csdat.vrn: ")), run.err);
    QVERIFY2(run.errText().contains(reason), run.err);
    QCOMPARE(run.errText().count(QLatin1Char('\n')), 1);
}

QTEST_GUILESS_MAIN(TestDbTransfer)
#include "test_db_transfer.moc"
