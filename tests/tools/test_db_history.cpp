/*
 * Drives the dictionary tool from the command line and checks that its save history can list, undo
 * and restore what earlier commands wrote. Each test writes pair files into its own folder, runs
 * import, merge, undo, restore or repair there, then compares exit status, messages, exported
 * pairs and the bytes of csdat.vrn and ruddat.vrn. Saves are numbered from 1 in the order the
 * commands run, and undo and restore are saves too, so the numbers the tests expect depend on that
 * order. Further tests disturb the folder between commands, with files copied in, names planted,
 * records altered, another saver holding the lock or a nearly full disk, and check what the
 * history then does.
 */
#include <algorithm>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "db_tool.h"
#include "support/stopped_saver.h"
#include "support/test_folder.h"

namespace {

// Pair lines "czech|rudlec" as UTF-8 text, one a line.
QByteArray pairText(const QStringList &pairs)
{
    // Every pair, the last one too, ends in a newline, and an empty list gives an empty text.
    QByteArray text;
    for (const QString &pair : pairs)
        text += pair.toUtf8() + '\n';
    return text;
}

// count generated pairs with Czech letters, every one different.
QStringList generatedPairs(int count, const QString &tag = QStringLiteral("přeložené"))
{
    // The stems hold no digits and the index follows straight after, so no two Czech words are
    // alike. For i = 143 the stem is number 143 % 7 = 3 and the line is "ďábel143|přeložené 1",
    // since 143 * 7 % 1000 = 1. Distinct words matter to the tests that count edits, because a
    // change under the same Czech word counts as an edit and not as a deletion with an addition.
    static const QStringList stems { QStringLiteral("žluť"), QStringLiteral("kůň"), QStringLiteral("úpěl"),
        QStringLiteral("ďábel"), QStringLiteral("šťovík"), QStringLiteral("čáp"), QStringLiteral("řeka") };
    QStringList pairs;
    pairs.reserve(count);
    for (int i = 0; i < count; ++i)
        pairs.append(
            QStringLiteral("%1%2|%3 %4").arg(stems.at(i % stems.size())).arg(i).arg(tag).arg(i * 7 % 1000));
    return pairs;
}

// Works on its own copy of the list and orders it by UTF-16 code units, not by Czech collation.
// Repeated lines stay repeated, so two sorted lists are equal only if both hold each line equally
// often, whatever order the tool wrote them in.
QStringList sorted(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Skipping empty parts keeps the final newline from adding an empty last element, so the size is
// the number of lines with text. Blank lines in the output vanish as well and do not count in an
// index into the result.
QStringList lines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A small tmpfs of its own, unmounted when it goes.
class SmallDisk
{
public:
    // Mounting needs privileges and may fail. The failure is only noted in m_mounted, and the path
    // then stays an ordinary folder on the surrounding disk, so a test must ask mounted() before
    // it relies on the size limit.
    explicit SmallDisk(const QString &path, qint64 bytes)
        : m_path(path)
    {
        // The mount point has to exist before mount() is called.
        QDir().mkpath(path);
        // A tmpfs size without a suffix is in bytes, so 8 << 20 gives "size=8388608".
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted
            = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    // Runs on each way out of a test function, including the early return of a failed QVERIFY or a
    // QSKIP, and so before cleanup() drops the folder the mount lies in. MNT_DETACH takes the
    // mount out of the tree even if something still has a file open on it.
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

    // Fills the disk to the byte with a file of its own, then frees room bytes of it again.
    bool fillLeaving(qint64 room)
    {
        // Must be called after the files the test wants on the disk are written, since it takes
        // all the space that is left. The filler stays until the disk is unmounted.
        const QByteArray filler = QFile::encodeName(m_path + QStringLiteral("/filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, 'x');
        qint64 size = 0;
        // Writes 64 KiB blocks until one fails, then halves the block and goes on, down to single
        // bytes, so that no gap smaller than a large block is left over. A short write counts as
        // progress and the same size is tried again; only an error or a write of nothing moves on
        // to the next size.
        for (qsizetype chunk = block.size(); chunk > 0; chunk /= 2) {
            for (;;) {
                const ssize_t n = ::write(fd, block.constData(), size_t(chunk));
                if (n <= 0)
                    break;
                size += n;
            }
        }
        // Cutting the file's end off gives the space back. The maximum keeps the length from going
        // negative when less than room bytes could be written. tmpfs hands out whole pages, so the
        // space freed can fall short of room by less than a page, which the callers' extra 32 KiB
        // covers.
        const bool ok = ::ftruncate(fd, std::max<qint64>(0, size - room)) == 0;
        ::close(fd);
        // If the disk took no more than room bytes there was never that much to leave over, and
        // the caller's test could not mean what it says.
        return ok && size > room;
    }

private:
    // Kept for the destructor, which needs the same path to unmount.
    QString m_path;
    // True only after a successful mount, so that the destructor never unmounts something this
    // object did not mount.
    bool m_mounted = false;
};

} // namespace

// Runs the tool once in the test's folder and fails the test unless it succeeded.
#define TOOL_SUCCEEDS(...)                                                                                   \
    do {                                                                                                     \
        const ToolRun succeeded = tool(__VA_ARGS__);                                                         \
        EXPECT_EXIT(succeeded, 0);                                                                           \
    } while (false)

// Runs the tool once (the expression) and fails the test unless it exited with code.
#define EXPECT_EXIT_OF(expression, code)                                                                     \
    do {                                                                                                     \
        const ToolRun once = expression;                                                                     \
        EXPECT_EXIT(once, code);                                                                             \
    } while (false)

// Qt Test calls the private slots by name: init() and cleanup() surround every test function, and
// every row of a data-driven one, and a slot ending in _data supplies the rows for the slot of the
// same name without the ending. Helpers therefore belong in the plain private section, where they
// are not run as tests.
class TestDbHistory : public QObject
{
    Q_OBJECT

private slots:
    // A new folder for every test and every data row means no history is carried over, and the
    // first save in it is number 1.
    void init() { m_folder = std::make_unique<TestFolder>(); }
    // Called after a failed test as well, so the folder object does not outlive the test that used
    // it.
    void cleanup() { m_folder.reset(); }

    // The wrong file imported over a real-sized dictionary is no longer the end of it: one undo gives
    // every pair back, the text and both files byte for byte.
    void undoAfterImportingTheWrongFileGivesEveryPairBack()
    {
        const QStringList pairs = generatedPairs(150000);
        QVERIFY(putFile(path(QStringLiteral("big.txt")), pairText(pairs)));
        QVERIFY(
            putFile(path(QStringLiteral("wrong.txt")), pairText({ QStringLiteral("omyl|špatný soubor") })));
        // This is save 1, which makes the wrong import save 2 and the undo save 3. The macro takes
        // variable arguments because the preprocessor splits a braced list at its commas;
        // __VA_ARGS__ puts the list together again.
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("big.txt") });
        const ToolRun exported = tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") });
        EXPECT_EXIT(exported, 0);
        QCOMPARE(lines(exported.out).size(), 150000);
        // Both files are kept as bytes as well as text, because an export that looks the same
        // could still come from files that differ.
        const QByteArray forward = fileBytes(path(QStringLiteral("csdat.vrn")));
        const QByteArray reverse = fileBytes(path(QStringLiteral("ruddat.vrn")));

        const ToolRun wrong = tool({ QStringLiteral("import"), QStringLiteral("wrong.txt") });
        EXPECT_EXIT(wrong, 0);
        QCOMPARE(wrong.outText(), QStringLiteral("Wrote 1 pair to csdat.vrn and ruddat.vrn.\n"));

        const ToolRun undone = tool({ QStringLiteral("undo") });
        EXPECT_EXIT(undone, 0);
        // The counts describe the step from the wrong dictionary back to the old one. "omyl" is no
        // word of the generated pairs, so it is one deletion and no edit, and all 150000 old pairs
        // are additions.
        QCOMPARE(undone.outText(),
            QStringLiteral(
                "Undid save 2 (import): the dictionary is as it was before it: 150000 added, 1 deleted, "
                "0 edited; 150000 pairs now; recorded as save 3.\n"));
        QCOMPARE(tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") }).out, exported.out);
        QVERIFY(fileBytes(path(QStringLiteral("csdat.vrn"))) == forward);
        QVERIFY(fileBytes(path(QStringLiteral("ruddat.vrn"))) == reverse);
        // The undo can be undone: the wrong file is back.
        TOOL_SUCCEEDS({ QStringLiteral("undo") });
        // The newest save is now save 3, the undo itself, so undoing it leads back to what save 2
        // wrote.
        QCOMPARE(lines(tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") }).out),
            QStringList { QStringLiteral("omyl|špatný soubor") });
    }

    // history --json: one array, newest first, with what each save did.
    void historyAsJsonListsEverySaveNewestFirst()
    {
        // From a.txt to b.txt, "pes" stays, "kočka" goes, "myš" and "kůň" come, and "dům" has a
        // new translation. That is 2 added, 1 deleted and 1 edited, with 4 pairs held after it.
        QVERIFY(putFile(path(QStringLiteral("a.txt")),
            pairText(
                { QStringLiteral("pes|haf"), QStringLiteral("kočka|mňau"), QStringLiteral("dům|bouda") })));
        QVERIFY(putFile(path(QStringLiteral("b.txt")),
            pairText({ QStringLiteral("pes|haf"), QStringLiteral("dům|chýše"), QStringLiteral("myš|píp"),
                QStringLiteral("kůň|ihaha") })));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("b.txt") });
        TOOL_SUCCEEDS({ QStringLiteral("repair") });
        // Going back from b.txt to a.txt turns the counts round: "kočka" is added, "myš" and "kůň"
        // are deleted and "dům" is edited, which leaves 3 pairs. The restore is save 4.
        TOOL_SUCCEEDS({ QStringLiteral("restore"), QStringLiteral("1") });

        const ToolRun listed = tool({ QStringLiteral("history"), QStringLiteral("--json") });
        EXPECT_EXIT(listed, 0);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(listed.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isArray());
        struct Expected
        {
            int number;
            const char *source;
            int added, deleted, edited, pairs;
        };
        // The rows stand newest first, the order the array must have, so row i is compared with
        // element i. The repair in row 3 found nothing to change, but is still listed as a save of
        // 4 pairs.
        const Expected expected[] = {
            { 4, "restore", 1, 2, 1, 3 },
            { 3, "repair", 0, 0, 0, 4 },
            { 2, "import", 2, 1, 1, 4 },
            { 1, "import", 3, 0, 0, 3 },
        };
        const QJsonArray array = document.array();
        QCOMPARE(array.size(), 4);
        // Asks for local time with a numeric offset, such as 2027-01-15T08:30:00+01:00. A time
        // without an offset, with a "Z" or with fractions of a second does not match.
        const QRegularExpression withOffset(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
        for (int i = 0; i < 4; ++i) {
            const QJsonObject entry = array.at(i).toObject();
            QCOMPARE(entry.value(QStringLiteral("number")).toInt(), expected[i].number);
            QCOMPARE(
                entry.value(QStringLiteral("source")).toString(), QString::fromLatin1(expected[i].source));
            QCOMPARE(entry.value(QStringLiteral("added")).toInt(), expected[i].added);
            QCOMPARE(entry.value(QStringLiteral("deleted")).toInt(), expected[i].deleted);
            QCOMPARE(entry.value(QStringLiteral("edited")).toInt(), expected[i].edited);
            QCOMPARE(entry.value(QStringLiteral("pairs")).toInt(), expected[i].pairs);
            QCOMPARE(entry.value(QStringLiteral("restorable")).toBool(), true);
            const QString time = entry.value(QStringLiteral("time")).toString();
            QVERIFY2(withOffset.match(time).hasMatch(), qPrintable(time));
            const QDateTime when = QDateTime::fromString(time, Qt::ISODate);
            QVERIFY(when.isValid());
            // secsTo() compares moments in time, so the offset in the text is taken into account.
            // An hour either way leaves room for a slow run and still catches an offset that does
            // not fit the clock time.
            QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 3600);
        }

        // A save onto no dictionary added every pair it wrote (the import sorts them as a save does); a
        // repair changed none.
        const ToolRun first = tool({ QStringLiteral("history"), QStringLiteral("1") });
        EXPECT_EXIT(first, 0);
        // The first line of the output is a heading for the save, so mid(1) leaves the lines for
        // its pairs.
        QCOMPARE(lines(first.out).mid(1),
            (QStringList { QStringLiteral("added: dům|bouda"), QStringLiteral("added: kočka|mňau"),
                QStringLiteral("added: pes|haf") }));
        const ToolRun repair = tool({ QStringLiteral("history"), QStringLiteral("3") });
        EXPECT_EXIT(repair, 0);
        // Only the heading is left when a save changed no pair.
        QCOMPARE(lines(repair.out).size(), 1);
        const ToolRun second = tool({ QStringLiteral("history"), QStringLiteral("2") });
        EXPECT_EXIT(second, 0);
        const QStringList said = lines(second.out);
        // The changes come grouped as added, deleted and edited. An edit is one line with the old
        // and the new pair, not a deletion and an addition.
        QCOMPARE(said.mid(1),
            (QStringList { QStringLiteral("added: kůň|ihaha"), QStringLiteral("added: myš|píp"),
                QStringLiteral("deleted: kočka|mňau"), QStringLiteral("edited: dům|bouda -> dům|chýše") }));
        const QJsonObject secondJson = QJsonDocument::fromJson(
            tool({ QStringLiteral("history"), QStringLiteral("2"), QStringLiteral("--json") }).out)
                                           .object();
        // Pairs as lookup --json gives them: objects, not "czech|rudlec" strings.
        auto pair = [](const char *czech, const char *rudlec) {
            return QJsonObject { { QStringLiteral("czech"), QString::fromUtf8(czech) },
                { QStringLiteral("rudlec"), QString::fromUtf8(rudlec) } };
        };
        QCOMPARE(secondJson.value(QStringLiteral("number")).toInt(), 2);
        QCOMPARE(secondJson.value(QStringLiteral("addedPairs")).toArray(),
            (QJsonArray { pair("kůň", "ihaha"), pair("myš", "píp") }));
        QCOMPARE(secondJson.value(QStringLiteral("deletedPairs")).toArray(),
            (QJsonArray { pair("kočka", "mňau") }));
        // The JSON form keeps both sides of an edit as full pair objects, so a reader need not
        // take the " -> " line apart.
        const QJsonObject edit { { QStringLiteral("old"), pair("dům", "bouda") },
            { QStringLiteral("new"), pair("dům", "chýše") } };
        QCOMPARE(secondJson.value(QStringLiteral("editedPairs")).toArray(), QJsonArray { edit });
        const QJsonObject repairJson = QJsonDocument::fromJson(
            tool({ QStringLiteral("history"), QStringLiteral("3"), QStringLiteral("--json") }).out)
                                           .object();
        QCOMPARE(repairJson.value(QStringLiteral("addedPairs")).toArray(), QJsonArray());
        QCOMPARE(repairJson.value(QStringLiteral("editedPairs")).toArray(), QJsonArray());
    }

    // restore N puts back both files exactly as save N left them, whatever came after.
    void restoreGivesBothFilesByteForByte()
    {
        // Indexed by save number, so entries 1 to 3 are filled and entry 0 stays empty.
        QByteArray forwardAfter[4];
        QByteArray reverseAfter[4];
        for (int save = 1; save <= 3; ++save) {
            // Saves 1, 2 and 3 hold 500, 1000 and 1500 pairs, each with its own number as the tag,
            // so no version can pass for another by size or by text.
            QVERIFY(putFile(
                path(QStringLiteral("in.txt")), pairText(generatedPairs(500 * save, QString::number(save)))));
            TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("in.txt") });
            forwardAfter[save] = fileBytes(path(QStringLiteral("csdat.vrn")));
            reverseAfter[save] = fileBytes(path(QStringLiteral("ruddat.vrn")));
        }
        // Goes to an older version, then a newer one, then one in between. Each restore adds a
        // save of its own, numbers 4 to 6, at the end, so the numbers 1 to 3 still mean the same
        // imports on every pass.
        for (int save : { 1, 3, 2 }) {
            const ToolRun restored = tool({ QStringLiteral("restore"), QString::number(save) });
            EXPECT_EXIT(restored, 0);
            QVERIFY(restored.outText().startsWith(
                QStringLiteral("Restored the dictionary as it was right after save %1 (import)").arg(save)));
            QVERIFY(fileBytes(path(QStringLiteral("csdat.vrn"))) == forwardAfter[save]);
            QVERIFY(fileBytes(path(QStringLiteral("ruddat.vrn"))) == reverseAfter[save]);
        }
        TOOL_SUCCEEDS({ QStringLiteral("check") });
    }

