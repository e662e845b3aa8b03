// The program on a session bus of the test's own, called as the desktop calls it: GNOME Shell through
// gdbus, KRunner through dbus-send, a second start as the real program, and a copy that the bus starts
// itself when nobody holds the application's name.
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "app/window_on_desktop.h"
#include "core/dictionary_core.h"
#include "desktop/desktop_service.h"
#include "desktop/start_options.h"
#include "dictionary/loaded_dictionary.h"
#include "storage/settings/settings.h"
#include "support/dictionary_fixture.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/simple_combo_box.h"

namespace {

// Each entry is "Czech|Rudlec". The order matters, because result ids carry positions: pes is
// second here and its id is f1:pes, žlutý is fourth and has f3:žlutý. Ids of the other direction
// follow another order, as ptáček stands first here but is expected as r5:ptáček. Inserting or
// moving a pair changes the ids written out in the tests, and entry 1 is also replaced by position
// in rewriteInPlaceKeepingSizeAndTime().
const QStringList kPairs = { "kos|ptáček", "pes|hafan", "pesan|čokl", "žlutý|zlaťák", "Žluťásek|kanárek",
    "kočka|mňaukna", "dobrou chuť|mňamka", "dobrou noc|žvanec" };

// A tool run to its end while this process goes on answering on the bus.
struct ToolRun
{
    // Stays -1 when the tool did not start or did not end in time, so a comparison with 0 fails. A
    // test that expects a failing call has to look at the output too, since -1 is also "not 0".
    int exitCode = -1;
    QString output;
};

// The wait goes through QSignalSpy, which runs the event loop. In most tests the service being
// called lives in this very process, so a blocking waitForFinished() would leave the tool waiting
// for an answer that cannot be given.
ToolRun runTool(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    // The tools print a D-Bus error to the error channel; merged, it ends up in the output that
    // tests search and print on failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // Attached before the start, so that the end of a quick tool is recorded.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    // Leaving here destroys the QProcess, which kills a tool that is still running after 60
    // seconds.
    if (!process.waitForStarted() || !finished.wait(60000))
        return {};
    return { process.exitCode(), QString::fromUtf8(process.readAll()) };
}

// Each entry of arguments is one parameter of the method, written as GVariant text. The reply
// comes back as GVariant text as well, which quotedStrings() takes apart.
ToolRun gdbus(const QString &path, const QString &method, const QStringList &arguments)
{
    return runTool(QStringLiteral("gdbus"),
        QStringList { QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
            kApplicationId, QStringLiteral("--object-path"), path, QStringLiteral("--method"), method }
            + arguments);
}

// Returns what stands between single quotes, in the printed order: "(['f1:pes', 'f2:pesan'],)"
// gives f1:pes and f2:pesan, and an empty array gives an empty list. Keys and values of a
// dictionary come out alike. It relies on texts without an apostrophe, which would end a match
// early.
QStringList quotedStrings(const QString &output)
{
    QStringList strings;
    const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    for (auto match = quoted.globalMatch(output); match.hasNext();)
        strings.append(match.next().captured(1));
    return strings;
}

// Writes an array for the gdbus command line: pes and pesan become ['pes', 'pesan'], and no
// strings become []. Nothing is escaped, so the texts must hold no apostrophe or backslash.
QString gvariantStrings(const QStringList &strings)
{
    QStringList quoted;
    for (const QString &text : strings)
        quoted.append(QLatin1Char('\'') + text + QLatin1Char('\''));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The path is compiled in by the build and has to be a string literal for QStringLiteral to accept
// it.
QString programPath()
{
    return QStringLiteral(VUVEDIDA_PATH);
}

} // namespace

// One private bus serves the whole run, while folder, dictionary, window and connection are made
// anew for each test. Most tests publish a DesktopService from this process and call it through
// the command-line tools; the last two leave the name free, so that the bus starts the installed
// copy. Qt Test runs the slots in the order of declaration, and the files under m_root stay from
// one test to the next.
class TestDesktopBus : public QObject
{
    Q_OBJECT

private slots:
    // Prepares the installed program, the service file and the bus configuration before the daemon
    // starts, since the daemon reads them. A QSKIP here skips all tests of the class.
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (package dbus-daemon): no session bus to test on");
        for (const char *tool : { "gdbus", "dbus-send" }) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(
                    QStringLiteral("%1 is not installed: nothing calls the program as the desktop does")
                        .arg(QLatin1String(tool))));
        }
        QVERIFY(m_root.isValid());
        layOutInstalledProgram();

        // The bus starts the installed copy itself, as the session bus does on the desktop; what it
        // starts inherits the bus's environment.
        const QString services = m_root.filePath(QStringLiteral("services"));
        QVERIFY(QDir().mkpath(services));
        // The name has to be the one the tests call as kApplicationId; otherwise a call while
        // nobody holds that name would start nothing.
        QFile service(services + QStringLiteral("/cz.velkoran.vuvedida.service"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=cz.velkoran.vuvedida\nExec="
            + QFile::encodeName(installedProgram()) + " --service\n");
        // Closing writes out the buffered text before the daemon looks for it.
        service.close();
        QFile config(m_root.filePath(QStringLiteral("session.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The only service folder is the one just made, so nothing installed on the machine can be
        // started on this bus. With unix:tmpdir the daemon picks the socket's name itself, which
        // is why the address has to be read back from it.
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>\n"
                     "<servicedir>"
            + QFile::encodeName(services)
            + "</servicedir>\n"
              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();

        // The XDG folders point into m_root, so a copy started by the bus works there and not in
        // the home of whoever runs the tests. The variables are set for the daemon alone: this
        // process and the tools it starts keep their own, and a test that needs the same cache
        // folder sets it again.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setWorkingDirectory(QStringLiteral("/"));
        // With --nofork the daemon stays the child that m_daemon knows, so cleanupTestCase() can
        // see its state and end it. The address goes to descriptor 1, the standard output read
        // below.
        m_daemon.start(daemon,
            { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        QVERIFY(m_daemon.waitForStarted());
        // The address line comes only after the daemon has set up its socket, so having it also
        // means that the bus can be reached.
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 30000);
        const QByteArray address = m_daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Processes started from now on inherit this address, which is how gdbus, dbus-send and
        // the program find the test's bus. init() reads it from here as well.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    // Gives the program's folder its write permission back; without it QTemporaryDir could not
    // remove the file inside. Runs after a skip too, when the daemon was never started, hence the
    // check of its state.
    void cleanupTestCase()
    {
        QFile::setPermissions(m_root.filePath(QStringLiteral("usr/bin")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    // Builds the state from the bottom up: the folder and its files, the dictionary on them, the
    // window on the dictionary, the desktop side on the window. The dictionary is opened as ".",
    // so the current folder must already be the test's.
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary(kPairs);
        // The window keeps a pointer to the dictionary, so an old window has to go before the next
        // line replaces the dictionary under it.
        m_window.reset();
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_window = std::make_unique<TForm1>(m_dictionary.get());
        m_onDesktop = std::make_unique<WindowOnDesktop>(*m_window);
        // Qt keeps connections by name. A new number each time gives a new connection, without the
        // bus names and objects that an earlier test registered.
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                QStringLiteral("test%1").arg(++m_connections)));
        QVERIFY(m_bus->isConnected());
    }

    // Takes things down in the opposite order: the service first, since it was given the window's
    // core, the desktop side and the connection. The dictionary stays until the next init(), so it
    // outlives the window.
    void cleanup()
    {
        m_service.reset();
        // The name is read while the connection object still exists. Qt closes a connection only
        // when the last object referring to it is gone, so m_bus is dropped as well; once it is
        // closed, the bus frees the names it held, and later tests need the application's name
        // free.
        const QString name = m_bus->name();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(name);
        m_onDesktop.reset();
        m_window.reset();
        m_folder.reset();
    }

    void theSearchAnswersAsGnomeShellAsks_data()
    {
        QTest::addColumn<QStringList>("terms");
        // The results in order, each "word - translation", the Rudlec ones marked with "<".
        QTest::addColumn<QStringList>("expected");
        // Both words begin with "pes", and the one that equals the term is expected first.
        QTest::newRow("Czech word, exact one first")
            << QStringList { "pes" } << QStringList { "pes - hafan", "pesan - čokl" };
        QTest::newRow("without diacritics") << QStringList { "zluty" } << QStringList { "žlutý - zlaťák" };
        // Compared without case and diacritics, "ZLU" begins both žlutý and Žluťásek, while
        // "zluty" in the row above fits only the first.
        QTest::newRow("capitals, both words")
            << QStringList { "ZLU" } << QStringList { "žlutý - zlaťák", "Žluťásek - kanárek" };
        // No Czech word begins with "zla" even without diacritics, so the answer comes from the
        // Rudlec side alone.
        QTest::newRow("Rudlec word") << QStringList { "zla" } << QStringList { "< zlaťák - žlutý" };
        QTest::newRow("Rudlec word with diacritics")
            << QStringList { "kanárek" } << QStringList { "< kanárek - Žluťásek" };
        QTest::newRow("nothing") << QStringList { "xyz" } << QStringList();
    }

    // Follows the shell's own sequence: the ids for the terms, the ids narrowed by the next terms,
    // then the details of those ids. Each call is fed with the output of the first one.
    void theSearchAnswersAsGnomeShellAsks()
    {
        QFETCH(QStringList, terms);
        QFETCH(QStringList, expected);
        publishHidden();

        const ToolRun initial = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.GetInitialResultSet"),
            { gvariantStrings(terms) });
        QCOMPARE(initial.exitCode, 0);
        const QStringList ids = quotedStrings(initial.output);
        const ToolRun sub = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.GetSubsearchResultSet"),
            { gvariantStrings(ids), gvariantStrings(terms) });
        // Narrowing a result by the same terms must keep all of it, in the same order.
        QCOMPARE(quotedStrings(sub.output), ids);

        const ToolRun metas = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.GetResultMetas"), { gvariantStrings(ids) });
        QCOMPARE(metas.exitCode, 0);
        QStringList shown;
        // gdbus prints a dictionary's keys in their order.
        const QRegularExpression meta(QStringLiteral(
            "'description': <'([^']*)'>, 'gicon': <'vuvedida'>, 'id': <'([^']*)'>, 'name': <'([^']*)'>"));
        // The pattern needs the four keys side by side. A further key sorted between them would
        // stop the match, and the result would be missing from the list.
        for (auto match = meta.globalMatch(metas.output); match.hasNext();) {
            const QRegularExpressionMatch one = match.next();
            // Turns a result back into the form of the expected column. An id beginning with "r",
            // with the name zlaťák and the description žlutý, becomes "< zlaťák - žlutý".
            shown.append((one.captured(2).startsWith(QLatin1Char('r')) ? QStringLiteral("< ") : QString())
                + one.captured(3) + QStringLiteral(" - ") + one.captured(1));
        }
        QCOMPARE(shown, expected);
        // Answering a search must not bring up the window; only an activation may.
        QVERIFY(!m_window->isVisible());
    }

    // A text that begins no word of either direction is answered with what the panes would suggest,
    // by both providers.
    void aWordThatBeginsNothingFindsItsSuggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        QTest::newRow("diacritics left out") << "kocka"
                                             << "f5:kočka";
        // Without diacritics ptáček is "ptacek"; the typed text has its last two letters the other
        // way round.
        QTest::newRow("two letters swapped, a Rudlec word") << "ptacke"
                                                            << "r5:ptáček";
    }

    void aWordThatBeginsNothingFindsItsSuggestions()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        publishHidden();
        const ToolRun initial = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.GetInitialResultSet"),
            { gvariantStrings({ typed }) });
        QCOMPARE(initial.exitCode, 0);
        // Only the first suggestion is checked. value(0) gives an empty string when there are
        // none, so the comparison fails instead of reading past the end.
        QCOMPARE(quotedStrings(initial.output).value(0), id);
        const ToolRun match = runTool(QStringLiteral("dbus-send"),
            { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=") + kApplicationId, kRunnerPath,
                QStringLiteral("org.kde.krunner1.Match"), QStringLiteral("string:") + typed });
        QCOMPARE(match.exitCode, 0);
        // The id is looked for as the first string of a struct, at the start of a line, so the
        // same text in another field does not count. Unlike the check above, this accepts the id
        // at any place among the matches.
        QVERIFY2(match.output.contains(QRegularExpression(
                     QStringLiteral("^\\s+struct \\{\\s+string \"%1\"").arg(QRegularExpression::escape(id)),
                     QRegularExpression::MultilineOption)),
            qPrintable(match.output));
    }

    // GNOME Shell asks for the pairs of the results it shows; ids that name no pair cost a look in the
    // index each, and no more than a page of them is looked at.
    void manyUnknownIdsAreCutToAPage()
    {
        publishHidden();
        // A known id stands on either side of the unknown ones: f1:pes at the front must be
        // answered, r1:hafan behind 10000 others must not. Position 9 lies past the eight pairs,
        // and "qq" is no word.
        QStringList ids { QStringLiteral("f1:pes") };
        // The whole array is a single command-line argument of about 90000 bytes (10000 times the
        // 9 characters of 'f9:qq' with its comma and space). Linux takes at most 128 KiB in one
        // argument, so much longer ids or many more of them would keep gdbus from starting.
        for (int i = 0; i < 10000; ++i)
            ids.append(QStringLiteral("f9:qq"));
        ids.append(QStringLiteral("r1:hafan"));
        const ToolRun metas = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.GetResultMetas"), { gvariantStrings(ids) });
        QVERIFY2(metas.exitCode == 0, qPrintable(metas.output.left(500)));
        QVERIFY2(metas.output.contains(QStringLiteral("'name': <'pes'>")), qPrintable(metas.output));
        QVERIFY2(!metas.output.contains(QStringLiteral("'name': <'hafan'>")), qPrintable(metas.output));
        QVERIFY(!m_window->isVisible());
    }

    // The desktop's search answers from the dictionary alone: no window is made, and a result that
    // would be shown in one is left unshown.
    void theSearchNeedsNoWindow()
    {
        // The window made by init() has to go, or the check for top-level widgets at the end would
        // find it.
        m_window.reset();
        LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
        dictionary.LoadDictionary();
        DictionaryCore core(dictionary, m_folder->filePath(QStringLiteral("history.json")));
        // The null pointer stands for the missing window. The service is declared after the core
        // and the dictionary, so it is destroyed before them.
        DesktopService service(core, nullptr, *m_bus, true);
        QVERIFY(service.publish(kApplicationId));

        const ToolRun initial = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.GetInitialResultSet"),
            { QStringLiteral("['pe']") });
        QCOMPARE(quotedStrings(initial.output), QStringList({ "f1:pes", "f2:pesan" }));
        const ToolRun metas
            = gdbus(kSearchProviderPath, QStringLiteral("org.gnome.Shell.SearchProvider2.GetResultMetas"),
                { QStringLiteral("['r1:hafan']") });
        QVERIFY2(metas.output.contains(QStringLiteral("'description': <'pes'>")), qPrintable(metas.output));
        // Both methods would normally open the window. Without one they still have to answer with
        // success, not with an error.
        for (const QString &method : { QStringLiteral("ActivateResult"), QStringLiteral("LaunchSearch") }) {
            const QStringList arguments = method == QLatin1String("ActivateResult")
                ? QStringList { QStringLiteral("f1:pes"), QStringLiteral("['pe']"), QStringLiteral("0") }
                : QStringList { QStringLiteral("['pe']"), QStringLiteral("0") };
            const ToolRun run = gdbus(
                kSearchProviderPath, QStringLiteral("org.gnome.Shell.SearchProvider2.") + method, arguments);
            QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        }
        // topLevelWidgets() lists hidden widgets too, so a window made but never shown would be
        // caught as well.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void theRunnerAnswersAsKRunnerAsks()
    {
        publishHidden();
        const ToolRun match = runTool(QStringLiteral("dbus-send"),
            { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=") + kApplicationId, kRunnerPath,
                QStringLiteral("org.kde.krunner1.Match"), QStringLiteral("string:ZLUTY") });
        // "ZLUTY" equals žlutý once case and diacritics are set aside, and does not begin
        // Žluťásek, which is therefore checked to be absent further down.
        QCOMPARE(match.exitCode, 0);
        // id, text, icon, type (exact: 100), relevance, then the translation as the subtext.
        QVERIFY2(match.output.contains(QRegularExpression(QStringLiteral(
                     "string \"f3:žlutý\"\\s+string \"žlutý\"\\s+string \"vuvedida\"\\s+int32 100"))),
            qPrintable(match.output));
        QVERIFY2(match.output.contains(QRegularExpression(
                     QStringLiteral("string \"subtext\"\\s+variant\\s+string \"zlaťák\""))),
            qPrintable(match.output));
        QVERIFY(!match.output.contains(QStringLiteral("Žluťásek")));

        const ToolRun actions = runTool(QStringLiteral("dbus-send"),
            { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=") + kApplicationId, kRunnerPath,
                QStringLiteral("org.kde.krunner1.Actions") });
        QVERIFY2(actions.output.contains(QStringLiteral("string \"Kopírovat\"")), qPrintable(actions.output));
    }

    // For gdbus the call column holds the object path, the method and then its arguments; for
    // dbus-send it is the end of the command line as it stands. "gdbus-later" is no program: it
    // makes the test call gdbus and hand over the window only afterwards.
    void activationOpensTheWindowOnTheWord_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("call");
        QTest::addColumn<bool>("rightPane");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("translation");

        QTest::newRow("GNOME Shell: a result")
            << "gdbus"
            << QStringList { kSearchProviderPath, "org.gnome.Shell.SearchProvider2.ActivateResult", "f1:pes",
                   "['pes']", "0" }
            << false << "pes"
            << "hafan";
        // The number in the id no longer fits the word. The window must still open on zlaťák, so
        // the word in the id has to decide.
        QTest::newRow("GNOME Shell: a result the dictionary has moved")
            << "gdbus"
            << QStringList { kSearchProviderPath, "org.gnome.Shell.SearchProvider2.ActivateResult",
                   "r0:zlaťák", "['zla']", "0" }
            << true << "zlaťák"
            << "žlutý";
        // LaunchSearch gets typed terms and no id; "pesa" has to be completed to pesan, the only
        // word it begins.
        QTest::newRow("GNOME Shell: the search in the program")
            << "gdbus"
            << QStringList { kSearchProviderPath, "org.gnome.Shell.SearchProvider2.LaunchSearch", "['pesa']",
                   "0" }
            << false << "pesan"
            << "čokl";
        QTest::newRow("KRunner: a match")
            << "dbus-send"
            << QStringList { kRunnerPath, "org.kde.krunner1.Run", "string:r1:hafan", "string:" } << true
            << "hafan"
            << "pes";
        // The call that a second start makes, sent by hand: the action's name, its parameter
        // wrapped as a variant in an array, and empty platform data. "lookup-reverse" leads to the
        // right pane, where "ptá" is completed to ptáček.
        QTest::newRow("a second start with a word")
            << "gdbus"
            << QStringList { kApplicationPath, "org.freedesktop.Application.ActivateAction", "lookup-reverse",
                   "[<'ptá'>]", "{}" }
            << true << "ptáček"
            << "kos";
        // A copy that the bus starts with a sound look-up cache is on the bus before its window is made.
        QTest::newRow("a result, the window made after")
            << "gdbus-later"
            << QStringList { kSearchProviderPath, "org.gnome.Shell.SearchProvider2.ActivateResult", "f1:pes",
                   "['pes']", "0" }
            << false << "pes"
            << "hafan";
        QTest::newRow("a second start with a word, the window made after")
            << "gdbus-later"
            << QStringList { kApplicationPath, "org.freedesktop.Application.ActivateAction", "lookup-reverse",
                   "[<'ptá'>]", "{}" }
            << true << "ptáček"
            << "kos";
    }

    void activationOpensTheWindowOnTheWord()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, call);
        QFETCH(bool, rightPane);
        QFETCH(QString, word);
        QFETCH(QString, translation);
        const bool windowLater = tool == QLatin1String("gdbus-later");
        if (windowLater) {
            // The service gets no window yet and is told to expect one before it is published, so
            // a call that comes right after publishing already finds it waiting.
            m_service = std::make_unique<DesktopService>(m_window->core(), nullptr, *m_bus, true);
            m_service->awaitWindow();
            QVERIFY(m_service->publish(kApplicationId));
        } else {
            publishHidden();
        }

        // The prefix covers both "gdbus" and "gdbus-later". From the third entry on, the call
        // holds the method's arguments.
        const ToolRun run = tool.startsWith(QLatin1String("gdbus"))
            ? gdbus(call.at(0), call.at(1), call.mid(2))
            : runTool(tool,
                QStringList { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=") + kApplicationId }
                    + call);
        // In the "later" rows the call must succeed although there is no window yet; the caller is
        // not kept waiting for it.
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        if (windowLater) {
            // Kept until the window is there, then shown.
            QVERIFY(!m_window->isVisible());
            m_service->setWindow(m_onDesktop.get());
        }

        // Showing and activating pass through the event loop, so both are polled for and not
        // expected at once.
        QTRY_VERIFY(m_window->isVisible());
        QTRY_VERIFY(m_window->isActiveWindow());
        const SimpleComboBox *box = rightPane ? m_window->ComboBox2 : m_window->ComboBox1;
        QCOMPARE(box->text(), word);
        // The list has to stand on the word too; the text alone could be there without a selected
        // entry.
        QCOMPARE(box->itemText(box->currentIndex()), word);
        QCOMPARE((rightPane ? m_window->LabelCZ2 : m_window->LabelRUD1)->text(), translation);
        QVERIFY(box->lineEdit()->hasFocus());
    }

    // A click on the provider's icon in GNOME Shell's overview: the program opens on the whole text as
    // it was typed, in the pane of the direction whose word the overview listed first.
    void theSearchGoesOnInTheProgram_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("rightPane");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("translation");
        QTest::newRow("a Rudlec word") << "['hafan']" << true << "hafan"
                                       << "pes";
        // "dobrou" alone completes to "dobrou chuť".
        QTest::newRow("two terms") << "['dobrou', 'noc']" << false << "dobrou noc"
                                   << "žvanec";
    }

    void theSearchGoesOnInTheProgram()
    {
        QFETCH(QString, terms);
        QFETCH(bool, rightPane);
        QFETCH(QString, word);
        QFETCH(QString, translation);
        publishHidden();

        // The terms are handed over as typed GVariant text, and the program has to join them:
        // 'dobrou' and 'noc' must open on "dobrou noc".
        const ToolRun run = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.LaunchSearch"), { terms, QStringLiteral("0") });
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QTRY_VERIFY(m_window->isVisible());
        QTRY_VERIFY(m_window->isActiveWindow());
        const SimpleComboBox *box = rightPane ? m_window->ComboBox2 : m_window->ComboBox1;
        QCOMPARE(box->text(), word);
        QCOMPARE(box->itemText(box->currentIndex()), word);
        QCOMPARE((rightPane ? m_window->LabelCZ2 : m_window->LabelRUD1)->text(), translation);
        QVERIFY(box->lineEdit()->hasFocus());
        // The search belongs to one direction, so the other pane stays empty.
        QCOMPARE((rightPane ? m_window->ComboBox1 : m_window->ComboBox2)->text(), QString());
    }

    void anUnknownActionIsRefused()
    {
        publishHidden();
        const ToolRun run
            = gdbus(kApplicationPath, QStringLiteral("org.freedesktop.Application.ActivateAction"),
                { QStringLiteral("quit"), QStringLiteral("[]"), QStringLiteral("{}") });
        QVERIFY(run.exitCode != 0);
        // The message shows that the service itself refused the action; the exit code alone would
        // also differ from 0 if gdbus had failed for another reason.
        QVERIFY2(run.output.contains(QStringLiteral("Neznámá akce quit")), qPrintable(run.output));
        QVERIFY(!m_window->isVisible());
    }

    // The idle time is cut to 200 ms for the test. The event loop does not run between publishing
    // and attaching the spy, so the signal cannot slip by in between.
    void aHiddenCopyLeavesWhenNobodyAsks()
    {
        m_service = std::make_unique<DesktopService>(
            m_window->core(), m_onDesktop.get(), *m_bus, true, std::chrono::milliseconds(200));
        QVERIFY(m_service->publish(kApplicationId));
        QSignalSpy left(m_service.get(), &DesktopService::idleTimeElapsed);
        QVERIFY(left.wait(30000));
        QVERIFY(!m_window->isVisible());
    }

    void aShownWindowKeepsTheCopy()
    {
        m_service = std::make_unique<DesktopService>(
            m_window->core(), m_onDesktop.get(), *m_bus, true, std::chrono::milliseconds(200));
        QVERIFY(m_service->publish(kApplicationId));
        QSignalSpy left(m_service.get(), &DesktopService::idleTimeElapsed);
        QCOMPARE(gdbus(kApplicationPath, QStringLiteral("org.freedesktop.Application.Activate"),
                     { QStringLiteral("{}") })
                     .exitCode,
            0);
        QTRY_VERIFY(m_window->isVisible());
        // One second is five idle times of 200 ms, counted from when the window is visible. A
        // service that went on counting with its window shown would signal within it.
        QVERIFY(!left.wait(1000));
    }

    // Each row is a command line and what the first program's window has to show afterwards. An
    // empty translation means that the label is not checked.
    void aSecondStartOnTheSameFolderHandsOverAndExits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("rightPane");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("translation");
        QTest::newRow("no word") << QStringList() << false << QString() << QString();
        QTest::newRow("a word, completed") << QStringList { "pe" } << false << "pes"
                                           << "hafan";
        // Nothing begins with "pesan x": the pane takes its first suggestion, as Enter would.
        QTest::newRow("a word of two parts") << QStringList { "pesan", "x" } << false << "pesan"
                                             << "čokl";
        QTest::newRow("the right pane") << QStringList { "--reverse", "zla" } << true << "zlaťák"
                                        << "žlutý";
    }

    void aSecondStartOnTheSameFolderHandsOverAndExits()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, rightPane);
        QFETCH(QString, word);
        QFETCH(QString, translation);
        m_service = std::make_unique<DesktopService>(m_window->core(), m_onDesktop.get(), *m_bus, false);
        // The name is derived from the dictionary's folder and the user's folder. The second start
        // runs in the same folder and arrives at the same name, which is how it finds this
        // service.
        QVERIFY(m_service->publish(busNameForFolder(m_folder->path(), developmentUserFolder())));
        m_window->show();
        // Another window has the focus when the second start comes.
        QWidget elsewhere;
        // Takes the focus away first. Without this the window might be active already, and the
        // check after the second start would prove nothing.
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(elsewhere.isActiveWindow());

        // runTool() also waits for the end of the program, so an exit code of 0 shows that it left
        // after handing over and did not open a window of its own to stay.
        const ToolRun second = runTool(programPath(), arguments, m_folder->path());
        QVERIFY2(second.exitCode == 0, qPrintable(second.output));

        QTRY_VERIFY(m_window->isActiveWindow());
        const SimpleComboBox *box = rightPane ? m_window->ComboBox2 : m_window->ComboBox1;
        QCOMPARE(box->text(), word);
        if (!translation.isEmpty())
            QCOMPARE((rightPane ? m_window->LabelCZ2 : m_window->LabelRUD1)->text(), translation);
    }

    void aStartOnAnotherFolderRunsBeside()
    {
        m_service = std::make_unique<DesktopService>(m_window->core(), m_onDesktop.get(), *m_bus, false);
        QVERIFY(m_service->publish(busNameForFolder(m_folder->path(), developmentUserFolder())));
        m_window->show();
        const QString other = m_folder->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        // Both directions are copied, so the second folder holds a complete dictionary of its own.
        // It lies inside the test's folder but must still count as another one.
        QVERIFY(QFile::copy(
            m_folder->filePath(QStringLiteral("csdat.vrn")), other + QStringLiteral("/csdat.vrn")));
        QVERIFY(QFile::copy(
            m_folder->filePath(QStringLiteral("ruddat.vrn")), other + QStringLiteral("/ruddat.vrn")));

        // Started directly and not through runTool(), since this program is expected to keep
        // running.
        QProcess beside;
        beside.setWorkingDirectory(other);
        beside.start(programPath(), { QStringLiteral("kos") });
        QVERIFY(beside.waitForStarted());
        const QString otherName = busNameForFolder(other, developmentUserFolder());
        // The bus name of the other folder shows that the second program has come up on its own.
        // The loop also lets this process go on answering in the meantime.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus->interface()->isServiceRegistered(otherName).value(), 30000);
        QCOMPARE(beside.state(), QProcess::Running);
        // The word "kos" was meant for the other program; an empty box shows that it was not
        // handed to this one.
        QCOMPARE(m_window->ComboBox1->text(), QString());
        beside.terminate();
        QVERIFY(beside.waitForFinished());
    }

    // Runs before the test below that writes a dictionary into data/vuvedida, so the file found
    // there can only have come from the started program.
    void theBusStartsTheProgramForTheFirstQuestion()
    {
        // Nobody holds the name: the bus starts the installed program, hidden, from "/", on the user's
        // own dictionary, which it fills with the demo that the installation ships.
        QVERIFY(!m_bus->interface()->isServiceRegistered(kApplicationId).value());
        const ToolRun initial = gdbus(kSearchProviderPath,
            QStringLiteral("org.gnome.Shell.SearchProvider2.GetInitialResultSet"),
            { QStringLiteral("['zluty']") });
        QVERIFY2(initial.exitCode == 0, qPrintable(initial.output));
        QCOMPARE(quotedStrings(initial.output), QStringList { "f3:žlutý" });
        // Remembered to tell later whether the same process still holds the name.
        const QDBusReply<uint> pid = m_bus->interface()->servicePid(kApplicationId);
        QVERIFY(pid.isValid());
        QVERIFY(QFileInfo::exists(m_root.filePath(QStringLiteral("data/vuvedida/csdat.vrn"))));

        const ToolRun reverse = runTool(QStringLiteral("dbus-send"),
            { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=") + kApplicationId, kRunnerPath,
                QStringLiteral("org.kde.krunner1.Match"), QStringLiteral("string:hafa") });
        QVERIFY2(reverse.output.contains(QStringLiteral("string \"r1:hafan\"")), qPrintable(reverse.output));

        // A start from a terminal in "/" reaches the same copy, which shows its window on the word.
        const ToolRun start = runTool(installedProgram(), { QStringLiteral("pe") }, QStringLiteral("/"));
        QVERIFY2(start.exitCode == 0, qPrintable(start.output));
        // The same process id means that the terminal start handed its word over and did not take
        // the name itself.
        QCOMPARE(m_bus->interface()->servicePid(kApplicationId).value(), pid.value());
        // The copy is a child of the daemon, not of this process, so it cannot be waited for
        // through QProcess. It counts as gone once its name is off the bus.
        QCOMPARE(::kill(pid_t(pid.value()), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_bus->interface()->isServiceRegistered(kApplicationId).value(), 30000);
    }

    // The user's dictionary with the look-up cache that vuvedida-db wrote, then as each row leaves it.
    void aCopyTheBusStartsAnswersAsItsLoadedDictionary_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::newRow("a sound cache") << "sound";
        QTest::newRow("the dictionary changed behind the cache, same size and time") << "stale";
        QTest::newRow("a truncated cache") << "truncated";
    }
    // The answers expected are worked out here from the same files, loaded in full, and compared
    // with those of the copy on the bus. A cache that is out of date or damaged must make no
    // difference to them.
    void aCopyTheBusStartsAnswersAsItsLoadedDictionary()
    {
        QFETCH(QString, cache);
        // The user's folder as seen by a copy from the bus, whose XDG_DATA_HOME was set for the
        // daemon to data under m_root.
        const QString folder = m_root.filePath(QStringLiteral("data/vuvedida"));
        QVERIFY(QDir().mkpath(folder));
        // writeDictionary() writes into the current folder, so the process moves there for the
        // time of the test.
        QDir::setCurrent(folder);
        fixture::writeDictionary(kPairs);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The same cache folder as the daemon's. Otherwise vuvedida-db would leave its cache where
        // the started copy does not look, and the rows would test nothing.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
        // One look-up in each direction, so that both get a cache; the truncated row counts on
        // exactly two files.
        for (const QStringList &lookup : { QStringList { "lookup", "--first", "kos" },
                 QStringList { "lookup", "--first", "--reverse", "hafan" } }) {
            QProcess tool;
            tool.setProcessEnvironment(environment);
            tool.setWorkingDirectory(folder);
            tool.start(QStringLiteral(VUVEDIDA_DB_PATH), lookup);
            QVERIFY(tool.waitForFinished(60000));
            QCOMPARE(tool.exitCode(), 0);
        }
        const QString forward = QDir(folder).filePath(kForwardDictionaryFile);
        if (cache == QLatin1String("stale")) {
            // After this the cache still says hafan for pes while the file says something else,
            // and neither size nor modification time gives it away.
            QVERIFY(rewriteInPlaceKeepingSizeAndTime(forward));
        } else if (cache == QLatin1String("truncated")) {
            const QDir caches(m_root.filePath(QStringLiteral("cache/vuvedida/lookup")));
            const QStringList files = caches.entryList({ QStringLiteral("*.cache") }, QDir::Files);
            QCOMPARE(files.size(), 2);
            for (const QString &file : files)
                QVERIFY(QFile::resize(caches.filePath(file), QFileInfo(caches.filePath(file)).size() / 2));
        }

        // The answers of the dictionary loaded in full.
        LoadedDictionary dictionary { DictionaryFolder(folder) };
        // Loaded after the files were changed, so in the stale row the expected translation of pes
        // is already the new one.
        dictionary.LoadDictionary();
        DictionaryCore core(dictionary, m_folder->filePath(QStringLiteral("history.json")));
        // A whole word, a beginning of words, a mistyped word that gets suggestions, two terms
        // taken together, and a text meant to find nothing.
        const QList<QStringList> questions { { "pes" }, { "pe" }, { "ptacke" }, { "dobrou", "noc" },
            { "qqqq" } };
        QVERIFY(!m_bus->interface()->isServiceRegistered(kApplicationId).value());
        for (const QStringList &terms : questions) {
            const std::vector<DesktopSearch::Result> expected = core.search(terms);
            QStringList ids;
            QStringList metas;
            for (const DesktopSearch::Result &result : expected) {
                ids.append(result.id);
                // The keys stand in the order gdbus prints them, since quotedStrings() returns
                // keys and values in one list. For f1:pes that is description, hafan, gicon,
                // vuvedida, id, f1:pes, name, pes.
                metas += QStringList { "description", result.translation, "gicon", "vuvedida", "id",
                    result.id, "name", result.word };
            }
            // The first question starts the copy.
            const ToolRun initial = gdbus(kSearchProviderPath,
                QStringLiteral("org.gnome.Shell.SearchProvider2.GetInitialResultSet"),
                { gvariantStrings(terms) });
            QVERIFY2(initial.exitCode == 0, qPrintable(initial.output));
            QCOMPARE(quotedStrings(initial.output), ids);
            const ToolRun shown = gdbus(kSearchProviderPath,
                QStringLiteral("org.gnome.Shell.SearchProvider2.GetResultMetas"), { gvariantStrings(ids) });
            QVERIFY2(shown.exitCode == 0, qPrintable(shown.output));
            QCOMPARE(quotedStrings(shown.output), metas);
        }
        const QDBusReply<uint> pid = m_bus->interface()->servicePid(kApplicationId);
        QVERIFY(pid.isValid());
        // The copy has to end before the next row, which needs a new one that opens the changed
        // files from the start.
        QCOMPARE(::kill(pid_t(pid.value()), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_bus->interface()->isServiceRegistered(kApplicationId).value(), 30000);
        QDir::setCurrent(m_folder->path());
    }

private:
    // Writes the dictionary file at path again, in place, with one letter of a translation changed
    // where that keeps the compressed size, and its modification time as it was.
    static bool rewriteInPlaceKeepingSizeAndTime(const QString &path)
    {
        struct stat before;
        if (::stat(QFile::encodeName(path).constData(), &before) != 0)
            return false;
        const QTemporaryDir other;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(other.path());
        QByteArray bytes;
        // The letter n is left out, because hafan is the translation already in the file.
        for (const QChar letter : QStringLiteral("bcdfghjklmoprstuvz")) {
            QStringList changed = kPairs;
            changed[1] = QStringLiteral("pes|hafa") + letter;
            fixture::writeDictionary(changed);
            // The path is relative: it names the file just written in the temporary folder, not
            // the one to be replaced.
            QFile file(kForwardDictionaryFile);
            if (file.open(QIODevice::ReadOnly) && file.size() == before.st_size) {
                bytes = file.readAll();
                break;
            }
        }
        // Goes back before the temporary folder is removed at the end of the function, and before
        // path is used again.
        QDir::setCurrent(previous);
        return !bytes.isEmpty() && overwriteKeepingTimes(path, bytes);
    }

    // Puts the service on the bus under the application's own name with the window hidden, as a
    // copy started by the bus would be. cleanup() releases the name again.
    void publishHidden()
    {
        m_service = std::make_unique<DesktopService>(m_window->core(), m_onDesktop.get(), *m_bus, true);
        QVERIFY(m_service->publish(kApplicationId));
    }

    // The user's own folder of the program as built: the build folder above bin/.
    static QString developmentUserFolder()
    {
        return userDictionaryFolder(QFileInfo(programPath()).absolutePath());
    }

    QString installedProgram() const { return m_root.filePath(QStringLiteral("usr/bin/vuvedida")); }

    // The program as a package installs it: in a folder nobody may write, the demo beside it in
    // share/vuvedida.
    void layOutInstalledProgram()
    {
        const QString bin = m_root.filePath(QStringLiteral("usr/bin"));
        const QString shared = m_root.filePath(QStringLiteral("usr/share/vuvedida"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(shared + QStringLiteral("/Help")));
        QVERIFY(QFile::copy(programPath(), installedProgram()));
        const QString previous = QDir::currentPath();
        // Set before the dictionary is written. It stays the default for the whole process, not
        // only for this function.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        QDir::setCurrent(shared);
        fixture::writeDictionary(kPairs);
        QDir::setCurrent(previous);
        // Done last: once the folder has lost its write permission, the program could no longer be
        // copied into it.
        QVERIFY(QFile::setPermissions(
            bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    }

    QTemporaryDir m_root;
    QProcess m_daemon;
    // Members are destroyed in reverse order of declaration, so the service goes before the
    // connection and the window, the window before its dictionary, and the bus daemon after them
    // all. A new member has to be placed with this in mind.
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_window;
    std::unique_ptr<WindowOnDesktop> m_onDesktop;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<DesktopService> m_service;
    int m_connections = 0;
};

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDesktopBus)
#include "test_desktop_bus.moc"
