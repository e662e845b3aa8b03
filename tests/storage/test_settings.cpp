/*
 * Checks how settings are read from and written to data.ini, and how the program picks the folders
 * for its settings and its dictionary. Most tests write an exact sequence of bytes with
 * writeIni(), call one of the reading or writing functions, and compare the value or the whole
 * file again. Others change permissions, environment variables or links, or let two child
 * processes write at once. A new TestFolder is made before each row and removed after it, so that
 * no file, link or permission carries over.
 */
#include <QFile>
#include <QProcess>
#include <QTest>

#include "storage/settings/ini_file.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "support/dictionary_commits.h"
#include "support/test_folder.h"

namespace {

// The section most tests here use. Its name has to be passed exactly once per call, so a shared
// constant keeps the calls in step with the "[Pozice]" written in the test data.
const QString kPozice = QStringLiteral("Pozice");

// Opened without the Text flag, so line ends reach the disk as given on any platform, which the
// byte comparisons rely on. QVERIFY returns only from this helper: if the file cannot be opened,
// the test is marked as failed but its caller goes on.
void writeIni(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives the bytes unchanged, and an empty array if the file cannot be opened; a missing file and
// an empty one therefore look the same to the caller.
QByteArray readIni(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The slots with the suffix _data supply the rows for the test of the same name; init() and
// cleanup() run around each row, not only around each test.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    // Runs after a failed check as well, so the folder is removed even when the test returned
    // early.
    void cleanup() { m_folder.reset(); }

    void pathIsBesideTheExecutableNotTheWorkingDirectory()
    {
        // Takes back the directory set for the tests, so that SettingsPath() falls back on the
        // folder of the executable. The next init() makes a new TestFolder for the test after this
        // one.
        setSettingsDirectory(QString());
        QCOMPARE(SettingsPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/data.ini"));
    }

    void aFolderIsPortableOnlyWhenItCanBeWritten_data()
    {
        QTest::addColumn<QString>("folder"); // under the test's folder unless absolute
        QTest::addColumn<int>("permissions"); // 0: the folder is not made
        QTest::addColumn<bool>("portable");

        // The values travel through the int column of the table and are turned back into
        // QFile::Permissions in the test.
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QTest::newRow("unpacked for one user") << "bin" << int(all) << true;
        // No write bit: read-only for everybody, root included.
        QTest::newRow("installed read-only") << "bin" << int(readOnly) << false;
        // An absolute path that is used as it is. With 0 as permissions the test neither creates
        // it nor changes it.
        QTest::newRow("system folder") << "/usr/bin" << 0 << false;
        // A folder that does not exist is not portable, and the question must not depend on its
        // being created first.
        QTest::newRow("missing") << "gone" << 0 << false;
    }

    void aFolderIsPortableOnlyWhenItCanBeWritten()
    {
        QFETCH(QString, folder);
        QFETCH(int, permissions);
        QFETCH(bool, portable);
        // A relative name is placed under the test's folder, a name starting with a slash is kept:
        // "bin" ends up in the scratch folder, "/usr/bin" stays the system's.
        const QString path = folder.startsWith(QLatin1Char('/')) ? folder : m_folder->filePath(folder);
        if (permissions != 0) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(QFile::setPermissions(path, QFile::Permissions(permissions)));
        }

        // The answer is stored first and compared only after the permissions are back, because a
        // failing QCOMPARE returns at once and would leave a read-only folder behind.
        const bool result = isPortableFolder(path);

        if (permissions != 0)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(result, portable);
    }

    void theDictionaryIsTheWorkingFoldersOnlyWhenItHoldsOne_data()
    {
        QTest::addColumn<QStringList>("working"); // the files in the working folder
        QTest::addColumn<bool>("installed"); // the program's folder is read-only, not portable
        QTest::addColumn<QString>("expected"); // under the test's folder

        QTest::newRow("a dictionary folder") << QStringList { "csdat.vrn", "ruddat.vrn" } << true << "work";
        // One of the two dictionary files is enough to make the working folder the dictionary's.
        QTest::newRow("only the reverse file") << QStringList { "ruddat.vrn" } << true << "work";
        // Files of other kinds do not count. The expected path is XDG_DATA_HOME, set to "data"
        // below, with "vuvedida" added.
        QTest::newRow("home or /, installed") << QStringList { "notes.txt" } << true << "data/vuvedida";
        QTest::newRow("a dictionary folder, portable") << QStringList { "csdat.vrn" } << false << "work";
        // With a writable program folder the dictionary goes beside it: for "portable/bin" the
        // expected folder is its parent, "portable".
        QTest::newRow("home or /, portable") << QStringList() << false << "portable";
    }

    void theDictionaryIsTheWorkingFoldersOnlyWhenItHoldsOne()
    {
        QFETCH(QStringList, working);
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        const QString work = m_folder->filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));
        // The content does not matter here, only which files exist; "x" is no dictionary, and the
        // folder is still chosen.
        for (const QString &name : working)
            writeIni(work + QLatin1Char('/') + name, "x");
        // Two layouts: an installed program in usr/bin, made read-only below, and an unpacked one
        // in portable/bin, which stays writable.
        const QString bin
            = m_folder->filePath(installed ? QStringLiteral("usr/bin") : QStringLiteral("portable/bin"));
        QVERIFY(QDir().mkpath(bin));
        if (installed)
            QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
        // The variable belongs to the whole process, so its old value is kept for the tests that
        // follow. If it was not set, it comes back as an empty one, which the XDG rules treat like
        // an unset one.
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder->filePath(QStringLiteral("data"))));

        // Called while the variable and the permissions are changed; both are put back before the
        // comparison, which may return early.
        const QString folder = dictionaryFolder(work, bin);

        qputenv("XDG_DATA_HOME", previous);
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(folder, m_folder->filePath(expected));
    }

    void theUsersOwnFolderGetsTheShippedDemoOnce()
    {
        const QString bin = m_folder->filePath(QStringLiteral("usr/bin"));
        // The shipped files lie in share/vuvedida beside the bin folder, and only bin is passed to
        // the function, so it has to find them from there.
        const QString shipped = m_folder->filePath(QStringLiteral("usr/share/vuvedida"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(shipped + QStringLiteral("/Help")));
        // Writes a matching pair and returns its compressed bytes, which are compared with the
        // user's copy below.
        const WrittenDictionaryPair demo = writeDictionaryPair({ "kos|zobak", "pes|hafan" },
            shipped + QStringLiteral("/csdat.vrn"), shipped + QStringLiteral("/ruddat.vrn"));
        // Makes the shipped file read-only, as in an installed package. A copy that took over its
        // permissions could not be changed by the user, which the WriteOwner check below would
        // show.
        QVERIFY(QFile::setPermissions(
            shipped + QStringLiteral("/csdat.vrn"), QFile::ReadOwner | QFile::ReadGroup));
        const QString own = m_folder->filePath(QStringLiteral("data/vuvedida"));

        // The user's folder does not exist yet; this call has to create it as well as fill it.
        prepareUserDictionaryFolder(own, bin);
        // Byte for byte, both of one commit, which the history of the user's folder records.
        QCOMPARE(readIni(own + QStringLiteral("/csdat.vrn")), demo.forward.compressed);
        QCOMPARE(readIni(own + QStringLiteral("/ruddat.vrn")), demo.reverse.compressed);
        QCOMPARE(DictionaryFolder(own).history().size(), size_t(1));
        // A journal still present would mean that the replacement of the two files had not been
        // finished.
        QVERIFY(!QFile::exists(pendingReplacementJournal(own)));
        // The user's copy is theirs to change.
        QVERIFY(QFileInfo(own + QStringLiteral("/csdat.vrn")).permissions() & QFile::WriteOwner);
        QCOMPARE(QFileInfo(own + QStringLiteral("/Help")).symLinkTarget(), shipped + QStringLiteral("/Help"));

        // What the user changed stays; a deleted help link is made again.
        writeIni(own + QStringLiteral("/csdat.vrn"), "changed");
        QVERIFY(QFile::remove(own + QStringLiteral("/Help")));
        prepareUserDictionaryFolder(own, bin);
        QCOMPARE(readIni(own + QStringLiteral("/csdat.vrn")), QByteArray("changed"));
        QVERIFY(QFileInfo(own + QStringLiteral("/Help")).isSymLink());
    }

    // The directory is the test's own folder, the same one in which SettingsPath() puts data.ini
    // during the tests.
    void theUpdateListGoesWhereTheSettingsGo() { QCOMPARE(updateListDirectory(), m_folder->path()); }

    // 92 is the default passed to the read, and no valid row expects it. A result of 92 therefore
    // shows that the text was refused as a whole and not read in part: "12abc" gives 92, not 12.
    void integerGrammar_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("143") << 143;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("plus sign") << QByteArray("+7") << 7;
        QTest::newRow("0x") << QByteArray("0x20") << 32;
        QTest::newRow("dollar") << QByteArray("$20") << 32;
        QTest::newRow("x") << QByteArray("x20") << 32;
        QTest::newRow("X and capitals") << QByteArray("XFF") << 255;
        // All 32 bits are set, which read as a signed int is -1. Decimal numbers are not wrapped
        // in this way: 2147483648 is refused below.
        QTest::newRow("eight hex digits are two's complement") << QByteArray("$FFFFFFFF") << -1;
        // The sign comes before the prefix: hexadecimal 10 is 16, negated to -16.
        QTest::newRow("sign before hex negates") << QByteArray("-$10") << -16;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        // Written as a long long and converted, because in C++ the minus is applied after the
        // literal, and 2147483648 alone does not fit an int.
        QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483648LL);
        // One more than the largest int. The default is used, neither a wrapped value nor the
        // nearest one in range.
        QTest::newRow("above range") << QByteArray("2147483648") << 92;
        // Nine digits need more than 32 bits, so the value is refused and not cut down to its
        // lower eight digits.
        QTest::newRow("nine hex digits") << QByteArray("$100000000") << 92;
        QTest::newRow("trailing letters") << QByteArray("12abc") << 92;
        QTest::newRow("fraction") << QByteArray("12.5") << 92;
        QTest::newRow("empty") << QByteArray("") << 92;
        QTest::newRow("prefix without digits") << QByteArray("0x") << 92;
        QTest::newRow("two signs") << QByteArray("--1") << 92;
        QTest::newRow("word") << QByteArray("true") << 92;
    }

    void integerGrammar()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        writeIni(SettingsPath(), "[Pozice]\r\nHLTop=" + value + "\r\n");
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLTop"), 92), expected);
    }

    void booleans_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        // Any number other than 0 counts as true, negative ones included, as the next row shows.
        QTest::newRow("2") << QByteArray("2") << true;
        QTest::newRow("-1") << QByteArray("-1") << true;
        // Falls back to the default, which the test passes as false; the word is not recognised.
        QTest::newRow("true is no number") << QByteArray("true") << false;
    }

    void booleans()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        writeIni(SettingsPath(), "[Pozice]\nMxmlz=" + value + "\n");
        QCOMPARE(ReadBoolSetting(kPozice, QStringLiteral("Mxmlz"), false), expected);
    }

    void missingFileSectionOrKeyGivesTheDefault()
    {
        // No data.ini has been written at this point, so these three reads find no file, one for
        // each type of value.
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLLeft"), 143), 143);
        QCOMPARE(ReadBoolSetting(QStringLiteral("Find"), QStringLiteral("sort"), true), true);
        QCOMPARE(ReadTextSetting(
                     QStringLiteral("Date"), QStringLiteral("Update"), QStringLiteral("datum nezjištěno")),
            QStringLiteral("datum nezjištěno"));
        // The key exists, but under another section, and the section asked for exists, but without
        // the key. A search that ignored section borders would find 5.
        writeIni(SettingsPath(), "[Other]\nHLLeft=5\n[Pozice]\nHLTop=1\n");
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLLeft"), 143), 143);
    }

    void textValues()
    {
        // The word is written in bytes with 0xE8 for č, as in Windows-1250. The "e" after it is
        // given as \x65, because a hex escape takes in all hex digits that follow and would
        // otherwise swallow the letter.
        writeIni(SettingsPath(),
            "[Date]\r\nUpdate=\r\n[Long]\r\nText=" + QByteArray(3000, 'x')
                + "\r\n[Czech]\r\nText=\xe8\x65rven 2026\r\n");
        // A key with nothing after the equals sign is present and has an empty value, so the
        // default is not used.
        QCOMPARE(ReadTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), QStringLiteral("default")),
            QString());
        // A text is cut to 2047 characters; of the 3000 written here, the last 953 are dropped.
        QCOMPARE(ReadTextSetting(QStringLiteral("Long"), QStringLiteral("Text"), QString()).size(), 2047);
        QCOMPARE(ReadTextSetting(QStringLiteral("Czech"), QStringLiteral("Text"), QString()),
            QStringLiteral("červen 2026"));
    }

    void namesMatchLikeTheDesktopProfileFunctions()
    {
        // Each read below passes a default that differs from the value in the file, so 12 and 44
        // can only have come from the file, and 586 shows that 700 was passed over.
        writeIni(SettingsPath(),
            "; a comment\n[ pozice ]\n  hltop  =  12  \nHLTop=99\nHLLeft=\"44\"\n"
            "[Pozice]\nHLWidth=700\n");
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLTop"), 0), 12); // blanks, case, first wins
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLLeft"), 0), 44); // quotes removed
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLWidth"), 586), 586); // second section ignored
    }

    void writesCreateAndKeepEverythingElse()
    {
        // Without a file, the write creates it together with the section, and with CRLF as line
        // end.
        WriteIntegerSetting(kPozice, QStringLiteral("HLTop"), 92);
        QCOMPARE(readIni(SettingsPath()), QByteArray("[Pozice]\r\nHLTop=92\r\n"));

        // Replaces the file just made with one that uses LF, so that the lines added later have to
        // follow the file's own line ends and not the default of a new file.
        writeIni(SettingsPath(),
            "; kept\n[Date]\nUpdate=1.1.2026\n[Pozice]\nhltop=1\nUnknown=x\n\n[Find]\nmvp=0\n");
        // Changes the value of the existing "hltop" and keeps its spelling; the key is found
        // regardless of case, so no second line is added.
        WriteIntegerSetting(kPozice, QStringLiteral("HLTop"), -5);
        // A new key goes after the last key of its section and before the blank line, so the gap
        // between the sections stays where it was.
        WriteIntegerSetting(kPozice, QStringLiteral("HLLeft"), 310);
        WriteBoolSetting(QStringLiteral("Find"), QStringLiteral("sort"), false);
        WriteBoolSetting(QStringLiteral("Find"), QStringLiteral("mvp"), true);
        // A section that does not exist yet is added at the end of the file.
        WriteBoolSetting(QStringLiteral("New"), QStringLiteral("flag"), true);
        QCOMPARE(readIni(SettingsPath()),
            QByteArray("; kept\n[Date]\nUpdate=1.1.2026\n[Pozice]\nhltop=-5\nUnknown=x\nHLLeft=310\n\n"
                       "[Find]\nmvp=1\nsort=0\n[New]\nflag=1\n"));
    }

    // A write changes its own line and nothing else: line ends of every kind, mixed or missing, and a
    // CR that belongs to another key's value come back byte for byte.
    void writeKeepsEveryOtherLineByteForByte_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        // The first CR after the 5 belongs to the value and the CRLF after it is the line end.
        // Writing HLLeft must not join or drop any of them.
        QTest::newRow("stray CR ends another value")
            << QByteArray("[Pozice]\nHLTop=5\r\r\nHLLeft=1\n") << "HLLeft"
            << QByteArray("[Pozice]\nHLTop=5\r\r\nHLLeft=7\n");
        // The changed line keeps its own CRLF although another line of the file ends in LF.
        QTest::newRow("mixed line ends")
            << QByteArray("[Date]\r\nUpdate=1.1.2026\n[Pozice]\r\nHLTop=1\r\n") << "HLTop"
            << QByteArray("[Date]\r\nUpdate=1.1.2026\n[Pozice]\r\nHLTop=7\r\n");
        // The last line must first be given a line end, or the new key would run on from the value
        // 1. Both line ends follow the CRLF used above.
        QTest::newRow("new key after a last line without line end") << QByteArray(
            "[Pozice]\r\nHLTop=1") << "HLLeft" << QByteArray("[Pozice]\r\nHLTop=1\r\nHLLeft=7\r\n");
        // The CR is part of the value. Adding only LF would turn it into half of a CRLF line end
        // and shorten the value, so this line gets a CRLF of its own, while the new line takes the
        // LF of the file.
        QTest::newRow("last line ends in a lone CR") << QByteArray("[Pozice]\nHLTop=5\r") << "HLLeft"
                                                     << QByteArray("[Pozice]\nHLTop=5\r\r\nHLLeft=7\n");
        QTest::newRow("changed last line keeps having no line end")
            << QByteArray("[Pozice]\nHLTop=1") << "HLTop" << QByteArray("[Pozice]\nHLTop=7");
    }

    void writeKeepsEveryOtherLineByteForByte()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        writeIni(SettingsPath(), before);
        WriteIntegerSetting(kPozice, key, 7);
        // QTEST compares with the column "after" of the current row, so that column needs no
        // QFETCH.
        QTEST(readIni(SettingsPath()), "after");
    }

    void readOnlyFileOrFolderCannotBeWritten_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("reason");
        // In the first row only data.ini itself loses its write permission, in the second only the
        // folder around it. Each gives a reason of its own, although data.ini stays writable in
        // the second.
        QTest::newRow("read-only data.ini") << false << QStringLiteral("Soubor je jen pro čtení.");
        QTest::newRow("read-only folder") << true << QStringLiteral("Složka je jen pro čtení.");
    }

    void readOnlyFileOrFolderCannotBeWritten()
    {
        QFETCH(bool, folder);
        QFETCH(QString, reason);
        writeIni(SettingsPath(), "[Pozice]\r\nHLTop=1\r\n");
        const QString target = folder ? m_folder->path() : SettingsPath();
        // Kept so that both ways out of the try block can put them back.
        const auto permissions = QFile::permissions(target);
        // The right to execute stays, because without it the files in a read-only folder could not
        // be reached at all.
        QFile::setPermissions(
            target, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        try {
            WriteIntegerSetting(kPozice, QStringLiteral("HLTop"), 2);
            // Reached only if nothing was thrown. The permissions are put back first, since QFAIL
            // returns from the test.
            QFile::setPermissions(target, permissions);
            QFAIL("the write should have failed");
        } catch (const StorageError &error) {
            QFile::setPermissions(target, permissions);
            // The message names only the file; the cause is kept apart in reason(). The path is
            // that of data.ini in both rows, even when the folder is what cannot be written.
            QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + SettingsPath());
            QCOMPARE(error.path(), SettingsPath());
            QCOMPARE(error.reason(), reason);
        }
        // The failed write must not have emptied or shortened the file.
        QCOMPARE(readIni(SettingsPath()), QByteArray("[Pozice]\r\nHLTop=1\r\n"));
    }

    // Two running copies each write their own keys, all at the same time: every key of both is kept,
    // and so is what data.ini held before.
    void twoCopiesWritingAtOnceKeepEachOthersKeys()
    {
        // [Pozice] is the last section, so new keys go to the end of the file and the text before
        // them can be compared as one piece.
        QByteArray before = "[Date]\r\nUpdate=1.1.2026\r\n[Pozice]\r\n";
        for (int i = 0; i < 200; ++i)
            before += "Kept" + QByteArray::number(i) + '=' + QByteArray::number(i) + "\r\n";
        writeIni(SettingsPath(), before);
        constexpr int kKeys = 150;
        const QStringList prefixes { QStringLiteral("A"), QStringLiteral("B") };
        std::vector<std::unique_ptr<QProcess>> copies;
        for (const QString &prefix : prefixes) {
            auto &copy = copies.emplace_back(std::make_unique<QProcess>());
            // Passes the child's error output on to the test's own, while its standard output
            // stays readable here for the "ready" line.
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The child gets the settings folder, the prefix of its keys and their number; it has
            // to write the value i under the prefix followed by i, as read back below.
            copy->start(QStringLiteral(SETTINGS_CHILD), { m_folder->path(), prefix, QString::number(kKeys) });
            QVERIFY(copy->waitForStarted());
        }
        // Both children must report ready before either is told to go. Otherwise the first could
        // finish writing before the second had started, and nothing would happen at the same time.
        for (auto &copy : copies) {
            // Output may arrive in parts, so it waits until a complete line is there.
            while (!copy->canReadLine())
                QVERIFY(copy->waitForReadyRead());
            QCOMPARE(copy->readLine(), QByteArray("ready\n"));
        }
        for (auto &copy : copies) {
            copy->write("go\n");
            QVERIFY(copy->waitForBytesWritten());
        }
        for (auto &copy : copies) {
            QVERIFY(copy->waitForFinished(120000));
            QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
            QCOMPARE(copy->exitCode(), 0);
        }

        // Collects all missing keys instead of stopping at the first, so that a failure shows
        // which copy lost how much. The default -1 is never written, so it marks a missing key.
        QStringList lost;
        for (const QString &prefix : prefixes) {
            for (int i = 0; i < kKeys; ++i) {
                if (ReadIntegerSetting(kPozice, prefix + QString::number(i), -1) != i)
                    lost << prefix + QString::number(i);
            }
        }
        for (int i = 0; i < 200; ++i) {
            if (ReadIntegerSetting(kPozice, QStringLiteral("Kept%1").arg(i), -1) != i)
                lost << QStringLiteral("Kept%1").arg(i);
        }
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("lost: ") + lost.join(QLatin1Char(' '))));
        // The keys read above show that the values survived; this shows that their lines were
        // neither moved nor rewritten.
        QCOMPARE(readIni(SettingsPath()).left(before.size()), before);
    }

    // data.ini kept elsewhere and linked in: reads and writes reach the file behind the links, and the
    // link stays a link.
    void writesReachTheFileBehindALink_data()
    {
        QTest::addColumn<QStringList>("links"); // each links to the next; the last to "real/data.ini"
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("relative link") << QStringList { "data.ini" } << false << true;
        QTest::newRow("absolute link") << QStringList { "data.ini" } << true << true;
        QTest::newRow("link to a link") << QStringList { "data.ini", "other/linked.ini" } << false << true;
        // The link leads nowhere at first. The write has to create the file at the place it points
        // to and not put one in place of the link.
        QTest::newRow("link to a file not made yet") << QStringList { "data.ini" } << false << false;
    }

    void writesReachTheFileBehindALink()
    {
        QFETCH(QStringList, links);
        QFETCH(bool, absolute);
        QFETCH(bool, fileExists);
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("real")));
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("other")));
        const QString real = m_folder->filePath(QStringLiteral("real/data.ini"));
        if (fileExists)
            writeIni(real, "[Date]\r\nUpdate=1.1.2026\r\n[Pozice]\r\nHLTop=1\r\n");
        for (qsizetype i = 0; i < links.size(); ++i) {
            const QString link = m_folder->filePath(links[i]);
            // For "data.ini", "other/linked.ini" the first link leads to the second and the second
            // to real/data.ini.
            const QString target = i + 1 < links.size() ? m_folder->filePath(links[i + 1]) : real;
            const QString written
                = absolute ? target : QFileInfo(link).absoluteDir().relativeFilePath(target);
            QVERIFY(QFile::link(written, link));
        }

        // Two writes, so that the second one passes through the link as the first one left it. Had
        // the first replaced the link with a file, real/data.ini would lack both values.
        WriteIntegerSetting(kPozice, QStringLiteral("HLTop"), 5);
        WriteIntegerSetting(kPozice, QStringLiteral("HLLeft"), 7);

        for (const QString &link : links)
            QVERIFY2(QFileInfo(m_folder->filePath(link)).isSymLink(), qPrintable(link));
        // An existing file keeps its other section and has its value changed in place; a missing
        // one is created with just the section and the two keys.
        const QByteArray expected = fileExists
            ? QByteArray("[Date]\r\nUpdate=1.1.2026\r\n[Pozice]\r\nHLTop=5\r\nHLLeft=7\r\n")
            : QByteArray("[Pozice]\r\nHLTop=5\r\nHLLeft=7\r\n");
        QCOMPARE(readIni(real), expected);
        // Read through data.ini, the first link, while the comparison above opened the real file
        // directly.
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLTop"), 0), 5);
        QCOMPARE(ReadIntegerSetting(kPozice, QStringLiteral("HLLeft"), 0), 7);
    }

    // Links that lead round in a circle reach no file: the write fails, and leaves the links alone.
    void aLinkCircleCannotBeWritten()
    {
        // data.ini leads to second.ini and second.ini back to data.ini. A link may be made before
        // its target exists, so the order of the two calls is free.
        QVERIFY(QFile::link(QStringLiteral("second.ini"), SettingsPath()));
        QVERIFY(QFile::link(QStringLiteral("data.ini"), m_folder->filePath(QStringLiteral("second.ini"))));
        QVERIFY_THROWS_EXCEPTION(StorageError, WriteIntegerSetting(kPozice, QStringLiteral("HLTop"), 5));
        QVERIFY(QFileInfo(SettingsPath()).isSymLink());
        // symLinkTarget() gives an absolute path even though the link was made with a bare file
        // name.
        QCOMPARE(QFileInfo(SettingsPath()).symLinkTarget(), m_folder->filePath(QStringLiteral("second.ini")));
    }

private:
    // Set by init() and emptied by cleanup(), so it is valid within each test; destroying it ends
    // the life of the scratch folder.
    std::unique_ptr<TestFolder> m_folder;
};

// Settings need no window, so a QCoreApplication is enough; applicationDirPath() in the first test
// depends on its existing.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