    // What cannot be done is refused with exit status 2 and a message, and changes nothing.
    void refusalsExitWithTwo_data()
    {
        // The first row runs without an import, since it needs a history with no save in it. The
        // others need exactly one save, so that 7 is a valid number that is not there, while "0"
        // and "abc" are refused as numbers.
        QTest::addColumn<bool>("saved"); // one import before
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("undo with no history")
            << false << QStringList { "undo" } << "nothing to undo: the history records no save";
        QTest::newRow("history of an unknown save")
            << true << QStringList { "history", "7" } << "there is no save 7 in the history";
        QTest::newRow("restore of an unknown save")
            << true << QStringList { "restore", "7" } << "there is no save 7 in the history";
        QTest::newRow("restore of no number")
            << true << QStringList { "restore", "abc" } << "\"abc\" is no save number";
        QTest::newRow("history of save 0")
            << true << QStringList { "history", "0" } << "\"0\" is no save number";
        QTest::newRow("merge from a folder that is not there")
            << true << QStringList { "merge", "missing/x" } << "cannot merge missing/x";
    }

    void refusalsExitWithTwo()
    {
        QFETCH(bool, saved);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        if (saved) {
            QVERIFY(putFile(path(QStringLiteral("a.txt")), pairText({ QStringLiteral("pes|haf") })));
            TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        }
        // Read after the optional import and just before the command, so that any difference
        // afterwards is the refused command's doing.
        const QByteArray before = fileBytes(path(QStringLiteral("csdat.vrn")));
        const ToolRun run = tool(arguments);
        EXPECT_EXIT(run, 2);
        QVERIFY2(run.errText().contains(message), qPrintable(run.errText()));
        QVERIFY(fileBytes(path(QStringLiteral("csdat.vrn"))) == before);
    }

