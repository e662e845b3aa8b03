// vuvedida-db for other programs: lookup and search as JSON, read back by Qt's JSON parser and held
// against the text the same command prints, and the export for Anki, read by a small reader of Anki's
// text import written here from that format's rules.

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"

namespace {

// Words that a JSON or a tab-separated writer must take care of: a quote, a backslash, a tab, a word
// beginning with "#", and two equal pair lines.
const QStringList kForward { "kočka|mňaučka", "kos|ptáček", "kost|hnát", "žlutý|zluťák", "kos|černoch",
    "bezčárový", "řeka \"Vltava\"|voda\\tok", "tab\tslovo|s\ttabem", "#hash|mřížka", "kos|ptáček" };

QByteArray dictionaryText(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += cp1250(line) + "\r\n";
    return text;
}

// The reverse file as a commit derives it: every pair turned round, in Czech order.
QStringList reverseOf(const QStringList &forward)
{
    QStringList reverse;
    for (const QString &line : forward) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        reverse << (bar < 0 ? line + "|" : line.mid(bar + 1) + "|" + line.left(bar));
    }
    return reverse;
}

struct AnkiFile
{
    QHash<QString, QString> headers; // "separator" -> "tab"
    QList<QStringList> rows;
};

// Anki's text import: "#key:value" header lines at the top, then one note a line, fields separated by
// tabs; a field in quotes may hold tabs and line ends, with "" for a quote inside.
AnkiFile readAnki(const QByteArray &bytes)
{
    AnkiFile file;
    const QString text = QString::fromUtf8(bytes);
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == u'#') {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        const QString line = text.mid(at + 1, end - at - 1);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        file.headers.insert(line.left(colon), line.mid(colon + 1));
        at = end + 1;
    }
    QStringList row;
    QString field;
    bool quoted = false;
    bool inField = false;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (quoted) {
            if (c == u'"' && at + 1 < text.size() && text.at(at + 1) == u'"') {
                field += c;
                ++at;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && !inField) {
            quoted = true;
            inField = true;
        } else if (c == u'\t') {
            row << field;
            field.clear();
            inField = false;
        } else if (c == u'\n') {
            row << field;
            file.rows << row;
            row.clear();
            field.clear();
            inField = false;
        } else {
            field += c;
            inField = true;
        }
    }
    return file;
}

QStringList jsonLines(const QByteArray &out, bool rudlecFirst, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(out, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isArray()) {
        *error = parse.errorString();
        return {};
    }
    QStringList lines;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject pair = value.toObject();
        if (pair.size() != 2 || !pair.value("czech").isString() || !pair.value("rudlec").isString())
            *error = QStringLiteral("not a pair: ") + QString::fromUtf8(QJsonDocument(pair).toJson());
        const QString czech = pair.value("czech").toString();
        const QString rudlec = pair.value("rudlec").toString();
        lines << (rudlecFirst ? rudlec + " - " + czech : czech + " - " + rudlec);
    }
    return lines;
}

} // namespace

class TestDbForPrograms : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    void writeDictionary(const QStringList &forward)
    {
        QVERIFY(putDictionaryText(m_folder.filePath("csdat.vrn"), dictionaryText(forward)));
        QVERIFY(putDictionaryText(m_folder.filePath("ruddat.vrn"), dictionaryText(reverseOf(forward))));
    }

    AnkiFile exportAnki(const QString &name)
    {
        const ToolRun run = runTool(m_folder.path(), { "export", "--format", "anki", name });
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.errText()));
        return readAnki(fileBytes(m_folder.filePath(name)));
    }

