// Which dictionary vuvedida-db works on when no --folder is given: the one the program opens when
// started in the same folder. The tool runs as an installed one would: a copy in a prefix's bin/ that
// this user may not write (so not a portable folder), with the demo dictionary in share/vuvedida, and
// HOME and the XDG folders in a temporary folder.

#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"

namespace {

// Each line, the last one included, ends in CR LF, so one pair gives one terminated row and an
// empty list gives no bytes at all.
QByteArray dictionaryText(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += cp1250(line) + "\r\n";
    return text;
}

} // namespace

// Each test gets a new folder tree from init() and adds the dictionaries it needs, so the tests
// share no state. Where two dictionaries compete, they translate "kos" differently, and the answer
// tells which one was read.
class TestDbFolderRule : public QObject
{
    Q_OBJECT

private:
    // Recreated for each test; everything a test writes lies below it and goes when it is reset.
    std::unique_ptr<QTemporaryDir> m_root;
    // The copy made by init(). run() starts this one and not toolPath(), since the place of the
    // executable is part of the rule under test.
    QString m_tool;

    QString path(const QString &name) const { return m_root->filePath(name); }
    // Must agree with the XDG_DATA_HOME that run() sets, here with /vuvedida added. init() does
    // not create it, so a test has a dictionary here only after writing one.
    QString userFolder() const { return path(QStringLiteral("home/.local/share/vuvedida")); }

    // Writes one pair in both directions: "kos" and "černoch" give "kos|černoch" in csdat.vrn and
    // "černoch|kos" in ruddat.vrn. Missing parent folders are made; the first step that fails
    // stops the rest and returns false, so callers wrap it in QVERIFY.
    bool writeDictionary(const QString &folder, const QString &czech, const QString &rudlec)
    {
        return QDir().mkpath(folder)
            && putDictionaryText(folder + "/csdat.vrn", dictionaryText({ czech + "|" + rudlec }))
            && putDictionaryText(folder + "/ruddat.vrn", dictionaryText({ rudlec + "|" + czech }));
    }