    // A merge through the tool against every kind of change on either side, checked against the
    // answer worked out by hand for each: a line of the base stays only where both kept it, what
    // either side added is in, and a word both changed differently keeps the user's lines.
    void mergeTakesBothSidesChanges_data()
    {
        QTest::addColumn<QStringList>("base"); // empty: no version merged before
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("newVersion");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("summaryHas");
        // One line for each thing that can happen to a pair: most rows change, drop or keep one of
        // these and add words outside them. Where a row passes the base as the user's or the new
        // version's list, that side changed nothing.
        const QStringList base { "a|1", "b|2", "c|3" };
        QTest::newRow("user adds") << base << QStringList { "a|1", "b|2", "c|3", "d|4" } << base
                                   << QStringList { "a|1", "b|2", "c|3", "d|4" } << QStringList {};
        QTest::newRow("user deletes")
            << base << QStringList { "a|1", "c|3" } << base << QStringList { "a|1", "c|3" } << QStringList {};
        QTest::newRow("user edits") << base << QStringList { "a|1", "b|22", "c|3" } << base
                                    << QStringList { "a|1", "b|22", "c|3" } << QStringList {};
        QTest::newRow("new adds") << base << base << QStringList { "a|1", "b|2", "c|3", "e|5" }
                                  << QStringList { "a|1", "b|2", "c|3", "e|5" } << QStringList {};
        QTest::newRow("new deletes") << base << base << QStringList { "a|1", "b|2" }
                                     << QStringList { "a|1", "b|2" } << QStringList {};
        QTest::newRow("new edits") << base << base << QStringList { "a|11", "b|2", "c|3" }
                                   << QStringList { "a|11", "b|2", "c|3" } << QStringList {};
        // The user edited "b" and added "d"; the new version dropped "c" and added "e". "c" goes,
        // although the user still has it, because the user left it as it was in the base.
        QTest::newRow("both sides, different words")
            << base << QStringList { "a|1", "b|22", "c|3", "d|4" } << QStringList { "a|1", "b|2", "e|5" }
            << QStringList { "a|1", "b|22", "d|4", "e|5" } << QStringList {};
        // Both sides changed "b|2", so the user's "b|22" stays and "b|23" is left out. The summary
        // has to name both, or the user would not learn what was passed over.
        QTest::newRow("both edit a word differently")
            << base << QStringList { "a|1", "b|22", "c|3" } << QStringList { "a|1", "b|23", "c|3" }
            << QStringList { "a|1", "b|22", "c|3" } << QStringList { "b - 22", "b - 23" };
        // A deletion by the user counts as a change too: "b" stays deleted, and the summary names
        // the new version's "b - 23" that was not taken.
        QTest::newRow("user deletes what the new version edits")
            << base << QStringList { "a|1", "c|3" } << QStringList { "a|1", "b|23", "c|3" }
            << QStringList { "a|1", "c|3" } << QStringList { "b - 23" };
        QTest::newRow("user edits what the new version deletes")
            << base << QStringList { "a|1", "b|22", "c|3" } << QStringList { "a|1", "c|3" }
            << QStringList { "a|1", "b|22", "c|3" } << QStringList { "b - 22" };
        QTest::newRow("the same edit on both sides")
            << base << QStringList { "a|1", "b|22", "c|3" } << QStringList { "a|1", "b|22", "c|3" }
            << QStringList { "a|1", "b|22", "c|3" } << QStringList {};
        // The base and the new version hold "a|1" once and the user holds it twice. The merge must
        // treat lines as counted and not as a set, or the second copy would be lost.
        QTest::newRow("a line held twice stays twice")
            << base << QStringList { "a|1", "a|1", "b|2", "c|3" }
            << QStringList { "a|1", "b|2", "c|3", "f|6" } << QStringList { "a|1", "a|1", "b|2", "c|3", "f|6" }
            << QStringList {};
        // With no base, a line the new version lacks cannot be told from one the user added, so
        // the result is both lists together. "a|1", which both have, is in it once, and the
        // summary names the user's lines that the new version does not have.
        QTest::newRow("no base: nothing of the user's is lost")
            << QStringList {} << QStringList { "a|1", "b|22", "x|9" } << QStringList { "a|1", "b|2", "c|3" }
            << QStringList { "a|1", "b|22", "x|9", "b|2", "c|3" } << QStringList { "b - 22", "x - 9" };
    }

