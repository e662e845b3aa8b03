// The demo database that the build makes from sample/dictionary.txt, as the packages ship it, and the
// README's shell examples run on it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"

namespace {

const QString kSampleDictionary = QStringLiteral(VUVEDIDA_SAMPLE_DICTIONARY_DIR);

// The commands of the ```sh block under the README's heading "Words from the shell", without their
// comments.
QStringList readmeShellExamples()
{
    QFile readme(QStringLiteral(VUVEDIDA_README_PATH));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    qsizetype row = 0;
    while (row < lines.size() && !lines.at(row).startsWith(QLatin1String("## Words from the shell")))
        ++row;
    while (row < lines.size() && lines.at(row).trimmed() != QLatin1String("```sh"))
        ++row;
    QStringList commands;
    static const QRegularExpression comment(QStringLiteral("\\s+#.*$"));
    for (++row; row < lines.size() && lines.at(row).trimmed() != QLatin1String("```"); ++row) {
        const QString command = QString(lines.at(row)).remove(comment).trimmed();
        if (!command.isEmpty())
            commands << command;
    }
    return commands;
}

} // namespace

class TestDemoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheSamplePairsInTheirOrder();
    void everyPairHasBothWords();
    void reverseFileAgreesInTheCzechOrder();
    void helpPageIsBesideIt();
    void helpPageTellsWhereTheSettingsAre();
    void readmeExampleFindsPairs_data();
    void readmeExampleFindsPairs();
};

void TestDemoDatabase::holdsTheSamplePairsInTheirOrder()
{
    const ToolRun run = runTool(kSampleDictionary, { "export", "csdat.vrn" });
    EXPECT_EXIT(run, 0);
    QCOMPARE(run.out, fileBytes(QStringLiteral(VUVEDIDA_SAMPLE_DIR "/dictionary.txt")));
}

// A pair with an empty half shows as a blank row in a lookup pane.
void TestDemoDatabase::everyPairHasBothWords()
{
    for (const QString &file : { QStringLiteral("csdat.vrn"), QStringLiteral("ruddat.vrn") }) {
        const ToolRun run = runTool(kSampleDictionary, { "export", "--tsv", file });
        EXPECT_EXIT(run, 0);
        const QStringList lines = run.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            const QStringList words = line.split(QLatin1Char('\t'));
            QVERIFY2(words.size() == 2 && !words.at(0).trimmed().isEmpty() && !words.at(1).trimmed().isEmpty()
                    && !words.at(1).contains(QLatin1Char('|')),
                qPrintable(file + QStringLiteral(": \"") + line + QLatin1Char('"')));
        }
    }
}

void TestDemoDatabase::reverseFileAgreesInTheCzechOrder()
{
    const ToolRun run = runTool(kSampleDictionary, { "check" });
    EXPECT_EXIT(run, 0);
}

void TestDemoDatabase::helpPageIsBesideIt()
{
    const QByteArray page = fileBytes(kSampleDictionary + QStringLiteral("/Help/readme.htm"));
    QCOMPARE(page, fileBytes(QStringLiteral(VUVEDIDA_SAMPLE_DIR "/Help/readme.htm")));
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
}

// data.ini is beside the program only in a portable folder; the package keeps it in the user's
// configuration folder, as the README says.
void TestDemoDatabase::helpPageTellsWhereTheSettingsAre()
{
    const QString page = QString::fromUtf8(fileBytes(kSampleDictionary + QStringLiteral("/Help/readme.htm")));
    const QString readme = QString::fromUtf8(fileBytes(QStringLiteral(VUVEDIDA_README_PATH)));
    const QString packaged = QStringLiteral("~/.config/vuvedida/data.ini");
    QVERIFY(readme.contains(packaged));
    QVERIFY(page.contains(packaged));
    QVERIFY(page.contains(QStringLiteral("v přenosné složce vedle programu")));
    QVERIFY(!page.contains(QStringLiteral("vždy vedle programu")));
}

void TestDemoDatabase::readmeExampleFindsPairs_data()
{
    QTest::addColumn<QString>("command");
    const QStringList commands = readmeShellExamples();
    if (commands.isEmpty())
        QFAIL("no shell examples under \"Words from the shell\" in README.md");
    for (const QString &command : commands)
        QTest::newRow(qPrintable(command)) << command;
}

void TestDemoDatabase::readmeExampleFindsPairs()
{
    QFETCH(QString, command);
    QStringList arguments = QProcess::splitCommand(command);
    QVERIFY2(
        !arguments.isEmpty() && arguments.takeFirst() == QLatin1String("vuvedida-db"), qPrintable(command));
    // A folder of its own, as a reader who copied the demo dictionary would run it in.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : { QStringLiteral("csdat.vrn"), QStringLiteral("ruddat.vrn") })
        QVERIFY(QFile::copy(kSampleDictionary + QLatin1Char('/') + name, folder.filePath(name)));

    const ToolRun run = runTool(folder.path(), arguments);

    EXPECT_EXIT(run, 0);
    QVERIFY2(!run.out.trimmed().isEmpty(), qPrintable(command));
    QVERIFY2(run.out.contains(" - "), run.out);
    QVERIFY2(run.err.isEmpty(), run.err);
}

QTEST_GUILESS_MAIN(TestDemoDatabase)
#include "test_demo_database.moc"
