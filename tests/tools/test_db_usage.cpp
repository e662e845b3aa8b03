// vuvedida-db's help and its answer to a command line it cannot follow.

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"

class TestDbUsage : public QObject
{
    Q_OBJECT

private slots:
    void helpIsPrintedForTheToolAndEachCommand_data();
    void helpIsPrintedForTheToolAndEachCommand();
    void badUsageExitsWith2AndChangesNothing_data();
    void badUsageExitsWith2AndChangesNothing();
    void manualPageDescribesEveryCommandAndOption();
};

void TestDbUsage::helpIsPrintedForTheToolAndEachCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("mentions");

    const QStringList everyCommand { "export", "import", "check", "repair", "stats", "lookup", "search",
        "Exit status" };
    QTest::newRow("--help") << QStringList { "--help" } << everyCommand;
    QTest::newRow("-h") << QStringList { "-h" } << everyCommand;
    QTest::newRow("help") << QStringList { "help" } << everyCommand;
    QTest::newRow("export --help") << QStringList { "export",
        "--help" } << QStringList { "Usage: vuvedida-db export [OPTIONS] FILE", "--raw", "--tsv" };
    QTest::newRow("help import") << QStringList { "help", "import" }
                                 << QStringList { "Usage: vuvedida-db import [OPTIONS] TEXTFILE",
                                        "standard input", "--allow-empty-czech" };
    QTest::newRow("check -h") << QStringList { "check",
        "-h" } << QStringList { "Usage: vuvedida-db check", "ascending Czech order", "--locale" };
    QTest::newRow("repair --help") << QStringList { "repair", "--help" }
                                   << QStringList { "Usage: vuvedida-db repair", "Czech order", "--locale" };
    QTest::newRow("stats --help") << QStringList { "stats", "--help" }
                                  << QStringList { "Usage: vuvedida-db stats", "data.ini" };
    QTest::newRow("lookup --help") << QStringList { "lookup", "--help" }
                                   << QStringList { "Usage: vuvedida-db lookup [OPTIONS] WORD", "--reverse",
                                          "--first", "--ignore-accents", "lookup pane" };
    QTest::newRow("help search") << QStringList { "help", "search" }
                                 << QStringList { "Usage: vuvedida-db search [OPTIONS] TEXT",
                                        "--case-sensitive", "--reverse", "--ignore-accents",
                                        "detailed search" };
    QTest::newRow("export --help, formats")
        << QStringList { "export", "--help" } << QStringList { "--format FORMAT", "stardict", "sdcv" };
    QTest::newRow("lookup --help, JSON")
        << QStringList { "lookup", "--help" } << QStringList { "--json", "\"czech\"", "\"rudlec\"" };
    QTest::newRow("search --help, JSON")
        << QStringList { "search", "--help" } << QStringList { "--json", "\"czech\"", "\"rudlec\"" };
    QTest::newRow("export --help, Anki")
        << QStringList { "export", "--help" } << QStringList { "anki", "#separator:tab", "#guid column" };
    QTest::newRow("--version") << QStringList { "--version" } << QStringList { "vuvedida-db 3.0" };
}

void TestDbUsage::helpIsPrintedForTheToolAndEachCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, mentions);
    QTemporaryDir folder;

    const ToolRun run = runTool(folder.path(), arguments);

    EXPECT_EXIT(run, 0);
    QVERIFY(run.err.isEmpty());
    for (const QString &mention : mentions)
        QVERIFY2(run.outText().contains(mention),
            qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(mention, run.outText())));
}

void TestDbUsage::badUsageExitsWith2AndChangesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // the first line, after "vuvedida-db: "
    QTest::addColumn<QString>("hint"); // the help the second line points to

    const QString tool = QStringLiteral("Try 'vuvedida-db --help'.");
    QTest::newRow("nothing") << QStringList() << QStringLiteral("no command given") << tool;
    QTest::newRow("unknown command") << QStringList { "frobnicate" }
                                     << QStringLiteral("unknown command \"frobnicate\"") << tool;
    QTest::newRow("unknown global option")
        << QStringList { "--raw", "export", "x" } << QStringLiteral("unknown option --raw") << tool;
    QTest::newRow("help for an unknown command")
        << QStringList { "help", "nope" } << QStringLiteral("unknown command \"nope\"") << tool;
    QTest::newRow("export without a file") << QStringList { "export" } << QStringLiteral("export needs FILE")
                                           << QStringLiteral("Try 'vuvedida-db export --help'.");
    QTest::newRow("export with two files") << QStringList { "export", "a.vrn", "b.vrn" }
                                           << QStringLiteral("export does not take the argument \"b.vrn\"")
                                           << QStringLiteral("Try 'vuvedida-db export --help'.");
    QTest::newRow("raw and tsv") << QStringList { "import", "--raw", "--tsv", "-" }
                                 << QStringLiteral("--raw and --tsv cannot be used together")
                                 << QStringLiteral("Try 'vuvedida-db import --help'.");
    QTest::newRow("--format without a format")
        << QStringList { "export", "slovniky", "--format" } << QStringLiteral("--format needs FORMAT")
        << QStringLiteral("Try 'vuvedida-db export --help'.");
    QTest::newRow("--format= without a format")
        << QStringList { "export", "--format=", "slovniky" } << QStringLiteral("--format needs FORMAT")
        << QStringLiteral("Try 'vuvedida-db export --help'.");
    QTest::newRow("--format with --tsv") << QStringList { "export", "--format=stardict", "--tsv", "slovniky" }
                                         << QStringLiteral("--format cannot be used with --raw or --tsv")
                                         << QStringLiteral("Try 'vuvedida-db export --help'.");
    QTest::newRow("a value for an option that takes none")
        << QStringList { "export", "--raw=yes", "csdat.vrn" }
        << QStringLiteral("export has no option --raw=yes")
        << QStringLiteral("Try 'vuvedida-db export --help'.");
    QTest::newRow("unknown option of a command")
        << QStringList { "import", "--force", "words.txt" } << QStringLiteral("import has no option --force")
        << QStringLiteral("Try 'vuvedida-db import --help'.");
    QTest::newRow("check with an argument")
        << QStringList { "check", "csdat.vrn" }
        << QStringLiteral("check does not take the argument \"csdat.vrn\"")
        << QStringLiteral("Try 'vuvedida-db check --help'.");
    QTest::newRow("--locale without a name")
        << QStringList { "repair", "--locale" }
        << QStringLiteral("--locale needs a locale name, for example cs_CZ") << tool;
    QTest::newRow("unknown locale") << QStringList { "--locale", "xx_YY", "repair" }
                                    << QStringLiteral("unknown locale \"xx_YY\"")
                                    << QStringLiteral("Try 'vuvedida-db repair --help'.");
}