    void mergeTakesBothSidesChanges()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, user);
        QFETCH(QStringList, newVersion);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, summaryHas);
        // Merging the base into an empty dictionary gives the tool the version that later merges
        // are compared with. The import of the user's list afterwards replaces the pairs, and the
        // rows with a base only come out right if that version is still remembered.
        if (!base.isEmpty()) {
            QVERIFY(makeVersion(QStringLiteral("base"), base));
            TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("base") });
            // Sorted on both sides because the tool chooses its own order of lines, while repeats
            // still have to match.
            QCOMPARE(sorted(exportForward()), sorted(base));
        }
        QVERIFY(putFile(path(QStringLiteral("user.txt")), pairText(user)));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("user.txt") });
        QVERIFY(makeVersion(QStringLiteral("new"), newVersion));

        const QByteArray before = fileBytes(path(QStringLiteral("csdat.vrn")));
        // The dry run comes before the real merge and on the same state, so the two summaries can
        // be compared, and the file must be unchanged in between.
        const ToolRun dry
            = tool({ QStringLiteral("merge"), QStringLiteral("new"), QStringLiteral("--dry-run") });
        EXPECT_EXIT(dry, 0);
        QVERIFY(fileBytes(path(QStringLiteral("csdat.vrn"))) == before);

        const ToolRun merged = tool({ QStringLiteral("merge"), QStringLiteral("new") });
        EXPECT_EXIT(merged, 0);
        // section() gives the text in front of the first "Dry run", which is the summary without
        // the closing remark. The real merge has to begin with the same text, so a dry run cannot
        // promise something else.
        QVERIFY(merged.outText().startsWith(dry.outText().section(QStringLiteral("Dry run"), 0, 0)));
        for (const QString &text : summaryHas)
            QVERIFY2(merged.outText().contains(text), qPrintable(merged.outText()));
        QCOMPARE(sorted(exportForward()), sorted(expected));
        TOOL_SUCCEEDS({ QStringLiteral("check") });
        // The merge is one save, and an undo takes it back.
        const QJsonArray history
            = QJsonDocument::fromJson(tool({ QStringLiteral("history"), QStringLiteral("--json") }).out)
                  .array();
        QCOMPARE(
            history.first().toObject().value(QStringLiteral("source")).toString(), QStringLiteral("merge"));
        TOOL_SUCCEEDS({ QStringLiteral("undo") });
        // Compared with the user's list and not the base, because the import just before the merge
        // is the state the undo must give back.
        QCOMPARE(sorted(exportForward()), sorted(user));
    }

    // On real-sized pairs: a base of 150 000, 1 000 changes of the user's, a new version with 5 000
    // changes of its own elsewhere: every change of the user's is in the result, and every one of the
    // new version's.
    void mergeOfRealSizeKeepsEveryChangeOfTheUser()
    {
        const QStringList base = generatedPairs(150000);
        QVERIFY(makeVersion(QStringLiteral("base"), base));
        TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("base") });
        // Both changed lists start from the same base, and the lists of added and removed pairs
        // are noted alongside as what the result must and must not hold.
        QStringList user = base;
        QStringList userAdded;
        QStringList userRemoved;
        for (int i = 0; i < 1000; ++i) {
            // The highest row is 999 * 97 = 96903, so the remainder never wraps and all of the
            // user's changes lie below row 100000, where the new version's begin.
            const int row = i * 97 % 150000; // rows 0..96 999 by steps of 97: none twice
            if (i % 3 == 0) {
                userRemoved.append(user[row]);
                // A deleted row is only blanked here. Removing it at once would move the rows
                // after it and make later row numbers point at other pairs.
                user[row] = QString();
            } else if (i % 3 == 1) {
                userRemoved.append(user[row]);
                // Keeps the Czech word in front of the bar and replaces the other side, so the
                // change is an edit of that word.
                user[row]
                    = user[row].section(QLatin1Char('|'), 0, 0) + QStringLiteral("|upraveno uživatelem");
                userAdded.append(user[row]);
            } else {
                userAdded.append(QStringLiteral("vlastní%1|moje").arg(i));
                user.append(userAdded.last());
            }
        }
        // Takes out all the blanked rows in one pass, now that no row number is needed any more.
        user.removeAll(QString());
        QStringList newVersion = base;
        QStringList newAdded;
        QStringList newRemoved;
        for (int i = 0; i < 5000; ++i) {
            // Rows 100000 to 134993 by steps of 7. Every second one is edited and the others
            // deleted, 2500 of each.
            const int row = 100000 + i * 7; // rows the user never touched
            if (i % 2 == 0) {
                newRemoved.append(newVersion[row]);
                newVersion[row]
                    = newVersion[row].section(QLatin1Char('|'), 0, 0) + QStringLiteral("|nové znění");
                newAdded.append(newVersion[row]);
            } else {
                newRemoved.append(newVersion[row]);
                newVersion[row] = QString();
            }
        }
        newVersion.removeAll(QString());
        QVERIFY(putFile(path(QStringLiteral("user.txt")), pairText(user)));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("user.txt") });
        QVERIFY(makeVersion(QStringLiteral("new"), newVersion));
        const ToolRun merged = tool({ QStringLiteral("merge"), QStringLiteral("new") });
        EXPECT_EXIT(merged, 0);
        const QStringList result = exportForward();
        // A set keeps the several thousand look-ups below from each searching a list of almost
        // 150000 lines. The number of lines is checked on the list, because a set would hide
        // repeats.
        const QSet<QString> held(result.begin(), result.end());
        for (const QString &pair : userAdded + newAdded)
            QVERIFY2(held.contains(pair), qPrintable(pair));
        for (const QString &pair : userRemoved + newRemoved)
            QVERIFY2(!held.contains(pair), qPrintable(pair));
        // Of i = 0 to 999, 334 values leave remainder 0 and delete a pair, and 333 leave remainder
        // 2 and add one. The new version deletes 2500. Edits do not change the count, so 147499
        // pairs are left.
        QCOMPARE(result.size(), 150000 - 334 + 333 - 2500);
    }

    // A completed save stays a save, whatever bytes come back into the folder later: files written
    // back under new inodes (a backup tool, git checkout, rsync) hide, remove or renumber nothing.
    void filesPutBackByAnotherProgramHideNoSave()
    {
        QVERIFY(putFile(path(QStringLiteral("a.txt")), pairText(generatedPairs(300, QStringLiteral("a")))));
        QVERIFY(putFile(path(QStringLiteral("b.txt")), pairText(generatedPairs(400, QStringLiteral("b")))));
        QVERIFY(putFile(path(QStringLiteral("c.txt")), pairText(generatedPairs(500, QStringLiteral("c")))));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        QVERIFY(QDir().mkpath(path(QStringLiteral("bak"))));
        // Copies of the files as save 1 left them, to be put back after save 2.
        QVERIFY(cp({ QStringLiteral("csdat.vrn"), QStringLiteral("ruddat.vrn"), QStringLiteral("bak/") }));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("b.txt") });
        const QByteArray afterSecond = fileBytes(path(QStringLiteral("csdat.vrn")));
        // --remove-destination deletes the live file before copying, so the old bytes return under
        // new inodes. A plain cp would write into the existing ones, which is the case of the next
        // test.
        QVERIFY(cp({ QStringLiteral("--remove-destination"), QStringLiteral("bak/csdat.vrn"),
            QStringLiteral("bak/ruddat.vrn"), QStringLiteral(".") }));

        // The folder now holds the bytes of save 1 again, yet save 2 must still be listed as the
        // newest.
        QCOMPARE(savesListed(), (QList<int> { 2, 1 }));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("c.txt") });
        QCOMPARE(savesListed(), (QList<int> { 3, 2, 1 }));
        // Save 2 is still there to restore, byte for byte, and save 3 says the files it found were
        // another program's.
        const ToolRun listed = tool({ QStringLiteral("history") });
        QVERIFY2(
            lines(listed.out).value(1).contains(QStringLiteral("changed by another program since save 2")),
            listed.out.constData());
        // This restore is save 4, which is the number the undo below has to name.
        TOOL_SUCCEEDS({ QStringLiteral("restore"), QStringLiteral("2") });
        QCOMPARE(fileBytes(path(QStringLiteral("csdat.vrn"))), afterSecond);
        const ToolRun undone = tool({ QStringLiteral("undo") });
        EXPECT_EXIT(undone, 0);
        QVERIFY2(
            undone.outText().startsWith(QStringLiteral("Undid save 4 (restore)")), undone.out.constData());
    }

    // cp writes into the live files' own inodes: the history's copy of each version stays as it was,
    // and the next save records that another program changed the files.
    void writeInPlaceChangesNoKeptVersion()
    {
        QVERIFY(putFile(path(QStringLiteral("a.txt")), pairText(generatedPairs(300, QStringLiteral("a")))));
        QVERIFY(putFile(path(QStringLiteral("b.txt")), pairText(generatedPairs(400, QStringLiteral("b")))));
        QVERIFY(putFile(path(QStringLiteral("c.txt")), pairText(generatedPairs(500, QStringLiteral("c")))));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("b.txt") });
        const QByteArray secondForward = fileBytes(path(QStringLiteral("csdat.vrn")));
        const QByteArray secondReverse = fileBytes(path(QStringLiteral("ruddat.vrn")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("other"))));
        // The other folder has its own dictionary and history, so this import adds no save to the
        // history under test.
        const ToolRun made = runTool(
            path(QStringLiteral("other")), { QStringLiteral("import"), QStringLiteral("../c.txt") });
        EXPECT_EXIT(made, 0);
        // Without --remove-destination, cp truncates and rewrites the files that are there. A kept
        // version that shared an inode with a live file would be changed along with it.
        QVERIFY(cp(
            { QStringLiteral("other/csdat.vrn"), QStringLiteral("other/ruddat.vrn"), QStringLiteral(".") }));
        const QByteArray othersForward = fileBytes(path(QStringLiteral("csdat.vrn")));
        QCOMPARE(othersForward, fileBytes(path(QStringLiteral("other/csdat.vrn"))));

        // Looks for the row of save 2 ending in "yes", so the save must still count as restorable
        // after the files were overwritten.
        QVERIFY(tool({ QStringLiteral("history") })
                    .outText()
                    .contains(QRegularExpression(QStringLiteral("\n +2 .* yes\n"))));
        const ToolRun restored = tool({ QStringLiteral("restore"), QStringLiteral("2") });
        EXPECT_EXIT(restored, 0);
        QCOMPARE(fileBytes(path(QStringLiteral("csdat.vrn"))), secondForward);
        QCOMPARE(fileBytes(path(QStringLiteral("ruddat.vrn"))), secondReverse);
        // The restore found the other program's files, and said so; its undo brings them back.
        QVERIFY(lines(tool({ QStringLiteral("history") }).out)
                    .value(1)
                    .contains(QStringLiteral("changed by another program since save 2")));
        // The state before the restore was not written by any save, so the history must have kept
        // the other program's files when it recorded the restore; otherwise the undo would have
        // nothing to bring back.
        TOOL_SUCCEEDS({ QStringLiteral("undo") });
        QCOMPARE(fileBytes(path(QStringLiteral("csdat.vrn"))), othersForward);
        const QJsonArray saves
            = QJsonDocument::fromJson(tool({ QStringLiteral("history"), kJsonFlag }).out).array();
        // The undo is save 4 and stands first, so element 1 is save 3, the restore that found the
        // changed files.
        QCOMPARE(saves.at(1).toObject().value(QStringLiteral("changedByOtherProgramSince")).toInt(), 2);
    }

    // An undo acts on the save it named: when another program saves while it waits for the lock,
    // it refuses and names the new save instead of undoing that one.
    void undoRefusesASaveMadeWhileItWaited()
    {
        QVERIFY(putFile(path(QStringLiteral("a.txt")), pairText(generatedPairs(300, QStringLiteral("a")))));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        StoppedSaver saver;
        // The saver has to be stopped before the undo starts. The undo then sees save 1 as the
        // newest and must wait.
        QVERIFY(saver.start(QStringLiteral(HISTORY_CHILD), m_folder->path(), false));
        QProcess undo;
        undo.setWorkingDirectory(m_folder->path());
        // waitForReadyRead() reports on the current read channel only, and the notice of waiting
        // goes to standard error.
        undo.setReadChannel(QProcess::StandardError);
        undo.start(toolPath(), { QStringLiteral("undo") });
        QVERIFY(undo.waitForStarted());
        QByteArray said;
        // The text may arrive in pieces, so it is collected until the word is there. The loop also
        // ends when 30 seconds bring no output or the process ends, and the check after it then
        // fails with what was said.
        while (!said.contains("waiting") && undo.waitForReadyRead(30000))
            said += undo.readAllStandardError();
        QVERIFY2(said.contains("waiting"), said.constData());
        // Only once the undo is known to be waiting may the saver finish. If it finished earlier,
        // the undo could start after save 2 and rightly undo that one, and the test would show
        // nothing.
        QVERIFY(saver.finish());
        QVERIFY(undo.waitForFinished(60000));
        // The refusal comes after the wait, so the rest of standard error is read once the process
        // has ended.
        said += undo.readAllStandardError();
        QCOMPARE(undo.exitCode(), 2);
        QVERIFY2(
            said.contains("since save 1 was the newest") && said.contains("save 2 (edit) is now the newest"),
            said.constData());
        // The other program's save stands, and nothing was undone.
        QCOMPARE(savesListed(), (QList<int> { 2, 1 }));
    }

    // --timeout bounds the whole command: an undo beside a saver stopped with its journal down gives
    // up once, not once for each of its waits.
    void timeoutIsOneDeadlineForTheWholeCommand()
    {
        QVERIFY(putFile(path(QStringLiteral("a.txt")), pairText(generatedPairs(300, QStringLiteral("a")))));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        StoppedSaver saver;
        QVERIFY(saver.start(QStringLiteral(HISTORY_CHILD), m_folder->path(), true));
        QElapsedTimer clock;
        // Started after the saver is in place, so the time measured is the undo's alone.
        clock.start();
        const ToolRun undo
            = tool({ QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("undo") });
        const qint64 took = clock.elapsed();
        EXPECT_EXIT(undo, 2);
        // One notice means one wait. A command that began a new wait at each step would print it
        // again and take a second more each time.
        QCOMPARE(undo.errText().count(QStringLiteral("waiting up to")), 1);
        // One second of waiting in all, whatever the machine's load adds to it; six waits took six.
        QVERIFY2(took < 4000, qPrintable(QString::number(took)));
        QVERIFY(saver.finish());
    }

    // Whatever holds one of the history's names and is not its own file is cleared or passed over,
    // and never stops a save.
    void plantedNamesNeverStopASave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // Two imports come before the planting, so the next save is number 3 and every planted
        // name is one that save would want.
        QTest::newRow("directory as the next record") << "3.record"
                                                      << "directory";
        QTest::newRow("directory with a file as the next record") << "3.record"
                                                                  << "full directory";
        QTest::newRow("directory as the next changes") << "3.changes"
                                                       << "directory";
        QTest::newRow("directory as a kept file") << "3.before.csdat.vrn"
                                                  << "directory";
        QTest::newRow("FIFO as a kept file") << "3.after.ruddat.vrn"
                                             << "fifo";
        QTest::newRow("link as the next changes") << "3.changes"
                                                  << "link";
    }

    void plantedNamesNeverStopASave()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QVERIFY(putFile(path(QStringLiteral("a.txt")), pairText(generatedPairs(300, QStringLiteral("a")))));
        QVERIFY(putFile(path(QStringLiteral("b.txt")), pairText(generatedPairs(400, QStringLiteral("b")))));
        QVERIFY(putFile(path(QStringLiteral("c.txt")), pairText(generatedPairs(500, QStringLiteral("c")))));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("b.txt") });
        const QString planted = path(QStringLiteral(".vuvedida-history/") + name);
        // The target of the planted link. Its text is checked at the end, because a save that
        // wrote through the link would change a file outside the history.
        QVERIFY(putFile(path(QStringLiteral("elsewhere")), "untouched"));
        if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0644), 0);
        } else if (kind == QStringLiteral("link")) {
            QVERIFY(QFile::link(path(QStringLiteral("elsewhere")), planted));
        } else {
            QVERIFY(QDir().mkdir(planted));
            // A directory with something in it cannot be removed by rmdir() alone, so it is a
            // harder case than an empty one.
            if (kind == QStringLiteral("full directory"))
                QVERIFY(putFile(planted + QStringLiteral("/inside"), "x"));
        }
        // Imports c.txt first and a.txt second. The first save meets the planted name, the second
        // shows that the history still works after it. Neither may print a warning.
        for (int save = 0; save < 2; ++save) {
            const ToolRun imported = tool(
                { QStringLiteral("import"), save ? QStringLiteral("a.txt") : QStringLiteral("c.txt") });
            EXPECT_EXIT(imported, 0);
            QVERIFY2(imported.err.isEmpty(), imported.err.constData());
        }
        const QList<int> listed = savesListed();
        QCOMPARE(listed.size(), 4);
        // Four saves must be listed, but the numbers may have a gap: a save may clear the planted
        // name and be number 3, or pass over that number and take a later one.
        QVERIFY(listed.front() >= 4);
        TOOL_SUCCEEDS({ QStringLiteral("undo") });
        // The undo takes back the second import, that of a.txt, so the pairs of c.txt must be
        // there again.
        QCOMPARE(sorted(exportForward()), sorted(generatedPairs(500, QStringLiteral("c"))));
        QCOMPARE(fileBytes(path(QStringLiteral("elsewhere"))), QByteArray("untouched"));
    }

    // A record whose "after" sizes say no file is nothing to restore, and a changes file that
    // inflates far beyond what its record counts is refused, not inflated whole.
    void recordsAreCheckedBeforeTheyAreUsed()
    {
        QVERIFY(putFile(path(QStringLiteral("a.txt")), pairText(generatedPairs(300, QStringLiteral("a")))));
        QVERIFY(putFile(path(QStringLiteral("b.txt")), pairText(generatedPairs(400, QStringLiteral("b")))));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("b.txt") });
        const QString record = path(QStringLiteral(".vuvedida-history/1.record"));
        QString text = QString::fromUtf8(fileBytes(record));
        // Replaces the two numbers after each "after" entry, with -1 as the size. The rest of the
        // record stays as the tool wrote it, so only these values can cause the refusal.
        text.replace(QRegularExpression(QStringLiteral("after-forward [0-9]+ [0-9]+")),
            QStringLiteral("after-forward -1 0"));
        text.replace(QRegularExpression(QStringLiteral("after-reverse [0-9]+ [0-9]+")),
            QStringLiteral("after-reverse -1 0"));
        QVERIFY(putFile(record, text.toUtf8()));
        const QByteArray forward = fileBytes(path(QStringLiteral("csdat.vrn")));
        // Save 1 is still listed, but its row now ends in "no": a version that cannot be restored
        // stays part of the history.
        QVERIFY(tool({ QStringLiteral("history") })
                    .outText()
                    .contains(QRegularExpression(QStringLiteral("\n +1 .* no\n"))));
        EXPECT_EXIT_OF(tool({ QStringLiteral("restore"), QStringLiteral("1") }), 2);
        QCOMPARE(fileBytes(path(QStringLiteral("csdat.vrn"))), forward);

        // 64 MiB of one "added" line in a few kilobytes.
        QVERIFY(putFile(path(QStringLiteral(".vuvedida-history/2.changes")),
            compressText("+" + QByteArray(64 << 20, 'a'), 1)));
        // Both forms of the command read the same changes file, so both have to refuse it.
        for (const QStringList &arguments : { QStringList { QStringLiteral("history"), QStringLiteral("2") },
                 QStringList { QStringLiteral("history"), QStringLiteral("2"), kJsonFlag } }) {
            const ToolRun shown = tool(arguments);
            EXPECT_EXIT(shown, 2);
            QVERIFY2(shown.errText().contains(QStringLiteral("damaged")), shown.err.constData());
            // The refusal must come before the contents are printed; a few kilobytes leave room
            // for a heading but not for the inflated line.
            QVERIFY(shown.out.size() < 4096);
        }
    }

    // On a disk that holds the new files but not the history's entry, the history makes room by
    // dropping the oldest kept versions and records the save.
    void fullDiskMakesRoomInTheHistory()
    {
        // The disk lies in a folder below the test's own, so the input files beside it take none
        // of its 8 MiB.
        SmallDisk disk(path(QStringLiteral("disk")), 8 << 20);
        if (!disk.mounted())
            QSKIP("no tmpfs can be mounted here (mounting needs root)");
        const QString folder = path(QStringLiteral("disk"));
        QVERIFY(putFile(
            path(QStringLiteral("a.txt")), pairText(generatedPairs(20000, QStringLiteral("první verze")))));
        QVERIFY(
            putFile(path(QStringLiteral("b.txt")), pairText(generatedPairs(20000, QStringLiteral("dva")))));
        // The same pairs as b.txt and one more, so the files of the third save are almost as large
        // as those of the second, which are measured below to work out the room.
        QStringList third = generatedPairs(20000, QStringLiteral("dva"));
        third << QStringLiteral("nové|slovo");
        QVERIFY(putFile(path(QStringLiteral("c.txt")), pairText(third)));
        EXPECT_EXIT_OF(runTool(folder, { QStringLiteral("import"), QStringLiteral("../a.txt") }), 0);
        EXPECT_EXIT_OF(runTool(folder, { QStringLiteral("import"), QStringLiteral("../b.txt") }), 0);
        // Measured after the second import and before the filler is written, while the live files
        // are still those of b.txt.
        const qint64 newFiles = fileBytes(folder + QStringLiteral("/csdat.vrn")).size()
            + fileBytes(folder + QStringLiteral("/ruddat.vrn")).size();
        // Room for the new files and their journal, not for the history's copies of them as well.
        QVERIFY(disk.fillLeaving(newFiles + 32 * 1024));
        const ToolRun saved = runTool(folder, { QStringLiteral("import"), QStringLiteral("../c.txt") });
        EXPECT_EXIT(saved, 0);
        const QJsonArray saves
            = QJsonDocument::fromJson(runTool(folder, { QStringLiteral("history"), kJsonFlag }).out).array();
        QVERIFY2(saves.size() == 3, runTool(folder, { QStringLiteral("history") }).out.constData());
        // Newest first: element 0 is the save made on the full disk and element 2 the first
        // import. The first one stays listed but has lost its kept version to make room, while the
        // new save can still be restored.
        QCOMPARE(saves.at(0).toObject().value(QStringLiteral("restorable")).toBool(), true);
        QCOMPARE(saves.at(2).toObject().value(QStringLiteral("restorable")).toBool(), false);
        // The version before the new save must have survived the clearing, or there would be
        // nothing to go back to.
        EXPECT_EXIT_OF(runTool(folder, { QStringLiteral("undo") }), 0);
    }

    // When even the cut-down history cannot hold the entry, the tool says so, changes nothing, and
    // saves with --no-history.
    void fullDiskOffersASaveWithoutHistory()
    {
        SmallDisk disk(path(QStringLiteral("disk")), 8 << 20);
        if (!disk.mounted())
            QSKIP("no tmpfs can be mounted here (mounting needs root)");
        const QString folder = path(QStringLiteral("disk"));
        QVERIFY(
            putFile(path(QStringLiteral("a.txt")), pairText(generatedPairs(20000, QStringLiteral("jedna")))));
        QVERIFY(
            putFile(path(QStringLiteral("b.txt")), pairText(generatedPairs(20000, QStringLiteral("dva")))));
        EXPECT_EXIT_OF(runTool(folder, { QStringLiteral("import"), QStringLiteral("../a.txt") }), 0);
        const QByteArray before = fileBytes(folder + QStringLiteral("/csdat.vrn"));
        // Only the forward file is measured, and twice its size stands for the two files of a
        // save.
        QVERIFY(disk.fillLeaving(2 * before.size() + 32 * 1024));
        const ToolRun refused = runTool(folder, { QStringLiteral("import"), QStringLiteral("../b.txt") });
        EXPECT_EXIT(refused, 2);
        QVERIFY2(refused.errText().contains(QStringLiteral("--no-history")), refused.err.constData());
        // The refusal has to leave the old dictionary whole, because the user is then asked to
        // choose whether to save without history.
        QCOMPARE(fileBytes(folder + QStringLiteral("/csdat.vrn")), before);
        const ToolRun saved = runTool(
            folder, { QStringLiteral("--no-history"), QStringLiteral("import"), QStringLiteral("../b.txt") });
        EXPECT_EXIT(saved, 0);
        QVERIFY(fileBytes(folder + QStringLiteral("/csdat.vrn")) != before);
        // The save made with --no-history is not listed, so the first import is still the only
        // entry.
        QCOMPARE(QJsonDocument::fromJson(runTool(folder, { QStringLiteral("history"), kJsonFlag }).out)
                     .array()
                     .size(),
            1);
    }

    // The new version's database date becomes the date in the data.ini the tool and the program read.
    void mergeTakesTheNewVersionsDate()
    {
        const QString copy = toolCopy();
        QVERIFY(!copy.isEmpty());
        QVERIFY(makeVersion(QStringLiteral("new"), { QStringLiteral("a|1") }));
        // Written after makeVersion(), which empties the folder first and would delete a data.ini
        // put there earlier.
        QVERIFY(putFile(path(QStringLiteral("new/data.ini")), "[Date]\r\nUpdate=15. 1. 2027\r\n"));
        QVERIFY(putFile(
            path(QStringLiteral("bin/data.ini")), "[Date]\r\nUpdate=1. 1. 2020\r\n[Jine]\r\nKlic=1\r\n"));
        const ToolRun merged = runTool(m_folder->path(), { QStringLiteral("merge"), QStringLiteral("new") },
            QByteArray(), QStringLiteral("cs_CZ.UTF-8"), copy);
        EXPECT_EXIT(merged, 0);
        // Only the Update line changes. The other section, its key and the CRLF line ends stay as
        // they were.
        QCOMPARE(fileBytes(path(QStringLiteral("bin/data.ini"))),
            QByteArray("[Date]\r\nUpdate=15. 1. 2027\r\n[Jine]\r\nKlic=1\r\n"));
        // The date belongs to the version: an undo of the merge puts the date before it back, a
        // restore of the merge the merged version's date.
        const ToolRun undone = runTool(
            m_folder->path(), { QStringLiteral("undo") }, QByteArray(), QStringLiteral("cs_CZ.UTF-8"), copy);
        EXPECT_EXIT(undone, 0);
        QCOMPARE(fileBytes(path(QStringLiteral("bin/data.ini"))),
            QByteArray("[Date]\r\nUpdate=1. 1. 2020\r\n[Jine]\r\nKlic=1\r\n"));
        // The merge was the first save in this folder and the undo the second, so 1 names the
        // merge.
        const ToolRun restored = runTool(m_folder->path(), { QStringLiteral("restore"), QStringLiteral("1") },
            QByteArray(), QStringLiteral("cs_CZ.UTF-8"), copy);
        EXPECT_EXIT(restored, 0);
        QCOMPARE(fileBytes(path(QStringLiteral("bin/data.ini"))),
            QByteArray("[Date]\r\nUpdate=15. 1. 2027\r\n[Jine]\r\nKlic=1\r\n"));
    }

