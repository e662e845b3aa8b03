// The command line as a user types it, and --help and --version on a machine without a display.
#include <QProcess>
#include <QTest>

#include "desktop/start_options.h"

Q_DECLARE_METATYPE(StartOptions::Action)

class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    void readsTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartOptions::Action>("action");
        QTest::addColumn<QString>("word"); // "-" for no word
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QStringList>("ignored");

        using A = StartOptions::Action;
        QTest::newRow("nothing") << QStringList() << A::Run << "-" << false << false << QStringList();
        QTest::newRow("a word") << QStringList { "pes" } << A::Run << "pes" << false << false
                                << QStringList();
        QTest::newRow("a word of two parts")
            << QStringList { "dobrý", "den" } << A::Run << "dobrý den" << false << false << QStringList();
        QTest::newRow("the right pane")
            << QStringList { "--reverse", "hafan" } << A::Run << "hafan" << true << false << QStringList();
        QTest::newRow("the right pane, short")
            << QStringList { "hafan", "-r" } << A::Run << "hafan" << true << false << QStringList();
        QTest::newRow("a word that looks like an option")
            << QStringList { "--", "--help" } << A::Run << "--help" << false << false << QStringList();
        QTest::newRow("help wins") << QStringList { "pes", "--help" } << A::PrintHelp << "-" << false << false
                                   << QStringList();
        QTest::newRow("help, short") << QStringList { "-h" } << A::PrintHelp << "-" << false << false
                                     << QStringList();
        QTest::newRow("version") << QStringList { "--version" } << A::PrintVersion << "-" << false << false
                                 << QStringList();
        QTest::newRow("the bus starts it")
            << QStringList { "--service" } << A::Run << "-" << false << true << QStringList();
        // Qt's own options are no options of the program's: Qt never sees them.
        QTest::newRow("unknown options change nothing") << QStringList { "-platform", "--style=fusion",
            "kos" } << A::Run << "kos" << false << false << QStringList { "-platform", "--style=fusion" };
        QTest::newRow("right pane without a word")
            << QStringList { "--reverse" } << A::Fail << "-" << true << false << QStringList();
        QTest::newRow("no word for the hidden start")
            << QStringList { "--service", "pes" } << A::Fail << "pes" << false << true << QStringList();
    }

    void readsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(StartOptions::Action, action);
        QFETCH(QString, word);
        QFETCH(bool, reverse);
        QFETCH(bool, service);
        QFETCH(QStringList, ignored);

        const StartOptions options = parseStartArguments(arguments);
        QCOMPARE(options.action, action);
        if (action == StartOptions::Action::PrintHelp || action == StartOptions::Action::PrintVersion)
            return;
        QCOMPARE(options.hasWord, word != QLatin1String("-"));
        if (options.hasWord)
            QCOMPARE(options.word, word);
        QCOMPARE(options.reverse, reverse);
        QCOMPARE(options.service, service);
        QCOMPARE(options.ignored, ignored);
        QCOMPARE(options.error.isEmpty(), action != StartOptions::Action::Fail);
    }

    void printsWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");

        QTest::newRow("help") << QStringList { "--help" } << 0 << "Použití: vuvedida [SLOVO]"
                              << "";
        QTest::newRow("help with a word") << QStringList { "pes", "-h" } << 0 << "-r, --reverse SLOVO"
                                          << "";
        QTest::newRow("version") << QStringList { "--version" } << 0 << "Vuvedida Vizadoz 3.0\n"
                                 << "";
        QTest::newRow("a missing word")
            << QStringList { "--reverse" } << 2 << ""
            << "vuvedida: Za --reverse chybí slovo, které se má ukázat v pravém podokně.";
    }

    void printsWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, errors);

        // The X11 platform and no display: anything that started Qt's windows would abort.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VUVEDIDA_PATH), arguments);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString printed = QString::fromUtf8(program.readAllStandardOutput());
        const QString complained = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(output.isEmpty() ? printed.isEmpty() : printed.contains(output), qPrintable(printed));
        QVERIFY2(
            errors.isEmpty() ? complained.isEmpty() : complained.startsWith(errors), qPrintable(complained));
    }
};

QTEST_GUILESS_MAIN(TestStartOptions)
#include "test_start_options.moc"
