#include <QTest>

#include "editing/multi_entry.h"
#include "editing/working_list.h"
#include "storage/text/line_collation.h"
#include "storage/text/windows1250.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

QStringList shown(const WorkingList &list)
{
    QStringList lines;
    for (int row = 0; row < list.rowCount(); ++row)
        lines << list.index(row).data().toString();
    return lines;
}

} // namespace

class TestWorkingList : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void sortedListUsesCzechOrderIgnoringCase()
    {
        WorkingList list(WorkingList::Order::Sorted);
        list.load(cp1250Lines({ "chata|b", "Hrad|d", "cibule|c", "hrad|a", "čapek|e" }));
        // "ch" comes after "h", "č" after "c"; "hrad" and "Hrad" differ in case only, so the right
        // words decide.
        QCOMPARE(shown(list), QStringList({ "cibule|c", "čapek|e", "hrad|a", "Hrad|d", "chata|b" }));
    }

    void fileOrderListKeepsTheOrderOfTheFile()
    {
        WorkingList list(WorkingList::Order::FileOrder);
        list.load(cp1250Lines({ "chata|b", "cibule|c", "bez svislice", "a|b|c" }));
        QCOMPARE(shown(list), QStringList({ "chata|b", "cibule|c", "bez svislice", "a|b|c" }));
        QCOMPARE(list.add(cp1250("ábel|x")), 4);
        list.removeAt(1);
        QCOMPARE(shown(list), QStringList({ "chata|b", "bez svislice", "a|b|c", "ábel|x" }));
    }

    // Loading a whole file sorts once; the result must be what inserting each line at its place gives.
    void loadingSortsAsInsertingOneByOne()
    {
        const DictionaryLines lines = cp1250Lines({ "ž|1", "ch|2", "h|3", "Č|4", "c|5", "á|6", "a|7", "|8",
            "z|9", "ch|0", "řeka|r", "Řád|q", "bez svislice" });
        WorkingList loaded(WorkingList::Order::Sorted);
        loaded.load(lines);
        WorkingList inserted(WorkingList::Order::Sorted);
        for (qsizetype row = 0; row < lines.count(); ++row)
            inserted.add(lines.at(row));
        QCOMPARE(loaded.lines().toList(), inserted.lines().toList());
        QVERIFY(LineCollation().isSorted(loaded.lines()));
    }

    void addPutsALineAfterItsEquals()
    {
        WorkingList list(WorkingList::Order::Sorted);
        list.load(cp1250Lines({ "a|1", "pes|x", "z|2" }));
        QCOMPARE(list.add(cp1250("Pes|x")), 2);
        QCOMPARE(list.add(cp1250("pes|x")), 3);
        QCOMPARE(shown(list), QStringList({ "a|1", "pes|x", "Pes|x", "pes|x", "z|2" }));
    }

    void linesWithLeavesTheListAsItWas()
    {
        WorkingList list(WorkingList::Order::Sorted);
        list.load(cp1250Lines({ "cibule|c", "hrad|h", "chata|ch" }));
        const DictionaryLines added = cp1250Lines({ "dům|d", "a|a", "dům|d", "žába|z" });
        WorkingList expected(WorkingList::Order::Sorted);
        expected.load(list.lines());
        for (qsizetype row = 0; row < added.count(); ++row)
            expected.add(added.at(row));

        QCOMPARE(list.linesWith(added).toList(), expected.lines().toList());
        QCOMPARE(shown(list), QStringList({ "cibule|c", "hrad|h", "chata|ch" }));
    }

    // The changes made in one list, made again on another that holds other lines: each lands at its
    // own place there, and one whose line is gone is refused and leaves the list as it was.
    void changesAreMadeAgainOnAnotherList_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("refused");

        const int sorted = int(WorkingList::Order::Sorted);
        const int fileOrder = int(WorkingList::Order::FileOrder);
        QTest::newRow("all apply, sorted") << sorted << QStringList { "b|2", "a|1", "c|3", "e|5" }
                                           << QStringList { "a|1", "cc|33", "d|4", "e|5" } << QStringList();
        QTest::newRow("all apply, file order")
            << fileOrder << QStringList { "e|5", "a|1", "b|2", "c|3" }
            << QStringList { "e|5", "a|1", "d|4", "cc|33" } << QStringList();
        QTest::newRow("deleted and edited lines gone")
            << sorted << QStringList { "a|1" } << QStringList { "a|1", "d|4" }
            << QStringList { "b|2>", "c|3>cc|33" };
    }

    void changesAreMadeAgainOnAnotherList()
    {
        QFETCH(int, order);
        QFETCH(QStringList, other);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, refused);

        WorkingList mine { WorkingList::Order(order) };
        mine.load(cp1250Lines({ "a|1", "b|2", "c|3" }));
        mine.add(cp1250("d|4"));
        mine.removeAt(1); // b|2
        mine.replaceAt(1, cp1250("cc|33")); // c|3
        QCOMPARE(mine.changes().size(), size_t(3));

        WorkingList theirs { WorkingList::Order(order) };
        theirs.load(cp1250Lines(other));
        QStringList notMade;
        for (const WorkingList::Change &change : mine.changes()) {
            if (!theirs.apply(change))
                notMade << windows1250::decode(change.removed.value_or(QByteArray())) + '>'
                        + windows1250::decode(change.added.value_or(QByteArray()));
        }
        QCOMPARE(notMade, refused);
        QCOMPARE(shown(theirs), expected);
        theirs.load(cp1250Lines(other));
        QVERIFY(theirs.changes().empty());
    }

    void rowsShowTheDecodedLines()
    {
        WorkingList list(WorkingList::Order::FileOrder);
        list.load({ QByteArray("\x9e\xe1"
                               "ba|\xe8"
                               "ert") });
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.index(0).data().toString(), QStringLiteral("žába|čert"));
    }

    void multiEntry_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("empty memo") << "" << true << QStringList();
        QTest::newRow("two lines") << "pes*čokl\nkůň*hejtr" << true
                                   << QStringList({ "pes|čokl", "kůň|hejtr" });
        QTest::newRow("line break at the end") << "pes*čokl\n" << true << QStringList({ "pes|čokl" });
        QTest::newRow("second star stays right") << "a*b*c" << true << QStringList({ "a|b*c" });
        QTest::newRow("empty halves, no trimming")
            << "*x\n y *\n*" << true << QStringList({ "|x", " y |", "|" });
        QTest::newRow("line without star") << "pes*čokl\nkůň hejtr\nx*y" << false << QStringList();
        QTest::newRow("empty line between") << "pes*čokl\n\nkůň*hejtr" << false << QStringList();
        QTest::newRow("two line breaks at the end") << "pes*čokl\n\n" << false << QStringList();
        QTest::newRow("only a line break") << "\n" << false << QStringList();
        QTest::newRow("only spaces") << "   " << false << QStringList();
    }

    void multiEntry()
    {
        QFETCH(QString, memo);
        QFETCH(bool, accepted);
        QFETCH(QStringList, pairs);
        const std::optional<DictionaryLines> parsed = parseMultiEntry(cp1250(memo));
        QCOMPARE(parsed.has_value(), accepted);
        if (parsed)
            QCOMPARE(parsed->toList(), cp1250Lines(pairs).toList());
    }

private:
    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestWorkingList)
#include "test_working_list.moc"
