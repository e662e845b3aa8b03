// vuvedida-db for other programs: lookup and search as JSON, read back by Qt's JSON parser and held
// against the text the same command prints, and the export for Anki, read by a small reader that
// follows the rules of Anki's own text import (anki_text_import.h), first checked against cases of
// Anki's own tests.

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "anki_text_import.h"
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

// The fields of Anki's Basic note type in two of its languages.
const QStringList kEnglishFields { "Front", "Back" };
const QStringList kGermanFields { "Vorderseite", "Rückseite" };

// A note's fields as one line: "front|back", "-" for a field no column maps to.
QString fieldsLine(const AnkiNote &note)
{
    QStringList fields;
    for (const std::optional<QString> &field : note.fields)
        fields << field.value_or(QStringLiteral("-"));
    return fields.join(QLatin1Char('|'));
}

QString czechOf(const QString &line)
{
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : line.left(bar);
}

QString rudlecOf(const QString &line)
{
    return line.mid(line.indexOf(QLatin1Char('|')) + 1);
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

    QByteArray exportAnki(const QString &name)
    {
        const ToolRun run = runTool(m_folder.path(), { "export", "--format", "anki", name });
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.errText()));
        return fileBytes(m_folder.filePath(name));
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

    // The reader against what Anki's own tests of its text import expect (metadata.rs, import.rs), and
    // against the header this tool wrote before, which Anki read as described there: the Rudlec word
    // became the tags and Back stayed empty.
    void ankiReaderReadsAsAnkiDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("fieldColumns");
        QTest::addColumn<int>("tagsColumn");
        QTest::addColumn<QStringList>("notes"); // fieldsLine of each note
        QTest::addColumn<QStringList>("tagsOfFirst"); // "-" for no tags column

        QTest::newRow("by position, deck column skipped")
            << QByteArray("#deck column:1\nfoo,bar,baz\n") << QList<int> { 2, 3 } << 0
            << QStringList { "bar|baz" } << QStringList { "-" };
        QTest::newRow("by the given names")
            << QByteArray("#columns:Back\tFront\nfoo,bar,baz\n") << QList<int> { 2, 1 } << 0
            << QStringList { "bar|foo" } << QStringList { "-" };
        QTest::newRow("escaped line break counts one column")
            << QByteArray("\"foo|\nbar\"\tfoo\tbar\n") << QList<int> { 1, 2 } << 0
            << QStringList { "foo|\nbar|foo" } << QStringList { "-" };
        QTest::newRow("first line tags: is not a row")
            << QByteArray("tags:foo\nfront,back\n") << QList<int> { 1, 2 } << 0
            << QStringList { "front|back" } << QStringList { "-" };
        QTest::newRow("lines with # are comments")
            << QByteArray("#foo\nfront,back\n#bar\n") << QList<int> { 1, 2 } << 0
            << QStringList { "front|back" } << QStringList { "-" };
        QTest::newRow("without HTML, markup is escaped")
            << QByteArray("#html:false\n<hr>\n") << QList<int> { 1, 0 } << 0 << QStringList { "&lt;hr&gt;|-" }
            << QStringList { "-" };
        QTest::newRow("HTML found in the first rows")
            << QByteArray("#separator: \nfoo bar\nbaz<br>\n") << QList<int> { 1, 2 } << 0
            << QStringList { "foo|bar", "baz<br>|-" } << QStringList { "-" };
        QTest::newRow("tab given as the character")
            << QByteArray("#separator:\t\na,b\tc\n") << QList<int> { 1, 2 } << 0 << QStringList { "a,b|c" }
            << QStringList { "-" };
        QTest::newRow("the old export's column names")
            << QByteArray("#separator:tab\n#html:false\n#columns:Česky\tRudlecky\tGUID\n#guid column:3\n"
                          "ahoj\tčauky mňauky\tvv01\n")
            << QList<int> { 1, 0 } << 2 << QStringList { "ahoj|-" } << QStringList { "čauky", "mňauky" };
    }

    void ankiReaderReadsAsAnkiDoes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, fieldColumns);
        QFETCH(int, tagsColumn);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, tagsOfFirst);
        const AnkiImport anki = importAnkiText(text, kEnglishFields);
        QCOMPARE(anki.fieldColumns, fieldColumns);
        QCOMPARE(anki.tagsColumn, tagsColumn);
        QStringList read;
        for (const AnkiNote &note : anki.notes)
            read << fieldsLine(note);
        QCOMPARE(read, notes);
        QCOMPARE(anki.notes.first().tags.value_or(QStringList { "-" }), tagsOfFirst);
    }

    // Every pair line is one note: Front the Czech word, Back the Rudlec one, as the characters they
    // are (Anki escapes them itself, the file is plain text), its GUID the note's id, no tags; in
    // English and in another language of Anki, whose Basic fields have other names.
    void ankiImportHoldsEveryPairLine_data()
    {
        QTest::addColumn<QStringList>("forward"); // empty: the demo dictionary of the build
        QTest::addColumn<QStringList>("noteFields");
        const QList<std::pair<QByteArray, QStringList>> languages { { "English", kEnglishFields },
            { "German", kGermanFields } };
        for (const auto &[language, fields] : languages) {
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(language + ": " + name); };
            row("demo pairs") << QStringList() << fields;
            row("every kind of word") << kForward << fields;
            row("a tab") << QStringList { "tab\tslovo|s\ttabem", "kos|pták\t" } << fields;
            row("a leading quote") << QStringList { "\"uvozovka|začátek", "slovo|\"citát\" konec" } << fields;
            row("# at the start") << QStringList { "#hash|mřížka", "kos|#pták" } << fields;
            row("tags: at the start") << QStringList { "tags: kočka pes|štítky", "kos|tags: pták" } << fields;
            row("HTML-like text") << QStringList { "<b>tučně</b>|&amp; <br>", "a > b|'x' & \"y\"" } << fields;
            row("an empty Czech word") << QStringList { "|prázdné", "bezčárový", "kos|pták" } << fields;
        }
    }

    void ankiImportHoldsEveryPairLine()
    {
        QFETCH(QStringList, forward);
        QFETCH(QStringList, noteFields);
        if (forward.isEmpty()) {
            const QString demo = QStringLiteral(VUVEDIDA_SAMPLE_DICTIONARY_DIR);
            for (const char *name : { "csdat.vrn", "ruddat.vrn" }) {
                QFile::remove(m_folder.filePath(name));
                QVERIFY(QFile::copy(demo + "/" + name, m_folder.filePath(name)));
            }
            const ToolRun text = runTool(m_folder.path(), { "export", "csdat.vrn" });
            EXPECT_EXIT(text, 0);
            forward = text.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY(forward.size() > 100);
        } else {
            writeDictionary(forward);
        }

        const AnkiImport anki = importAnkiText(exportAnki("slovicka.txt"), noteFields);
        QVERIFY(anki.forceDelimiter);
        QVERIFY(anki.forceIsHtml);
        QVERIFY(!anki.isHtml);
        QVERIFY(anki.globalTags.isEmpty());
        QCOMPARE(anki.fieldColumns, QList<int>({ 1, 2 }));
        QCOMPARE(anki.tagsColumn, 0);
        QCOMPARE(anki.guidColumn, 3);
        QCOMPARE(anki.notes.size(), forward.size());
        QSet<QString> guids;
        for (qsizetype i = 0; i < forward.size(); ++i) {
            const AnkiNote &note = anki.notes.at(i);
            QCOMPARE(note.fields.size(), 2);
            QCOMPARE(note.fields.at(0), ankitext::encodeMinimal(czechOf(forward.at(i))));
            QCOMPARE(note.fields.at(1), ankitext::encodeMinimal(rudlecOf(forward.at(i))));
            QVERIFY(!note.tags);
            QVERIFY(!note.guid.isEmpty());
            guids.insert(note.guid);
        }
        // Equal lines are notes of their own all the same.
        QCOMPARE(guids.size(), forward.size());
    }

    // The GUID comes from the pair, not its row: a pair added before the others leaves every other
    // note as it was, so Anki updates them instead of adding them again.
    void ankiGuidsStayAcrossExports()
    {
        const AnkiImport before = importAnkiText(exportAnki("pred.txt"), kEnglishFields);
        writeDictionary(QStringList { "čáp|dlouhán" } + kForward);
        const AnkiImport after = importAnkiText(exportAnki("po.txt"), kEnglishFields);

        QCOMPARE(after.notes.size(), before.notes.size() + 1);
        QCOMPARE(fieldsLine(after.notes.first()), QStringLiteral("čáp|dlouhán"));
        for (qsizetype i = 0; i < before.notes.size(); ++i) {
            QCOMPARE(fieldsLine(after.notes.at(i + 1)), fieldsLine(before.notes.at(i)));
            QCOMPARE(after.notes.at(i + 1).guid, before.notes.at(i).guid);
            QVERIFY(before.notes.at(i).guid != after.notes.first().guid);
        }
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
