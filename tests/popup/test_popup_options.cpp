// The command line of the popup and of its shortcut.
#include <QTest>

#include "desktop/start_options.h"

// Passes argument lists straight to parseStartArguments and checks the options that come back; no
// popup is opened and no shortcut is bound.
class TestPopupOptions : public QObject
{
    Q_OBJECT

private slots:
    void readsThePopupsOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("bindShortcut");
        QTest::newRow("the popup") << QStringList { "--selection" } << false << true << false;
        QTest::newRow("the shortcut") << QStringList { "--bind-shortcut" } << false << false << true;
        // From here on the rows fail, yet the flags stay set: the option is still recorded when
        // what stands beside it makes the command line invalid.
        QTest::newRow("a word besides") << QStringList { "--selection", "pes" } << true << true << false;
        QTest::newRow("the right pane besides")
            << QStringList { "--reverse", "pes", "--selection" } << true << true << false;
        // The option that clashes may come first, so the order of the arguments does not save the
        // line.
        QTest::newRow("the hidden start besides")
            << QStringList { "--service", "--bind-shortcut" } << true << false << true;
        QTest::newRow("both") << QStringList { "--selection", "--bind-shortcut" } << true << true << true;
    }

    void readsThePopupsOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, fails);
        QFETCH(bool, selection);
        QFETCH(bool, bindShortcut);
        const StartOptions options = parseStartArguments(arguments);
        QCOMPARE(options.action, fails ? StartOptions::Action::Fail : StartOptions::Action::Run);
        // An error text is there exactly when the action is Fail, so a refused command line can
        // say why.
        QCOMPARE(options.error.isEmpty(), !fails);
        QCOMPARE(options.selection, selection);
        QCOMPARE(options.bindShortcut, bindShortcut);
    }

    // Looks for the option names only, which leaves the wording of the help free.
    void theHelpNamesThem()
    {
        QVERIFY(startHelpText().contains(QStringLiteral("--selection")));
        QVERIFY(startHelpText().contains(QStringLiteral("--bind-shortcut")));
    }
};

// Parsing needs no windows, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPopupOptions)
#include "test_popup_options.moc"