private slots:
    void init() { writeDictionary(kForward); }

    // The same pairs as the text form, in the same order, the Czech word always under "czech".
    void jsonHoldsWhatTheTextShows_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("rudlecFirst"); // how the text form orders a line
        QTest::newRow("lookup") << QStringList { "lookup", "kos" } << false;
        QTest::newRow("lookup --first") << QStringList { "lookup", "--first", "ko" } << false;
        QTest::newRow("lookup --ignore-accents")
            << QStringList { "lookup", "--ignore-accents", "zlut" } << false;
        QTest::newRow("lookup: quote and backslash") << QStringList { "lookup", "řeka" } << false;
        QTest::newRow("lookup: tab") << QStringList { "lookup", "tab" } << false;
        QTest::newRow("lookup --reverse") << QStringList { "lookup", "--reverse", "p" } << true;
        QTest::newRow("lookup --reverse: tab") << QStringList { "lookup", "--reverse", "s\t" } << true;
        QTest::newRow("search") << QStringList { "search", "ko" } << false;
        QTest::newRow("search --reverse") << QStringList { "search", "--reverse", "ka" } << true;
        QTest::newRow("search --case-sensitive --ignore-accents")
            << QStringList { "search", "--case-sensitive", "--ignore-accents", "zlu" } << false;
        QTest::newRow("search: line without a bar") << QStringList { "search", "bez" } << false;
    }

    void jsonHoldsWhatTheTextShows()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, rudlecFirst);
        const ToolRun text = runTool(m_folder.path(), arguments);
        EXPECT_EXIT(text, 0);
        const ToolRun json = runTool(m_folder.path(), arguments + QStringList { "--json" });
        EXPECT_EXIT(json, 0);
        QVERIFY(json.err.isEmpty());

        QString error;
        const QStringList lines = jsonLines(json.out, rudlecFirst, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error + "\n" + json.outText()));
        QStringList expected = text.outText().split(QLatin1Char('\n'));
        QCOMPARE(expected.takeLast(), QString());
        QCOMPARE(lines, expected);
    }

    void jsonKeepsTheCzechWordUnderCzech()
    {
        const ToolRun run = runTool(m_folder.path(), { "lookup", "--reverse", "--json", "voda" });
        EXPECT_EXIT(run, 0);
        const QJsonArray pairs = QJsonDocument::fromJson(run.out).array();
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.at(0).toObject().value("czech").toString(), QStringLiteral("řeka \"Vltava\""));
        QCOMPARE(pairs.at(0).toObject().value("rudlec").toString(), QStringLiteral("voda\\tok"));
    }

    // Nothing found: an empty array for the script, the message and exit code 1 as without --json.
    void jsonOfNothingFoundIsAnEmptyArray_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("lookup") << QStringList { "lookup", "xyz" };
        QTest::newRow("lookup --reverse") << QStringList { "lookup", "--reverse", "xyz" };
        QTest::newRow("search") << QStringList { "search", "xyz" };
        QTest::newRow("search outside windows-1250") << QStringList { "search", "日本" };
    }

    void jsonOfNothingFoundIsAnEmptyArray()
    {
        QFETCH(QStringList, arguments);
        const ToolRun text = runTool(m_folder.path(), arguments);
        const ToolRun json = runTool(m_folder.path(), arguments + QStringList { "--json" });
        EXPECT_EXIT(text, 1);
        EXPECT_EXIT(json, 1);
        QCOMPARE(json.err, text.err);
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(json.out, &parse);
        QCOMPARE(parse.error, QJsonParseError::NoError);
        QVERIFY(document.isArray());
        QVERIFY(document.array().isEmpty());
    }

    void ankiImportHoldsEveryPairLine()
    {
        const AnkiFile anki = exportAnki("slovicka.txt");
        QCOMPARE(anki.headers.value("separator"), QStringLiteral("tab"));
        QCOMPARE(anki.headers.value("html"), QStringLiteral("false"));
        const QStringList columns = anki.headers.value("columns").split(QLatin1Char('\t'));
        QCOMPARE(columns.size(), 3);
        const int guidColumn = anki.headers.value("guid column").toInt();
        QCOMPARE(guidColumn, 3);

        QCOMPARE(anki.rows.size(), kForward.size());
        QSet<QString> guids;
        for (qsizetype i = 0; i < kForward.size(); ++i) {
            const QStringList &row = anki.rows.at(i);
            QCOMPARE(row.size(), columns.size());
            const qsizetype bar = kForward.at(i).indexOf(QLatin1Char('|'));
            const QString czech = bar < 0 ? QString() : kForward.at(i).left(bar);
            const QString rudlec = kForward.at(i).mid(bar + 1);
            QCOMPARE(row.at(0), czech);
            QCOMPARE(row.at(1), rudlec);
            guids.insert(row.at(guidColumn - 1));
        }
        // The two equal lines are two notes all the same.
        QCOMPARE(guids.size(), kForward.size());
    }

    // The GUID comes from the pair, not its row: a pair added before the others leaves every other
    // note as it was, so Anki updates them instead of adding them again.
    void ankiGuidsStayAcrossExports()
    {
        const AnkiFile before = exportAnki("pred.txt");
        writeDictionary(QStringList { "čáp|dlouhán" } + kForward);
        const AnkiFile after = exportAnki("po.txt");

        QCOMPARE(after.rows.size(), before.rows.size() + 1);
        QCOMPARE(after.rows.first().mid(0, 2), QStringList({ "čáp", "dlouhán" }));
        QCOMPARE(after.rows.mid(1), before.rows);
        for (const QStringList &row : before.rows)
            QVERIFY(row.at(2) != after.rows.first().at(2));
    }

    void ankiExportThatCannotBeWrittenFails()
    {
        QVERIFY(QDir(m_folder.path()).mkpath("slozka"));
        const ToolRun run = runTool(m_folder.path(), { "export", "--format", "anki", "slozka" });
        EXPECT_EXIT(run, 2);
        QVERIFY2(run.errText().startsWith("vuvedida-db: cannot write slozka"), qPrintable(run.errText()));
        QVERIFY(run.out.isEmpty());
    }

    void unknownFormatNamesAnki()
    {
        const ToolRun run = runTool(m_folder.path(), { "export", "--format", "csv", "x" });
        EXPECT_EXIT(run, 2);
        QVERIFY2(run.errText().contains("(known: stardict, anki)"), qPrintable(run.errText()));
    }
};

QTEST_GUILESS_MAIN(TestDbForPrograms)
#include "test_db_for_programs.moc"
