#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "dictionary/loaded_dictionary.h"
#include "storage/text/windows1250.h"
#include "storage/text/zlib_codec.h"
#include "support/dictionary_commits.h"
#include "support/failing_allocations.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

QStringList linesOf(const PairList &pairs)
{
    QStringList lines;
    for (qsizetype i = 0; i < pairs.count(); ++i)
        lines << windows1250::decode(pairs.line(i));
    return lines;
}

DictionaryLines bytesOf(const QStringList &lines)
{
    DictionaryLines bytes;
    for (const QString &line : lines)
        bytes.append(*windows1250::encode(line));
    return bytes;
}

// A file in one of the states a load meets.
void prepare(const QString &name, const QString &state, const QStringList &lines)
{
    if (state == "good")
        WriteDictionaryFile(name, bytesOf(lines));
    else if (state == "damaged")
        writeBytes(name, "this is no zlib stream");
    else if (state == "missing")
        QFile::remove(name);
}

// Pair lines "w00000|p00000" ... in file order: enough words that their index is the largest block a
// load asks for.
QStringList manyLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("w%1|p%1").arg(i, 5, 10, QLatin1Char('0'));
    return lines;
}

// Larger than anything a load of manyLines(kManyWords) allocates at once but its completion index.
constexpr int kManyWords = 20000;
constexpr std::size_t kIndexSizedBlock = 256 * 1024;

} // namespace

