// vuvedida-db export --format stardict, read back by sdcv, the console reader of StarDict dictionaries.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"

namespace {

const QStringList kForward { "kočka|mňaučka", "Kočár|hrkadlo", "kos|ptáček", "kost|hnát", "žlutý|zluťák",
    "kos|černoch", "|bez slova", "Zebra|pruhovaný kůň" };
const QStringList kReverse { "bez slova|", "černoch|kos", "hnát|kost", "hrkadlo|Kočár", "mňaučka|kočka",
    "pruhovaný kůň|Zebra", "ptáček|kos", "zluťák|žlutý" };
const QString kForwardBook = QStringLiteral("Vuvedida Vizadoz: Česko - Rudlecký");
const QString kReverseBook = QStringLiteral("Vuvedida Vizadoz: Rudlecko - Český");

QByteArray dictionaryText(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += cp1250(line.toUtf8().constData()) + "\r\n";
    return text;
}

// The .ifo file as key=value pairs, after checking its first line.
QMap<QString, QString> ifoValues(const QString &path)
{
    QMap<QString, QString> values;
    const QStringList lines = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.first() != QStringLiteral("StarDict's dict ifo file"))
        return values;
    for (const QString &line : lines.mid(1)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace

class TestDbStarDict : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(putDictionaryText(m_folder.filePath("csdat.vrn"), dictionaryText(kForward)));
        QVERIFY(putDictionaryText(m_folder.filePath("ruddat.vrn"), dictionaryText(kReverse)));
        // A copy of the tool with a data.ini of the test's own beside it.
        QVERIFY(QDir().mkpath(m_folder.filePath("bin")));
        m_tool = m_folder.filePath("bin/vuvedida-db");
        QVERIFY(QFile::copy(toolPath(), m_tool));
        QVERIFY(putFile(m_folder.filePath("bin/data.ini"), cp1250("[Date]\r\nUpdate=16. prosince 2026\r\n")));

        const ToolRun run = runTool(m_folder.path(), { "export", "--format", "stardict", "slovniky" }, {},
            QStringLiteral("cs_CZ.UTF-8"), m_tool);
        EXPECT_EXIT(run, 0);
        // Each direction has one pair with an empty side: "|bez slova" and "bez slova|".
        QCOMPARE(run.outText().count("(left out 1 pair with an empty word or translation)"), 2);
    }

    void describesEachBook_data()
    {
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("bookName");
        QTest::addColumn<int>("wordCount");
        QTest::newRow("Czech to Rudlec") << "vuvedida-cs-rud" << kForwardBook << 6; // kos twice, one empty
        QTest::newRow("Rudlec to Czech") << "vuvedida-rud-cs" << kReverseBook << 7;
    }

    void describesEachBook()
    {
        QFETCH(QString, baseName);
        QFETCH(QString, bookName);
        QFETCH(int, wordCount);

        const QString base = m_folder.filePath("slovniky/" + baseName);
        const QMap<QString, QString> ifo = ifoValues(base + ".ifo");
        QCOMPARE(ifo.value("bookname"), bookName);
        QCOMPARE(ifo.value("wordcount"), QString::number(wordCount));
        QCOMPARE(ifo.value("date"), QStringLiteral("16. prosince 2026"));
        QCOMPARE(ifo.value("sametypesequence"), QStringLiteral("m"));
        QCOMPARE(ifo.value("idxfilesize").toLongLong(), QFileInfo(base + ".idx").size());
        QVERIFY(QFileInfo::exists(base + ".dict"));
    }

    void sdcvFindsRealWords_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("definition"); // empty: not found

        QTest::newRow("Czech word with diacritics") << kForwardBook << "kočka"
                                                    << "mňaučka";
        QTest::newRow("capital Czech word") << kForwardBook << "Kočár"
                                            << "hrkadlo";
        QTest::newRow("two pairs, one entry") << kForwardBook << "kos"
                                              << "ptáček\nčernoch";
        QTest::newRow("Czech word beginning with Ž") << kForwardBook << "žlutý"
                                                     << "zluťák";
        QTest::newRow("Rudlec word") << kReverseBook << "černoch"
                                     << "kos";
        QTest::newRow("Rudlec word of two words") << kReverseBook << "pruhovaný kůň"
                                                  << "Zebra";
        QTest::newRow("pair without a translation is left out") << kReverseBook << "bez slova"
                                                                << "";
    }

    void sdcvFindsRealWords()
    {
        QFETCH(QString, book);
        QFETCH(QString, word);
        QFETCH(QString, definition);

        const QString sdcv = QStandardPaths::findExecutable(QStringLiteral("sdcv"));
        if (sdcv.isEmpty())
            QSKIP("sdcv is not installed (Debian package sdcv): the export is not read back");
        // sdcv reads only the exported folder, with a home of its own.
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("LC_ALL", "C.UTF-8");
        environment.remove("STARDICT_DATA_DIR");
        process.setProcessEnvironment(environment);
        process.start(sdcv,
            { "--only-data-dir", "--data-dir", m_folder.filePath("slovniky"), "--non-interactive",
                "--json-output", "--exact-search", "--utf8-input", "--utf8-output", "--use-dict", book,
                word });
        QVERIFY(process.waitForFinished(60000));
        const QByteArray output = process.readAllStandardOutput();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QJsonArray found = QJsonDocument::fromJson(output).array();
        if (definition.isEmpty()) {
            QVERIFY2(found.isEmpty(), output.constData());
            return;
        }
        QVERIFY2(found.size() == 1, output.constData());
        const QJsonObject entry = found.first().toObject();
        QCOMPARE(entry.value("dict").toString(), book);
        QCOMPARE(entry.value("word").toString(), word);
        // sdcv starts the text of a plain-text entry on a line of its own.
        QCOMPARE(entry.value("definition").toString(), "\n" + definition);
    }

    void unknownFormatIsRefused()
    {
        QTemporaryDir empty;
        const ToolRun run = runTool(m_folder.path(), { "export", "--format", "pdf", empty.path() });
        EXPECT_EXIT(run, 2);
        QVERIFY(run.errText().contains("pdf"));
        QVERIFY(QDir(empty.path()).isEmpty());
    }

private:
    QTemporaryDir m_folder;
    QString m_tool;
};

QTEST_GUILESS_MAIN(TestDbStarDict)
#include "test_db_stardict.moc"