void TestDbUsage::badUsageExitsWith2AndChangesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QString, hint);
    QTemporaryDir folder;
    // A dictionary that agrees with itself, so that any command that did run would succeed.
    QVERIFY(putDictionaryText(folder.filePath("csdat.vrn"), "a|b\r\n"));
    QVERIFY(putDictionaryText(folder.filePath("ruddat.vrn"), "b|a\r\n"));
    const QByteArray forward = fileBytes(folder.filePath("csdat.vrn"));
    const QByteArray reverse = fileBytes(folder.filePath("ruddat.vrn"));

    const ToolRun run = runTool(folder.path(), arguments, "x|y\n");

    EXPECT_EXIT(run, 2);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.errText(), QStringLiteral("vuvedida-db: %1\n%2\n").arg(message, hint));
    QCOMPARE(fileBytes(folder.filePath("csdat.vrn")), forward);
    QCOMPARE(fileBytes(folder.filePath("ruddat.vrn")), reverse);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// `man vuvedida-db` tells of everything the tool's own help lists: each command with each of its
// options, and every exit status.
void TestDbUsage::manualPageDescribesEveryCommandAndOption()
{
    QFile page(QStringLiteral(VUVEDIDA_MANUAL_PAGE));
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    // The roff source with its escaped hyphens and quotes as a reader sees them.
    const QString manual = QString::fromUtf8(page.readAll())
                               .replace(QStringLiteral("\\-"), QStringLiteral("-"))
                               .replace(QStringLiteral("\\(dq"), QStringLiteral("\""));
    const QString commands
        = manual.section(QStringLiteral(".SH COMMANDS"), 1).section(QStringLiteral(".SH "), 0, 0);
    const QString exitStatus
        = manual.section(QStringLiteral(".SH EXIT STATUS"), 1).section(QStringLiteral(".SH "), 0, 0);
    QTemporaryDir folder;

    const ToolRun help = runTool(folder.path(), { "--help" });
    EXPECT_EXIT(help, 0);
    const QString listed
        = help.outText().section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    static const QRegularExpression commandLine(
        QStringLiteral("^  ([a-z]+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression optionLine(
        QStringLiteral("^  (--[a-z-]+)"), QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch &match : commandLine.globalMatch(listed))
        names << match.captured(1);
    QVERIFY2(names.size() >= 8, qPrintable(listed));
    for (const QString &name : std::as_const(names)) {
        const QRegularExpression entry(
            QStringLiteral("^\\.BI? \"?%1(\\s|\")").arg(name), QRegularExpression::MultilineOption);
        QVERIFY2(entry.match(commands).hasMatch(),
            qPrintable(QStringLiteral("the manual page has no entry for %1").arg(name)));
        if (name == QLatin1String("help"))
            continue;
        const ToolRun own = runTool(folder.path(), { name, "--help" });
        EXPECT_EXIT(own, 0);
        for (const QRegularExpressionMatch &match : optionLine.globalMatch(own.outText()))
            QVERIFY2(manual.contains(match.captured(1)),
                qPrintable(
                    QStringLiteral("the manual page does not tell of %1 %2").arg(name, match.captured(1))));
    }
    QVERIFY2(commands.contains(QStringLiteral("export --format stardict")), qPrintable(commands));
    for (const QString &status : { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") })
        QVERIFY2(exitStatus.contains(QStringLiteral(".B %1\n").arg(status)),
            qPrintable(QStringLiteral("no exit status %1 in:\n%2").arg(status, exitStatus)));
}

QTEST_GUILESS_MAIN(TestDbUsage)
#include "test_db_usage.moc"