class TestLoadedDictionary : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void loadsBothDirectionsWithTheirVersions()
    {
        writeDictionaryPair(bytesOf({ "kost|hnát", "kos|ptáček" }));
        LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
        QSignalSpy finished(&dictionary, &LoadedDictionary::loadFinished);
        dictionary.LoadDictionary();

        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(linesOf(dictionary.forwardPairs()), QStringList({ "kost|hnát", "kos|ptáček" }));
        QCOMPARE(linesOf(dictionary.reversePairs()), QStringList({ "hnát|kost", "ptáček|kos" }));
        QCOMPARE(dictionary.wordCount(), 2);
        QCOMPARE(dictionary.forwardWords()->index(1).data().toString(), "kos");
        QCOMPARE(dictionary.forwardTranslations()->index(1).data().toString(), "ptáček");
        QCOMPARE(dictionary.reverseWords()->index(0).data().toString(), "hnát");
        QCOMPARE(dictionary.reverseTranslations()->index(0).data().toString(), "kost");
        QCOMPARE(dictionary.forwardIndex().firstItemWithPrefix(u"KOS"), 0);
        QCOMPARE(dictionary.reverseIndex().firstItemWithPrefix(u"PTÁ"), 1);

        QVERIFY(dictionary.loadedVersions().forward.has_value());
        QVERIFY(dictionary.loadedVersions().forward == dictionaryFileVersion(kForwardDictionaryFile));
        QVERIFY(dictionary.loadedVersions().reverse == dictionaryFileVersion(kReverseDictionaryFile));
        // Another commit replaces both files: they are no longer the versions loaded.
        writeDictionaryPair({ "a|1" });
        QVERIFY(dictionary.loadedVersions().forward != dictionaryFileVersion(kForwardDictionaryFile));
        QVERIFY(dictionary.loadedVersions().reverse != dictionaryFileVersion(kReverseDictionaryFile));

        QSignalSpy cleared(&dictionary, &LoadedDictionary::cleared);
        dictionary.ClearDictionary();
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(dictionary.forwardPairs().count(), 0);
        QCOMPARE(dictionary.reverseWords()->rowCount(), 0);
        QCOMPARE(dictionary.forwardIndex().firstItemWithPrefix(u"k"), -1);
        QVERIFY(!dictionary.loadedVersions().forward && !dictionary.loadedVersions().reverse);
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("forward");
        QTest::addColumn<QString>("reverse");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QStringList>("forwardLines");
        QTest::addColumn<QStringList>("reverseLines");

        const QStringList forward { "kost|hnát" };
        const QStringList reverse { "hnát|kost" };
        QTest::newRow("both good") << "good"
                                   << "good" << true << forward << reverse;
        // A bad forward file loads nothing; a bad reverse file keeps the forward direction.
        QTest::newRow("forward damaged") << "damaged"
                                         << "good" << false << QStringList() << QStringList();
        QTest::newRow("forward missing") << "missing"
                                         << "good" << false << QStringList() << QStringList();
        QTest::newRow("reverse damaged") << "good"
                                         << "damaged" << false << forward << QStringList();
        QTest::newRow("reverse missing") << "good"
                                         << "missing" << false << forward << QStringList();
    }

    void loadFailures()
    {
        QFETCH(QString, forward);
        QFETCH(QString, reverse);
        QFETCH(bool, succeeded);
        QFETCH(QStringList, forwardLines);
        QFETCH(QStringList, reverseLines);
        prepare(kForwardDictionaryFile, forward, { "kost|hnát" });
        prepare(kReverseDictionaryFile, reverse, { "hnát|kost" });

        LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
        QSignalSpy finished(&dictionary, &LoadedDictionary::loadFinished);
        dictionary.LoadDictionary();

        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), succeeded);
        QCOMPARE(linesOf(dictionary.forwardPairs()), forwardLines);
        QCOMPARE(linesOf(dictionary.reversePairs()), reverseLines);
        QCOMPARE(dictionary.loadedVersions().forward.has_value(), !forwardLines.isEmpty());
        QCOMPARE(dictionary.loadedVersions().reverse.has_value(), !reverseLines.isEmpty());
    }

    // The reload after a commit takes the texts the commit wrote instead of inflating the files again,
    // but only while a file holds exactly the bytes written; otherwise it loads what the file holds.
    void reloadAfterCommitTakesTheCommittedTextsOfUnchangedFiles_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QStringList>("forwardLines");
        QTest::addColumn<QStringList>("reverseLines");

        const QStringList committedForward { "committed|forward" };
        const QStringList committedReverse { "committed|reverse" };
        QTest::newRow("files as committed") << "" << true << committedForward << committedReverse;
        QTest::newRow("forward rewritten")
            << "forward rewritten" << true << QStringList { "c|3" } << committedReverse;
        QTest::newRow("reverse rewritten")
            << "reverse rewritten" << true << committedForward << QStringList { "3|c" };
        QTest::newRow("reverse removed") << "reverse removed" << false << committedForward << QStringList();
        QTest::newRow("forward damaged") << "forward damaged" << false << QStringList() << QStringList();
    }

    void reloadAfterCommitTakesTheCommittedTextsOfUnchangedFiles()
    {
        QFETCH(QString, since);
        QFETCH(bool, succeeded);
        QFETCH(QStringList, forwardLines);
        QFETCH(QStringList, reverseLines);

        writeDictionaryPair({ "old|0" });
        LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
        dictionary.LoadDictionary();
        WrittenDictionaryPair written = writeDictionaryPair({ "a|1", "b|2" });
        // Texts that inflating the files cannot give: what is loaded tells which one was taken.
        written.forward.text = "committed|forward\r\n";
        written.reverse.text = "committed|reverse\r\n";
        if (since == "forward rewritten")
            WriteDictionaryFile(kForwardDictionaryFile, { "c|3" });
        else if (since == "reverse rewritten")
            WriteDictionaryFile(kReverseDictionaryFile, { "3|c" });
        else if (since == "reverse removed")
            QVERIFY(QFile::remove(kReverseDictionaryFile));
        else if (since == "forward damaged")
            writeBytes(kForwardDictionaryFile, "this is no zlib stream");

        QSignalSpy cleared(&dictionary, &LoadedDictionary::cleared);
        QSignalSpy finished(&dictionary, &LoadedDictionary::loadFinished);
        dictionary.reloadAfterCommit(written);

        QCOMPARE(cleared.size(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), succeeded);
        QCOMPARE(linesOf(dictionary.forwardPairs()), forwardLines);
        QCOMPARE(linesOf(dictionary.reversePairs()), reverseLines);
        if (!forwardLines.isEmpty())
            QVERIFY(dictionary.loadedVersions().forward == dictionaryFileVersion(kForwardDictionaryFile));
    }

    // A text read ahead stands in for its file only while the file is still the one it came from;
    // whatever happens to the file in between, the load gives what the file holds when it loads.
    void readAheadGivesWhatTheFileHoldsAtTheLoad_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("lines"); // the forward direction loaded; none: the load fails

        const QStringList oldLines { "a|1" };
        const QStringList newLines { "b|2", "c|3" };
        QTest::newRow("unchanged") << "good"
                                   << "" << oldLines;
        QTest::newRow("replaced by a commit") << "good"
                                              << "commit" << newLines;
        QTest::newRow("rewritten in place") << "good"
                                            << "in place" << newLines;
        QTest::newRow("created after the read ahead") << "missing"
                                                      << "commit" << newLines;
        QTest::newRow("removed after the read ahead") << "good"
                                                      << "removed" << QStringList();
        QTest::newRow("damaged after the read ahead") << "good"
                                                      << "damaged" << QStringList();
        QTest::newRow("damaged all along") << "damaged"
                                           << "" << QStringList();
        QTest::newRow("mended after the read ahead") << "damaged"
                                                     << "in place" << newLines;
    }

    void readAheadGivesWhatTheFileHoldsAtTheLoad()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, lines);
        WriteDictionaryFile(kReverseDictionaryFile, { "1|a" });
        prepare(kForwardDictionaryFile, before, { "a|1" });

        LoadedDictionary dictionary(DictionaryReadAhead::start(DictionaryFolder::workingDirectory()));
        if (after == "commit")
            writeDictionaryPair({ "b|2", "c|3" });
        else if (after == "in place")
            writeBytes(kForwardDictionaryFile, compressText("b|2\r\nc|3\r\n"));
        else if (after == "removed")
            QVERIFY(QFile::remove(kForwardDictionaryFile));
        else if (after == "damaged")
            writeBytes(kForwardDictionaryFile, "this is no zlib stream");

        QSignalSpy finished(&dictionary, &LoadedDictionary::loadFinished);
        dictionary.LoadDictionary();
        QCOMPARE(finished.at(0).at(0).toBool(), !lines.isEmpty());
        QCOMPARE(linesOf(dictionary.forwardPairs()), lines);
        if (lines.isEmpty())
            return;
        // The text read ahead is used once; the next load reads the file.
        writeBytes(kForwardDictionaryFile, compressText("d|4\r\n"));
        dictionary.ClearDictionary();
        dictionary.LoadDictionary();
        QCOMPARE(linesOf(dictionary.forwardPairs()), QStringList { "d|4" });
    }

    // At the start the pairs are shown first and the indexes follow, built on threads at once; finishing
    // an index waits for it. An index that memory cannot be found for, there or when built again as it
    // is finished, fails the load like any other: its direction is emptied, the failure reported, and
    // the other direction, built beside it, stays.
    void indexesBuiltAfterTheStartAnswerOrFailTheLoad_data()
    {
        QTest::addColumn<bool>("bigForward");

        QTest::newRow("forward index") << true;
        QTest::newRow("reverse index") << false;
    }

    void indexesBuiltAfterTheStartAnswerOrFailTheLoad()
    {
        QFETCH(bool, bigForward);
        const QStringList big = manyLines(kManyWords);
        const QStringList small { "p00002|w00002" };
        WriteDictionaryFile(kForwardDictionaryFile, bytesOf(bigForward ? big : small));
        WriteDictionaryFile(kReverseDictionaryFile, bytesOf(bigForward ? small : big));
        const auto bigPairs = [bigForward](const LoadedDictionary &dictionary) -> const PairList & {
            return bigForward ? dictionary.forwardPairs() : dictionary.reversePairs();
        };
        const auto smallPairs = [bigForward](const LoadedDictionary &dictionary) -> const PairList & {
            return bigForward ? dictionary.reversePairs() : dictionary.forwardPairs();
        };
        const auto bigIndex = [bigForward](const LoadedDictionary &dictionary) -> const CompletionIndex & {
            return bigForward ? dictionary.forwardIndex() : dictionary.reverseIndex();
        };
        const auto smallIndex = [bigForward](const LoadedDictionary &dictionary) -> const CompletionIndex & {
            return bigForward ? dictionary.reverseIndex() : dictionary.forwardIndex();
        };
        const auto finishBoth = [](LoadedDictionary &dictionary) {
            dictionary.finishForwardIndex();
            dictionary.finishReverseIndex();
        };
        {
            LoadedDictionary dictionary(DictionaryReadAhead::start(DictionaryFolder::workingDirectory()));
            dictionary.LoadDictionary();
            finishBoth(dictionary);
            QCOMPARE(bigIndex(dictionary).firstItemWithPrefix(u"W00002"), 2);
            QCOMPARE(smallIndex(dictionary).firstItemWithPrefix(u"p"), 0);
        }
        LoadedDictionary dictionary(DictionaryReadAhead::start(DictionaryFolder::workingDirectory()));
        QSignalSpy finished(&dictionary, &LoadedDictionary::loadFinished);
        {
            FailingAllocations failing(kIndexSizedBlock, 2);
            dictionary.LoadDictionary();
            QCOMPARE(finished.at(0).at(0).toBool(), true);
            QCOMPARE(bigPairs(dictionary).count(), kManyWords);
            finishBoth(dictionary);
            QCOMPARE(bigIndex(dictionary).firstItemWithPrefix(u"w"), -1);
            QCOMPARE(smallIndex(dictionary).firstItemWithPrefix(u"p"), 0);
            QCOMPARE(failing.failures(), 2);
        }
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        QVERIFY(dictionary.loadFailure());
        QCOMPARE(bigPairs(dictionary).count(), 0);
        QCOMPARE((bigForward ? dictionary.forwardWords() : dictionary.reverseWords())->rowCount(), 0);
        QCOMPARE(smallPairs(dictionary).count(), 1);
        QCOMPARE(smallIndex(dictionary).firstItemWithPrefix(u"p"), 0);

        dictionary.ClearDictionary();
        dictionary.LoadDictionary();
        finishBoth(dictionary);
        QCOMPARE(bigIndex(dictionary).firstItemWithPrefix(u"w00002"), 2);
        QCOMPARE(smallIndex(dictionary).firstItemWithPrefix(u"p"), 0);
    }

    // A look-up right after the start may finish a completion index before the event loop has heard
    // that it was built, which is when its suggestion index would begin; suggestions waited for then
    // are built at once, not found missing (the desktop's first question to a copy it started).
    void suggestionsWaitedForRightAfterTheStartAreThere()
    {
        WriteDictionaryFile(kForwardDictionaryFile, bytesOf({ "kočka|mňaukna", "pes|hafan" }));
        WriteDictionaryFile(kReverseDictionaryFile, bytesOf({ "hafan|pes", "mňaukna|kočka" }));
        LoadedDictionary dictionary(DictionaryReadAhead::start(DictionaryFolder::workingDirectory()));
        dictionary.LoadDictionary();
        dictionary.finishForwardIndex();
        dictionary.finishReverseIndex();
        const std::vector<SuggestionIndex::Suggestion> forward
            = dictionary.forwardSuggestions().suggestionsFor(u"kocak", 5);
        QCOMPARE(forward.size(), size_t(1));
        QCOMPARE(forward.front().item, 0);
        const std::vector<SuggestionIndex::Suggestion> reverse
            = dictionary.reverseSuggestions().suggestionsFor(u"hafna", 5);
        QCOMPARE(reverse.size(), size_t(1));
        QCOMPARE(reverse.front().item, 0);
    }

    // Memory that runs out while a direction is indexed fails the load like a bad file: the direction
    // is left empty, the program runs on, and the next load with memory to spare loads everything.
    void runningOutOfMemoryFailsTheLoad_data()
    {
        QTest::addColumn<int>("forwardWords");
        QTest::addColumn<int>("reverseWords");
        QTest::addColumn<int>("forwardLoaded");

        QTest::newRow("forward index") << kManyWords << 3 << 0;
        QTest::newRow("reverse index") << 3 << kManyWords << 3;
    }

    void runningOutOfMemoryFailsTheLoad()
    {
        QFETCH(int, forwardWords);
        QFETCH(int, reverseWords);
        QFETCH(int, forwardLoaded);
        WriteDictionaryFile(kForwardDictionaryFile, bytesOf(manyLines(forwardWords)));
        WriteDictionaryFile(kReverseDictionaryFile, bytesOf(manyLines(reverseWords)));

        LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
        QSignalSpy finished(&dictionary, &LoadedDictionary::loadFinished);
        {
            FailingAllocations failing(kIndexSizedBlock);
            dictionary.LoadDictionary();
            QCOMPARE(failing.failures(), 1);
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(dictionary.forwardPairs().count(), forwardLoaded);
        QCOMPARE(dictionary.forwardWords()->rowCount(), forwardLoaded);
        QCOMPARE(dictionary.reversePairs().count(), 0);
        QCOMPARE(dictionary.reverseWords()->rowCount(), 0);
        QCOMPARE(dictionary.reverseIndex().firstItemWithPrefix(u"w"), -1);
        QVERIFY(!dictionary.loadedVersions().reverse);

        dictionary.ClearDictionary();
        dictionary.LoadDictionary();
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QCOMPARE(dictionary.forwardPairs().count(), forwardWords);
        QCOMPARE(dictionary.reversePairs().count(), reverseWords);
        QCOMPARE(dictionary.forwardIndex().firstItemWithPrefix(u"W00002"), 2);
        QCOMPARE(dictionary.reverseIndex().firstItemWithPrefix(u"w00002"), 2);
    }

private:
    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestLoadedDictionary)
#include "test_loaded_dictionary.moc"
