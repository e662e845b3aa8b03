// vuvedida-db lookup and search against answers worked out here, word by word, with Qt's own
// Unicode rules rather than the program's windows-1250 tables.

#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"

namespace {

// The forward dictionary, and the reverse one sorted as a commit leaves it.
const QStringList kForward { "kočka|mňaučka", "Kočár|hrkadlo", "kos|ptáček", "kost|hnát", "žlutý|zluťák",
    "Žluťoučký kůň|koníček", "zlato|prachy", "řeka|voda", "kos|černoch", "bezčárový", "čaj|čajík" };
const QStringList kReverse { "bezčárový|", "čajík|čaj", "černoch|kos", "hnát|kost", "hrkadlo|Kočár",
    "koníček|Žluťoučký kůň", "mňaučka|kočka", "prachy|zlato", "ptáček|kos", "voda|řeka", "zluťák|žlutý" };

QString withoutMarks(const QString &word)
{
    QString plain;
    for (const QChar c : word.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    return plain;
}

QPair<QString, QString> split(const QString &line)
{
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    return bar < 0 ? qMakePair(QString(), line) : qMakePair(line.left(bar), line.mid(bar + 1));
}

QString expectedOutput(const QString &command, const QString &text, const QStringList &flags)
{
    const bool accents = flags.contains("--ignore-accents");
    const bool caseSensitive = flags.contains("--case-sensitive");
    const bool reverse = flags.contains("--reverse");
    const auto plain = [&](const QString &word) {
        const QString folded = accents ? withoutMarks(word) : word;
        return caseSensitive ? folded : folded.toLower();
    };
    QString output;
    if (command == "lookup") {
        for (const QString &line : reverse ? kReverse : kForward) {
            const auto [left, right] = split(line);
            if (!plain(left).startsWith(plain(text)))
                continue;
            output += left + " - " + right + "\n";
            if (flags.contains("--first"))
                break;
        }
    } else {
        for (const QString &line : kForward) {
            const auto [left, right] = split(line);
            if (plain(left).contains(plain(text)) || plain(right).contains(plain(text)))
                output += reverse ? right + " - " + left + "\n" : left + " - " + right + "\n";
        }
    }
    return output;
}

} // namespace

class TestDbLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QByteArray forward;
        for (const QString &line : kForward)
            forward += cp1250(line.toUtf8().constData()) + "\r\n";
        QByteArray reverse;
        for (const QString &line : kReverse)
            reverse += cp1250(line.toUtf8().constData()) + "\r\n";
        QVERIFY(putDictionaryText(m_folder.filePath("csdat.vrn"), forward));
        QVERIFY(putDictionaryText(m_folder.filePath("ruddat.vrn"), reverse));
    }

    void printsWhatThePanesAndTheSearchFind_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("flags");

        QTest::newRow("lookup: file order, any case") << "lookup"
                                                      << "ko" << QStringList {};
        QTest::newRow("lookup: capital typed") << "lookup"
                                               << "KOČ" << QStringList {};
        QTest::newRow("lookup: duplicates kept") << "lookup"
                                                 << "kos" << QStringList {};
        QTest::newRow("lookup --first: the pane's pair") << "lookup"
                                                         << "kos" << QStringList { "--first" };
        QTest::newRow("lookup: accents count") << "lookup"
                                               << "žlu" << QStringList {};
        QTest::newRow("lookup --ignore-accents") << "lookup"
                                                 << "zlu" << QStringList { "--ignore-accents" };
        QTest::newRow("lookup --ignore-accents, accented text")
            << "lookup"
            << "ŽLÚ" << QStringList { "--ignore-accents" };
        QTest::newRow("lookup --reverse") << "lookup"
                                          << "h" << QStringList { "--reverse" };
        QTest::newRow("lookup --reverse --first --ignore-accents")
            << "lookup"
            << "ce" << QStringList { "--reverse", "--first", "--ignore-accents" };
        QTest::newRow("search: either word, any case") << "search"
                                                       << "ko" << QStringList {};
        QTest::newRow("search --case-sensitive") << "search"
                                                 << "Ko" << QStringList { "--case-sensitive" };
        QTest::newRow("search --reverse") << "search"
                                          << "ča" << QStringList { "--reverse" };
        QTest::newRow("search --ignore-accents") << "search"
                                                 << "car" << QStringList { "--ignore-accents" };
        QTest::newRow("search --ignore-accents --case-sensitive")
            << "search"
            << "Zlut" << QStringList { "--ignore-accents", "--case-sensitive" };
        QTest::newRow("search: line without a bar") << "search"
                                                    << "bez" << QStringList {};
    }

    void printsWhatThePanesAndTheSearchFind()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(QStringList, flags);

        const QString expected = expectedOutput(command, text, flags);
        QVERIFY2(!expected.isEmpty(), "a row that finds nothing belongs to the next test");
        const ToolRun run = runTool(m_folder.path(), QStringList { command } + flags + QStringList { text });
        EXPECT_EXIT(run, 0);
        QCOMPARE(run.outText(), expected);
        QVERIFY(run.err.isEmpty());
    }

    void nothingFoundExitsWith1_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("lookup") << QStringList { "lookup", "xyz" };
        QTest::newRow("lookup: accents count without the option") << QStringList { "lookup", "zlut" };
        QTest::newRow("lookup: inside a word is no beginning") << QStringList { "lookup", "ost" };
        QTest::newRow("search --case-sensitive") << QStringList { "search", "--case-sensitive", "KOS" };
        QTest::newRow("search: text outside windows-1250") << QStringList { "search", "日本" };
    }

    void nothingFoundExitsWith1()
    {
        QFETCH(QStringList, arguments);
        const ToolRun run = runTool(m_folder.path(), arguments);
        EXPECT_EXIT(run, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.errText().count(QLatin1Char('\n')), 1);
        QVERIFY2(run.errText().startsWith("vuvedida-db: no "), qPrintable(run.errText()));
    }

    // The pane's suggestions for a word that begins nothing, each with the first pair of its word; a
    // word that does begin something prints its pairs as without the option.
    void suggestWhenNothingBeginsSo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");

        QTest::newRow("without diacritics, then a letter less") << QStringList { "lookup", "--suggest",
            "kocka" } << "kočka - mňaučka\nKočár - hrkadlo\n" << 1;
        QTest::newRow("a letter too many") << QStringList { "lookup", "--suggest",
            "kostx" } << "kost - hnát\n" << 1;
        QTest::newRow("two letters swapped") << QStringList { "lookup", "--suggest",
            "zlaot" } << "zlato - prachy\n" << 1;
        QTest::newRow("--first: the best only")
            << QStringList { "lookup", "--suggest", "--first", "zlut" } << "Žluťoučký kůň - koníček\n"
            << 1;
        QTest::newRow("--reverse") << QStringList { "lookup", "--suggest", "--reverse", "mnaucka" }
                                   << "mňaučka - kočka\n"
                                   << 1;
        QTest::newRow("nothing near") << QStringList { "lookup", "--suggest", "xyzq" } << "" << 1;
        QTest::newRow("a word that begins something")
            << QStringList { "lookup", "--suggest", "kos" } << "kos - ptáček\nkost - hnát\nkos - černoch\n"
            << 0;
    }

    void suggestWhenNothingBeginsSo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        const ToolRun run = runTool(m_folder.path(), arguments);
        EXPECT_EXIT(run, exitCode);
        QCOMPARE(run.outText(), output);
        if (exitCode == 1)
            QVERIFY2(
                run.errText().startsWith("vuvedida-db: no word begins with "), qPrintable(run.errText()));
        else
            QVERIFY(run.err.isEmpty());
    }

    void tooShortTextIsBadUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("search, one letter") << QStringList { "search", "k" };
        QTest::newRow("lookup, empty word") << QStringList { "lookup", "" };
        QTest::newRow("lookup without a word") << QStringList { "lookup" };
    }

    void tooShortTextIsBadUsage()
    {
        QFETCH(QStringList, arguments);
        const ToolRun run = runTool(m_folder.path(), arguments);
        EXPECT_EXIT(run, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(
            run.errText().contains(QStringLiteral("Try 'vuvedida-db %1 --help'.").arg(arguments.first())));
    }

    // The folder named holds no dictionary: nothing is looked up elsewhere.
    void missingDictionaryIsAFailure()
    {
        QTemporaryDir empty;
        const ToolRun run = runTool(empty.path(), { "lookup", "kos" });
        EXPECT_EXIT(run, 2);
        QVERIFY(run.errText().contains("csdat.vrn"));
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestDbLookup)
#include "test_db_lookup.moc"