    // Runs the tool to its end with the given folder as working directory, against which relative
    // arguments such as "--folder=." are resolved.
    ToolRun run(const QString &folder, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks LANG and the other LC_ variables, so the caller's locale does not decide
        // how the Czech letters compared below are encoded.
        environment.insert("LC_ALL", "cs_CZ.UTF-8");
        environment.insert("HOME", path("home"));
        // The XDG variables are set besides HOME because values inherited from the caller would
        // outrank the defaults below HOME and lead to the real user's folders.
        environment.insert("XDG_DATA_HOME", path("home/.local/share"));
        environment.insert("XDG_CONFIG_HOME", path("home/.config"));
        environment.insert("XDG_CACHE_HOME", path("home/.cache"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(m_tool, arguments);
        ToolRun result;
        // False also when the tool could not be started, not only after 60 seconds; a crash does
        // finish, hence the second condition.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            // Waits for the killed process to end, as a QProcess should not be destroyed while its
            // process runs.
            process.waitForFinished();
            result.err = "the tool did not finish normally: " + process.errorString().toUtf8();
            return result;
        }
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private slots:
    // Runs before every test and every data row; if a check here fails, Qt Test skips the test
    // function itself.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir().mkpath(path("prefix/bin")));
        QVERIFY(QDir().mkpath(path("prefix/share/vuvedida")));
        QVERIFY(QDir().mkpath(path("home")));
        m_tool = path("prefix/bin/vuvedida-db");
        // Has to happen while bin is still writable, as its write bits are taken away last.
        // QFile::copy carries the permissions over, so the copy stays executable.
        QVERIFY(QFile::copy(toolPath(), m_tool));
        const QString demo = QStringLiteral(VUVEDIDA_SAMPLE_DICTIONARY_DIR);
        for (const char *name : { "csdat.vrn", "ruddat.vrn" })
            QVERIFY(QFile::copy(demo + "/" + name, path("prefix/share/vuvedida/") + name));
        // A folder without any write bit is no portable folder, even for root.
        QVERIFY(QFile::setPermissions(path("prefix/bin"),
            QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::ExeOther));
    }

    void cleanup()
    {
        // Entries of a folder can be removed only with write permission on it, so without this an
        // ordinary user's reset below would leave the tool's copy behind.
        QFile::setPermissions(
            path("prefix/bin"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_root.reset();
    }

    // From "/" (no dictionary there), as the program opens the user's own.
    void lookupFromAFolderWithoutADictionaryUsesTheUsersOwn()
    {
        QVERIFY(writeDictionary(userFolder(), "kos", "černoch"));
        const ToolRun lookup = run("/", { "lookup", "kos" });
        EXPECT_EXIT(lookup, 0);
        QCOMPARE(lookup.outText(), QStringLiteral("kos - černoch\n"));
        QCOMPARE(lookup.errText(),
            QStringLiteral("vuvedida-db: no dictionary in the current directory; using %1\n")
                .arg(userFolder()));
    }

    // Every command that works on the dictionary finds it so, and names the folder it used.
    void everyCommandUsesTheUsersOwnAndSaysSo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output"); // a part of standard output
        QTest::newRow("lookup") << QStringList { "lookup", "kos" } << "kos - černoch";
        // "erno" lies inside "černoch", so this row needs a match in the middle of a word.
        QTest::newRow("search") << QStringList { "search", "erno" } << "kos - černoch";
        QTest::newRow("export") << QStringList { "export", "csdat.vrn" } << "kos|černoch";
        QTest::newRow("check") << QStringList { "check" } << "";
        QTest::newRow("stats") << QStringList { "stats" } << "csdat.vrn";
        QTest::newRow("history") << QStringList { "history" } << "";
        QTest::newRow("repair") << QStringList { "repair" } << "";
    }

    void everyCommandUsesTheUsersOwnAndSaysSo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QVERIFY(writeDictionary(userFolder(), "kos", "černoch"));
        const ToolRun command = run("/", arguments);
        EXPECT_EXIT(command, 0);
        QVERIFY2(command.outText().contains(output), qPrintable(command.outText()));
        // Only the beginning is compared, which lets a command write more to standard error after
        // the notice.
        QVERIFY2(command.errText().startsWith(
                     QStringLiteral("vuvedida-db: no dictionary in the current directory; using %1\n")
                         .arg(userFolder())),
            qPrintable(command.errText()));
    }

    // Before the program ever ran, the tool fills the user's folder with the demo, as the program would.
    void firstUseGetsTheDemoDictionary()
    {
        const ToolRun lookup = run("/", { "lookup", "--first", "kos" });
        EXPECT_EXIT(lookup, 0);
        QCOMPARE(lookup.outText(), QStringLiteral("kos - zobák\n"));
        // The demo was really copied: init() made only home, so this file can come only from the
        // run above.
        QVERIFY(QFile::exists(userFolder() + "/csdat.vrn"));
        QVERIFY(lookup.errText().contains(userFolder()));
    }

    void aDictionaryInTheWorkingFolderComesFirst()
    {
        QVERIFY(writeDictionary(userFolder(), "kos", "černoch"));
        QVERIFY(writeDictionary(path("here"), "kos", "ptáček"));
        const ToolRun lookup = run(path("here"), { "lookup", "kos" });
        EXPECT_EXIT(lookup, 0);
        QCOMPARE(lookup.outText(), QStringLiteral("kos - ptáček\n"));
        QCOMPARE(lookup.errText(), QString());
    }

    void folderOptionNamesTheDictionary()
    {
        QVERIFY(writeDictionary(userFolder(), "kos", "černoch"));
        QVERIFY(writeDictionary(path("jinde"), "kos", "ptáček"));
        // Here the option stands before the command with its value as a separate argument; the
        // second run puts it after the command, joined by "=".
        const ToolRun lookup = run("/", { "--folder", path("jinde"), "lookup", "kos" });
        EXPECT_EXIT(lookup, 0);
        QCOMPARE(lookup.outText(), QStringLiteral("kos - ptáček\n"));
        QCOMPARE(lookup.errText(), QStringLiteral("vuvedida-db: using %1\n").arg(path("jinde")));

        // Named as the working folder, there is nothing to tell.
        const ToolRun here = run(path("jinde"), { "lookup", "--folder=.", "kos" });
        EXPECT_EXIT(here, 0);
        QCOMPARE(here.errText(), QString());
    }

    void folderOptionThatIsNoFolderFails_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        // No test step creates "chybi", while "soubor" is written as an ordinary file before the
        // run.
        QTest::newRow("missing") << "chybi"
                                 << "no such folder";
        QTest::newRow("a file") << "soubor"
                                << "not a folder";
    }

    void folderOptionThatIsNoFolderFails()
    {
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        // A usable dictionary is in place, so exit code 2 shows that a bad --folder does not fall
        // back to it.
        QVERIFY(writeDictionary(userFolder(), "kos", "černoch"));
        QVERIFY(putFile(path("soubor"), "x"));
        const ToolRun lookup = run(m_root->path(), { "--folder", folder, "lookup", "kos" });
        EXPECT_EXIT(lookup, 2);
        QCOMPARE(lookup.out, QByteArray());
        // The message repeats the name as it was given, "chybi" for example, not the absolute
        // path.
        QCOMPARE(lookup.errText(),
            QStringLiteral("vuvedida-db: cannot use the folder %1: %2\n").arg(folder, reason));
    }

    // import makes a new dictionary where it is run; the user's own stays as it was.
    void importMakesTheDictionaryInTheWorkingFolder()
    {
        QVERIFY(writeDictionary(userFolder(), "kos", "černoch"));
        const QByteArray userBefore = fileBytes(userFolder() + "/csdat.vrn");
        QVERIFY(QDir().mkpath(path("nova")));
        QVERIFY(putFile(path("nova/pary.txt"), "pes|hafan\n"));
        const ToolRun import = run(path("nova"), { "import", "pary.txt" });
        EXPECT_EXIT(import, 0);
        QCOMPARE(import.errText(), QString());
        // The user's dictionary has no "pes", so this answer can come only from the files just
        // imported.
        const ToolRun lookup = run(path("nova"), { "lookup", "pes" });
        EXPECT_EXIT(lookup, 0);
        QCOMPARE(lookup.outText(), QStringLiteral("pes - hafan\n"));
        QCOMPARE(fileBytes(userFolder() + "/csdat.vrn"), userBefore);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDbFolderRule)
#include "test_db_folder_rule.moc"