private:
    // Declared after the tests that use it, which works because member function bodies are
    // compiled with the whole class known.
    inline static const QString kJsonFlag = QStringLiteral("--json");

    // Names are relative to the test's folder and may contain further folders, as in
    // "bin/data.ini".
    QString path(const QString &name) const { return m_folder->filePath(name); }
    // A real cp in the test's folder.
    bool cp(const QStringList &arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(m_folder->path());
        process.start(QStringLiteral("cp"), arguments);
        // True only if cp started, ended within QProcess's default 30 seconds and returned 0, so a
        // failed copy stops the test at its QVERIFY and not at a later comparison.
        return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    // The numbers of the saves history --json lists, newest first.
    QList<int> savesListed() const
    {
        // Output that is no JSON array gives an empty list here, so a failed command shows up as a
        // wrong list of numbers.
        QList<int> numbers;
        const QJsonArray saves
            = QJsonDocument::fromJson(tool({ QStringLiteral("history"), kJsonFlag }).out).array();
        for (const QJsonValue &save : saves)
            numbers << save.toObject().value(QStringLiteral("number")).toInt();
        return numbers;
    }
    // For tests that work in the test's folder itself. Those that use another folder or a copy of
    // the tool call runTool() directly.
    ToolRun tool(const QStringList &arguments) const { return runTool(m_folder->path(), arguments); }
    QStringList exportForward() const
    {
        // The pairs in the order the tool exports them, so callers that compare whole lists sort
        // both sides.
        return lines(tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") }).out);
    }
    // A folder holding a version of the maker's: its csdat.vrn with pairs, nothing else.
    bool makeVersion(const QString &name, const QStringList &pairs) const
    {
        // Starts from nothing, so a version made earlier under the same name leaves no pairs or
        // history behind. The name has to be a single folder, because the import below reaches
        // version.txt through one "..".
        QDir(path(name)).removeRecursively();
        if (!QDir().mkpath(path(name)) || !putFile(path(QStringLiteral("version.txt")), pairText(pairs)))
            return false;
        const ToolRun made
            = runTool(path(name), { QStringLiteral("import"), QStringLiteral("../version.txt") });
        // The import leaves a history and a reverse file beside csdat.vrn. Both are removed, so
        // that a merge has only the forward file to read. The result of the import is looked at
        // after this, so the clearing is done even if it failed.
        QDir(path(name + QStringLiteral("/.vuvedida-history"))).removeRecursively();
        QFile::remove(path(name + QStringLiteral("/ruddat.vrn")));
        return made.exitCode == 0;
    }
    // A copy of the tool in a folder of its own, so that the data.ini beside it belongs to the test.
    QString toolCopy() const { return toolCopyIn(path(QStringLiteral("bin"))); }

    // Set by init() and emptied by cleanup(), so the helpers that use it may only be called while
    // a test is running.
    std::unique_ptr<TestFolder> m_folder;
};

// Makes a main() with a QCoreApplication, so the tests need no display. The moc file has to be
// included because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDbHistory)
#include "test_db_history.moc"
