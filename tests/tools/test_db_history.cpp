#include <algorithm>
#include <memory>

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "db_tool.h"
#include "support/test_folder.h"

namespace {

// Pair lines "czech|rudlec" as UTF-8 text, one a line.
QByteArray pairText(const QStringList &pairs)
{
    QByteArray text;
    for (const QString &pair : pairs)
        text += pair.toUtf8() + '\n';
    return text;
}

// count generated pairs with Czech letters, every one different.
QStringList generatedPairs(int count, const QString &tag = QStringLiteral("přeložené"))
{
    static const QStringList stems { QStringLiteral("žluť"), QStringLiteral("kůň"), QStringLiteral("úpěl"),
        QStringLiteral("ďábel"), QStringLiteral("šťovík"), QStringLiteral("čáp"), QStringLiteral("řeka") };
    QStringList pairs;
    pairs.reserve(count);
    for (int i = 0; i < count; ++i)
        pairs.append(
            QStringLiteral("%1%2|%3 %4").arg(stems.at(i % stems.size())).arg(i).arg(tag).arg(i * 7 % 1000));
    return pairs;
}

QStringList sorted(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

QStringList lines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Runs the tool once in the test's folder and fails the test unless it succeeded.
#define TOOL_SUCCEEDS(...)                                                                                   \
    do {                                                                                                     \
        const ToolRun succeeded = tool(__VA_ARGS__);                                                         \
        EXPECT_EXIT(succeeded, 0);                                                                           \
    } while (false)

class TestDbHistory : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    // The wrong file imported over a real-sized dictionary is no longer the end of it: one undo gives
    // every pair back, the text and both files byte for byte.
    void undoAfterImportingTheWrongFileGivesEveryPairBack()
    {
        const QStringList pairs = generatedPairs(150000);
        QVERIFY(putFile(path(QStringLiteral("big.txt")), pairText(pairs)));
        QVERIFY(
            putFile(path(QStringLiteral("wrong.txt")), pairText({ QStringLiteral("omyl|špatný soubor") })));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("big.txt") });
        const ToolRun exported = tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") });
        EXPECT_EXIT(exported, 0);
        QCOMPARE(lines(exported.out).size(), 150000);
        const QByteArray forward = fileBytes(path(QStringLiteral("csdat.vrn")));
        const QByteArray reverse = fileBytes(path(QStringLiteral("ruddat.vrn")));

        const ToolRun wrong = tool({ QStringLiteral("import"), QStringLiteral("wrong.txt") });
        EXPECT_EXIT(wrong, 0);
        QCOMPARE(wrong.outText(), QStringLiteral("Wrote 1 pair to csdat.vrn and ruddat.vrn.\n"));

