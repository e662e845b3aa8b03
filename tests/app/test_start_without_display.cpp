// The program started where it can open no window: one line that says so and exit status 2, not
// Qt's abort. The program runs as a user starts it, a process of its own in a dictionary folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each table row gives a display, a platform and arguments, and one run of the built program is
// checked against the row's message. The run gets a temporary folder holding copies of the two
// sample dictionary files, and an environment with the display settings taken out and only the
// row's own put back. Exit status, error output and standard output are then compared.
class TestStartWithoutDisplay : public QObject
{
    Q_OBJECT

private slots:
    void saysSoInOneLineAndExitsWithTwo_data()
    {
        QTest::addColumn<QString>("display"); // empty: not set
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty: not set
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("vuvedida: okno nelze otevřít, není k dispozici žádný displej "
                                            "(proměnné DISPLAY a WAYLAND_DISPLAY "
                                            "nejsou nastaveny).\n");
        QTest::newRow("a word, no display") << QString() << QString() << QStringList { "kos" } << none;
        QTest::newRow("no word, no display") << QString() << QString() << QStringList() << none;
        QTest::newRow("xcb asked for, no display") << QString() << "xcb" << QStringList { "kos" } << none;
        // DISPLAY is set here, so the expected message names :9731; the row relies on no X server
        // answering there.
        QTest::newRow("a display that is not there")
            << ":9731" << QString() << QStringList { "kos" }
            << "vuvedida: okno nelze otevřít, k displeji :9731 se nelze připojit.\n";
    }

    void saysSoInOneLineAndExitsWithTwo()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const char *name : { "csdat.vrn", "ruddat.vrn" })
            QVERIFY(QFile::copy(
                QStringLiteral(VUVEDIDA_SAMPLE_DICTIONARY_DIR "/") + name, folder.filePath(name)));

        // The rest of the environment is inherited; these three go, or the desktop or platform
        // plugin of the test run would decide the outcome.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(name);
        if (!display.isEmpty())
            environment.insert("DISPLAY", display);
        if (!platform.isEmpty())
            environment.insert("QT_QPA_PLATFORM", platform);
        // Home and XDG paths lead into the temporary folder, which keeps the user's own settings
        // out of the run.
        environment.insert("HOME", folder.path());
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("XDG_DATA_HOME", folder.filePath("data"));
        environment.insert("XDG_CACHE_HOME", folder.filePath("cache"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        program.start(QStringLiteral(VUVEDIDA_PATH), arguments);
        // False also when the program could not start; the minute bounds one that stays running.
        QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash such as an abort.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        // The whole error output is compared, so one extra warning line fails the row.
        QCOMPARE(err, message);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }
};

// Without a GUI application the test itself needs no display.
QTEST_GUILESS_MAIN(TestStartWithoutDisplay)
#include "test_start_without_display.moc"
