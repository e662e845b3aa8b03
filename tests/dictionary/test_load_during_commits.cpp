// The program loads its two dictionary files while another process commits them over and over: every
// load must hold the two files of one commit, never the forward file of one and the reverse of another.
#include <csignal>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "dictionary/loaded_dictionary.h"
#include "storage/commit_dictionaries.h"
#include "support/dictionary_commits.h"
#include "support/test_folder.h"

namespace {

constexpr int kPairs = 3000;

DictionaryLines linesOf(const PairList &pairs)
{
    DictionaryLines lines;
    for (qsizetype i = 0; i < pairs.count(); ++i)
        lines.append(pairs.line(i));
    return lines;
}

} // namespace

class TestLoadDuringCommits : public QObject
{
    Q_OBJECT

private slots:
    void everyLoadHoldsOneCommit_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("load") << false;
        QTest::newRow("load after a read ahead") << true;
    }

    void everyLoadHoldsOneCommit()
    {
        QFETCH(bool, readAhead);
        TestFolder folder;
        const LineCollation collation(QLocale(QLocale::Czech));
        writeDictionaryPair(
            commit_dictionaries::first(kPairs), kForwardDictionaryFile, kReverseDictionaryFile, collation);
        const std::optional<DictionaryFileVersion> initial = dictionaryFileVersion(kForwardDictionaryFile);

        QProcess child;
        child.setWorkingDirectory(QDir::currentPath());
        child.start(QStringLiteral(COMMIT_CHILD),
            { QString::number(kPairs), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1") });
        QVERIFY(child.waitForStarted());
        // The child commits from now on; the loads below run between and across its commits.
        QTRY_VERIFY_WITH_TIMEOUT(dictionaryFileVersion(kForwardDictionaryFile) != initial, 60000);

        int firstSeen = 0;
        int secondSeen = 0;
        for (int load = 0; load < 40; ++load) {
            const DictionaryFolder here(QStringLiteral("."));
            LoadedDictionary dictionary(
                readAhead ? DictionaryReadAhead::start(here) : DictionaryReadAhead { here, {}, {} });
            dictionary.LoadDictionary();
            QVERIFY(!dictionary.loadFailure());
            const DictionaryLines forward = linesOf(dictionary.forwardPairs());
            QCOMPARE(forward.count(), kPairs);
            QCOMPARE(
                linesOf(dictionary.reversePairs()).toList(), DeriveReverseLines(forward, collation).toList());
            if (forward == commit_dictionaries::first(kPairs))
                ++firstSeen;
            else if (forward == commit_dictionaries::second(kPairs))
                ++secondSeen;
            else
                QFAIL("the forward file is none of the two the child commits");
        }
        child.kill();
        QVERIFY(child.waitForFinished());
        QVERIFY(firstSeen + secondSeen == 40);
    }

    // Another program stops in the middle of its commit, the forward file replaced and the reverse one
    // not yet, holding the folder's lock: the dictionary that follows the folder goes on holding the
    // pairs of one commit, and holds the new ones whole once the commit is over, whether the other
    // program goes on or is killed there (its journal then completes the commit).
    void aCommitUnderWayIsFollowedWhole_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("the other program goes on") << SIGCONT;
        QTest::newRow("the other program is killed") << SIGKILL;
    }
    void aCommitUnderWayIsFollowedWhole()
    {
        QFETCH(int, ending);
        TestFolder folder;
        const LineCollation collation(QLocale(QLocale::Czech));
        writeDictionaryPair(
            commit_dictionaries::first(kPairs), kForwardDictionaryFile, kReverseDictionaryFile, collation);
        LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
        dictionary.LoadDictionary();
        QCOMPARE(linesOf(dictionary.forwardPairs()), commit_dictionaries::first(kPairs));

        // A commit makes its new files (12 operations), puts its journal down (13) and renames the
        // forward file (14): the child stops before the reverse file's rename.
        QProcess child;
        child.setWorkingDirectory(QDir::currentPath());
        child.start(QStringLiteral(COMMIT_CHILD),
            { QString::number(kPairs), QStringLiteral("15"), QStringLiteral("1"), QStringLiteral("1") });
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("stopped"), 60000);
        const auto whole = [&] {
            const DictionaryLines forward = linesOf(dictionary.forwardPairs());
            return linesOf(dictionary.reversePairs()).toList()
                    == DeriveReverseLines(forward, collation).toList()
                ? forward
                : DictionaryLines();
        };
        // The watch has seen the commit and its reading waits for it, while the event loop runs on
        // and the dictionary holds the pairs it held.
        QSignalSpy followed(&dictionary, &LoadedDictionary::filesFollowed);
        QTRY_VERIFY_WITH_TIMEOUT(dictionary.isReadingFollowedFiles(), 30000);
        QCOMPARE(whole(), commit_dictionaries::first(kPairs));
        QCOMPARE(followed.count(), 0);

        ::kill(pid_t(child.processId()), ending);
        QTRY_COMPARE_WITH_TIMEOUT(whole(), commit_dictionaries::second(kPairs), 30000);
        QCOMPARE(followed.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 30000);
    }
};

QTEST_MAIN(TestLoadDuringCommits)
#include "test_load_during_commits.moc"