        const ToolRun undone = tool({ QStringLiteral("undo") });
        EXPECT_EXIT(undone, 0);
        QCOMPARE(undone.outText(),
            QStringLiteral(
                "Undid save 2 (import): the dictionary is as it was before it: 150000 added, 1 deleted, "
                "0 edited; 150000 pairs now; recorded as save 3.\n"));
        QCOMPARE(tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") }).out, exported.out);
        QVERIFY(fileBytes(path(QStringLiteral("csdat.vrn"))) == forward);
        QVERIFY(fileBytes(path(QStringLiteral("ruddat.vrn"))) == reverse);
        // The undo can be undone: the wrong file is back.
        TOOL_SUCCEEDS({ QStringLiteral("undo") });
        QCOMPARE(lines(tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") }).out),
            QStringList { QStringLiteral("omyl|špatný soubor") });
    }

    // history --json: one array, newest first, with what each save did.
    void historyAsJsonListsEverySaveNewestFirst()
    {
        QVERIFY(putFile(path(QStringLiteral("a.txt")),
            pairText(
                { QStringLiteral("pes|haf"), QStringLiteral("kočka|mňau"), QStringLiteral("dům|bouda") })));
        QVERIFY(putFile(path(QStringLiteral("b.txt")),
            pairText({ QStringLiteral("pes|haf"), QStringLiteral("dům|chýše"), QStringLiteral("myš|píp"),
                QStringLiteral("kůň|ihaha") })));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("a.txt") });
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("b.txt") });
        TOOL_SUCCEEDS({ QStringLiteral("repair") });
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
        const Expected expected[] = {
            { 4, "restore", 1, 2, 1, 3 },
            { 3, "repair", 0, 0, 0, 4 },
            { 2, "import", 2, 1, 1, 4 },
            { 1, "import", 3, 0, 0, 3 },
        };
        const QJsonArray array = document.array();
        QCOMPARE(array.size(), 4);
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
            QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 3600);
        }

        // A save onto no dictionary added every pair it wrote (the import sorts them as a save does); a
        // repair changed none.
        const ToolRun first = tool({ QStringLiteral("history"), QStringLiteral("1") });
        EXPECT_EXIT(first, 0);
        QCOMPARE(lines(first.out).mid(1),
            (QStringList { QStringLiteral("added: dům|bouda"), QStringLiteral("added: kočka|mňau"),
                QStringLiteral("added: pes|haf") }));
        const ToolRun repair = tool({ QStringLiteral("history"), QStringLiteral("3") });
        EXPECT_EXIT(repair, 0);
        QCOMPARE(lines(repair.out).size(), 1);
        const ToolRun second = tool({ QStringLiteral("history"), QStringLiteral("2") });
        EXPECT_EXIT(second, 0);
        const QStringList said = lines(second.out);
        QCOMPARE(said.mid(1),
            (QStringList { QStringLiteral("added: kůň|ihaha"), QStringLiteral("added: myš|píp"),
                QStringLiteral("deleted: kočka|mňau"), QStringLiteral("edited: dům|bouda -> dům|chýše") }));
        const QJsonObject secondJson = QJsonDocument::fromJson(
            tool({ QStringLiteral("history"), QStringLiteral("2"), QStringLiteral("--json") }).out)
                                           .object();
        QCOMPARE(secondJson.value(QStringLiteral("deletedPairs")).toArray(),
            QJsonArray { QStringLiteral("kočka|mňau") });
    }

    // restore N puts back both files exactly as save N left them, whatever came after.
    void restoreGivesBothFilesByteForByte()
    {
        QByteArray forwardAfter[4];
        QByteArray reverseAfter[4];
        for (int save = 1; save <= 3; ++save) {
            QVERIFY(putFile(
                path(QStringLiteral("in.txt")), pairText(generatedPairs(500 * save, QString::number(save)))));
            TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("in.txt") });
            forwardAfter[save] = fileBytes(path(QStringLiteral("csdat.vrn")));
            reverseAfter[save] = fileBytes(path(QStringLiteral("ruddat.vrn")));
        }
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
        QTest::newRow("both sides, different words")
            << base << QStringList { "a|1", "b|22", "c|3", "d|4" } << QStringList { "a|1", "b|2", "e|5" }
            << QStringList { "a|1", "b|22", "d|4", "e|5" } << QStringList {};
        QTest::newRow("both edit a word differently")
            << base << QStringList { "a|1", "b|22", "c|3" } << QStringList { "a|1", "b|23", "c|3" }
            << QStringList { "a|1", "b|22", "c|3" } << QStringList { "b - 22", "b - 23" };
        QTest::newRow("user deletes what the new version edits")
            << base << QStringList { "a|1", "c|3" } << QStringList { "a|1", "b|23", "c|3" }
            << QStringList { "a|1", "c|3" } << QStringList { "b - 23" };
        QTest::newRow("user edits what the new version deletes")
            << base << QStringList { "a|1", "b|22", "c|3" } << QStringList { "a|1", "c|3" }
            << QStringList { "a|1", "b|22", "c|3" } << QStringList { "b - 22" };
        QTest::newRow("the same edit on both sides")
            << base << QStringList { "a|1", "b|22", "c|3" } << QStringList { "a|1", "b|22", "c|3" }
            << QStringList { "a|1", "b|22", "c|3" } << QStringList {};
        QTest::newRow("a line held twice stays twice")
            << base << QStringList { "a|1", "a|1", "b|2", "c|3" }
            << QStringList { "a|1", "b|2", "c|3", "f|6" } << QStringList { "a|1", "a|1", "b|2", "c|3", "f|6" }
            << QStringList {};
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
        if (!base.isEmpty()) {
            QVERIFY(makeVersion(QStringLiteral("base"), base));
            TOOL_SUCCEEDS({ QStringLiteral("merge"), QStringLiteral("base") });
            QCOMPARE(sorted(exportForward()), sorted(base));
        }
        QVERIFY(putFile(path(QStringLiteral("user.txt")), pairText(user)));
        TOOL_SUCCEEDS({ QStringLiteral("import"), QStringLiteral("user.txt") });
        QVERIFY(makeVersion(QStringLiteral("new"), newVersion));

        const QByteArray before = fileBytes(path(QStringLiteral("csdat.vrn")));
        const ToolRun dry
            = tool({ QStringLiteral("merge"), QStringLiteral("new"), QStringLiteral("--dry-run") });
        EXPECT_EXIT(dry, 0);
        QVERIFY(fileBytes(path(QStringLiteral("csdat.vrn"))) == before);

        const ToolRun merged = tool({ QStringLiteral("merge"), QStringLiteral("new") });
        EXPECT_EXIT(merged, 0);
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
        QStringList user = base;
        QStringList userAdded;
        QStringList userRemoved;
        for (int i = 0; i < 1000; ++i) {
            const int row = i * 97 % 150000; // rows 0..96 999 by steps of 97: none twice
            if (i % 3 == 0) {
                userRemoved.append(user[row]);
                user[row] = QString();
            } else if (i % 3 == 1) {
                userRemoved.append(user[row]);
                user[row]
                    = user[row].section(QLatin1Char('|'), 0, 0) + QStringLiteral("|upraveno uživatelem");
                userAdded.append(user[row]);
            } else {
                userAdded.append(QStringLiteral("vlastní%1|moje").arg(i));
                user.append(userAdded.last());
            }
        }
        user.removeAll(QString());
        QStringList newVersion = base;
        QStringList newAdded;
        QStringList newRemoved;
        for (int i = 0; i < 5000; ++i) {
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
        const QSet<QString> held(result.begin(), result.end());
        for (const QString &pair : userAdded + newAdded)
            QVERIFY2(held.contains(pair), qPrintable(pair));
        for (const QString &pair : userRemoved + newRemoved)
            QVERIFY2(!held.contains(pair), qPrintable(pair));
        QCOMPARE(result.size(), 150000 - 334 + 333 - 2500);
    }

    // The new version's database date becomes the date in the data.ini the tool and the program read.
    void mergeTakesTheNewVersionsDate()
    {
        const QString copy = toolCopy();
        QVERIFY(!copy.isEmpty());
        QVERIFY(makeVersion(QStringLiteral("new"), { QStringLiteral("a|1") }));
        QVERIFY(putFile(path(QStringLiteral("new/data.ini")), "[Date]\r\nUpdate=15. 1. 2027\r\n"));
        QVERIFY(putFile(
            path(QStringLiteral("bin/data.ini")), "[Date]\r\nUpdate=1. 1. 2020\r\n[Jine]\r\nKlic=1\r\n"));
        const ToolRun merged = runTool(m_folder->path(), { QStringLiteral("merge"), QStringLiteral("new") },
            QByteArray(), QStringLiteral("cs_CZ.UTF-8"), copy);
        EXPECT_EXIT(merged, 0);
        QCOMPARE(fileBytes(path(QStringLiteral("bin/data.ini"))),
            QByteArray("[Date]\r\nUpdate=15. 1. 2027\r\n[Jine]\r\nKlic=1\r\n"));
    }

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    ToolRun tool(const QStringList &arguments) const { return runTool(m_folder->path(), arguments); }
    QStringList exportForward() const
    {
        return lines(tool({ QStringLiteral("export"), QStringLiteral("csdat.vrn") }).out);
    }
    // A folder holding a version of the maker's: its csdat.vrn with pairs, nothing else.
    bool makeVersion(const QString &name, const QStringList &pairs) const
    {
        QDir(path(name)).removeRecursively();
        if (!QDir().mkpath(path(name)) || !putFile(path(QStringLiteral("version.txt")), pairText(pairs)))
            return false;
        const ToolRun made
            = runTool(path(name), { QStringLiteral("import"), QStringLiteral("../version.txt") });
        QDir(path(name + QStringLiteral("/.vuvedida-history"))).removeRecursively();
        QFile::remove(path(name + QStringLiteral("/ruddat.vrn")));
        return made.exitCode == 0;
    }
    // A copy of the tool in a folder of its own, so that the data.ini beside it belongs to the test.
    QString toolCopy() const
    {
        const QString directory = path(QStringLiteral("bin"));
        const QString copy = directory + QStringLiteral("/vuvedida-db");
        if (!QDir().mkpath(directory) || !QFile::copy(toolPath(), copy))
            return QString();
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
        return copy;
    }

    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestDbHistory)
#include "test_db_history.moc"
