#include <QTest>

#include "editing/working_list.h"
#include "editing/working_list_commit.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

Q_DECLARE_METATYPE(std::vector<WorkingList::Change>)

// A dialog's save is recorded in the folder's history with the dialog that made it and the pairs its
// changes come to, a pair added and taken out again before the save counting for nothing.
class TestWorkingListCommit : public QObject
{
    Q_OBJECT

private slots:
    void dialogSavesAreRecordedWithTheirChanges_data()
    {
        using Change = WorkingList::Change;
        QTest::addColumn<int>("source");
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QByteArrayList>("memo");
        QTest::addColumn<QByteArrayList>("added");
        QTest::addColumn<QByteArrayList>("deleted");
        QTest::addColumn<QByteArrayList>("edited"); // old, new, old, new...
        QTest::newRow("add") << int(SaveSource::Add) << std::vector<Change> { { std::nullopt, "dům|bouda" } }
                             << QByteArrayList { "myš|píp" } << QByteArrayList { "dům|bouda", "myš|píp" }
                             << QByteArrayList {} << QByteArrayList {};
        QTest::newRow("delete") << int(SaveSource::Delete)
                                << std::vector<Change> { { "pes|haf", std::nullopt },
                                       { "kočka|mňau", std::nullopt } }
                                << QByteArrayList {} << QByteArrayList {}
                                << QByteArrayList { "pes|haf", "kočka|mňau" } << QByteArrayList {};
        QTest::newRow("edit") << int(SaveSource::Edit) << std::vector<Change> { { "pes|haf", "pes|vrr" } }
                              << QByteArrayList {} << QByteArrayList {} << QByteArrayList {}
                              << QByteArrayList { "pes|haf", "pes|vrr" };
        QTest::newRow("added and taken out again")
            << int(SaveSource::Add)
            << std::vector<Change> { { std::nullopt, "dům|bouda" }, { "dům|bouda", std::nullopt },
                   { std::nullopt, "kůň|ihaha" } }
            << QByteArrayList {} << QByteArrayList { "kůň|ihaha" } << QByteArrayList {} << QByteArrayList {};
    }

    void dialogSavesAreRecordedWithTheirChanges()
    {
        QFETCH(int, source);
        QFETCH(std::vector<WorkingList::Change>, changes);
        QFETCH(QByteArrayList, memo);
        QFETCH(QByteArrayList, added);
        QFETCH(QByteArrayList, deleted);
        QFETCH(QByteArrayList, edited);
        TestFolder here;
        const DictionaryFolder folder = DictionaryFolder::workingDirectory();
        QVERIFY(folder.commit(cp1250Lines({ "kočka|mňau", "pes|haf" }), CommitBase::unconditional()).saved());
        WorkingList list(WorkingList::Order::FileOrder);
        list.load(folder.readForward().text.isEmpty() ? DictionaryLines()
                                                      : ReadDictionaryFile(kForwardDictionaryFile));
        auto encoded = [](const QByteArrayList &lines) {
            QByteArrayList out;
            for (const QByteArray &line : lines)
                out.append(cp1250(QString::fromUtf8(line)));
            return out;
        };
        for (WorkingList::Change change : changes) {
            if (change.removed)
                change.removed = cp1250(QString::fromUtf8(*change.removed));
            if (change.added)
                change.added = cp1250(QString::fromUtf8(*change.added));
            QVERIFY(list.apply(change));
        }
        const DictionaryLines memoPairs = DictionaryLines::fromList(encoded(memo));
        const WorkingListCommit commit = commitWorkingList(
            folder, list, list.linesWith(memoPairs), memoPairs, folder.forwardVersion(), SaveSource(source));
        QVERIFY(commit.outcome.saved());
        QVERIFY(commit.outcome.recorded.has_value());
        const HistoryEntry entry = folder.history().front();
        QCOMPARE(entry.number, commit.outcome.recorded->number);
        QCOMPARE(int(entry.source), source);
        QCOMPARE(entry.pairs, list.linesWith(memoPairs).count());
        const std::optional<SaveChanges> recorded = folder.changesOf(entry.number);
        QVERIFY(recorded.has_value());
        QCOMPARE(recorded->added.toList(), encoded(added));
        QCOMPARE(recorded->deleted.toList(), encoded(deleted));
        QByteArrayList editedPairs;
        for (qsizetype i = 0; i < recorded->editedOld.count(); ++i)
            editedPairs << recorded->editedOld.at(i).toByteArray() << recorded->editedNew.at(i).toByteArray();
        QCOMPARE(editedPairs, encoded(edited));
        QCOMPARE(entry.added, added.size());
        QCOMPARE(entry.deleted, deleted.size());
        QCOMPARE(entry.edited, edited.size() / 2);
    }
};

QTEST_GUILESS_MAIN(TestWorkingListCommit)
#include "test_working_list_commit.moc"
