// The desktop's search of a copy that answers from the look-up cache while its dictionary's indexes
// are still being built: the same answers as the loaded dictionary gives, and a cache that is not of
// the loaded files, or damaged, never answers.

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "core/dictionary_core.h"
#include "dictionary/folder_lookup_cache.h"
#include "support/dictionary_fixture.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

// The numbers in the ids count from 0 in this order: pes is f1 and žlutý f3, and hafan is r1 in
// the other direction.
const QStringList kPairs = { "kos|ptáček", "pes|hafan", "pesan|čokl", "žlutý|zlaťák", "Žluťásek|kanárek",
    "kočka|mňaukna", "dobrou chuť|mňamka", "dobrou noc|žvanec" };
// The same size once compressed, one letter of one translation else.
const QStringList kChangedPairs = { "kos|ptáček", "pes|hafam", "pesan|čokl", "žlutý|zlaťák",
    "Žluťásek|kanárek", "kočka|mňaukna", "dobrou chuť|mňamka", "dobrou noc|žvanec" };

// Everything a desktop is told of each result.
QStringList described(const std::vector<DesktopSearch::Result> &results)
{
    // A flag that is not set leaves its field empty but keeps its bar, so an exact match that is
    // no suggestion ends in "exact|".
    QStringList lines;
    for (const DesktopSearch::Result &result : results)
        lines.append(QStringList { result.id, result.word, result.translation,
            result.reverse ? QStringLiteral("reverse") : QStringLiteral("forward"),
            result.exact ? QStringLiteral("exact") : QString(),
            result.suggested ? QStringLiteral("suggested") : QString() }
                         .join(QLatin1Char('|')));
    return lines;
}

QStringList idsOf(const std::vector<DesktopSearch::Result> &results)
{
    QStringList ids;
    for (const DesktopSearch::Result &result : results)
        ids.append(result.id);
    return ids;
}

// Keeps every thread of the global pool busy, so that the suggestion indexes, which are built there
// after a load, wait until it lets go; work that a caller waits for runs in the caller meanwhile.
class HeldPool
{
public:
    // Starts one blocking task for each thread and returns only when all of them are running, so
    // work queued afterwards finds no free thread.
    HeldPool()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        // The gates outlive this object for as long as a task still waits at them: a task let go
        // may still be returning from its wait when the object goes.
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([gates = m_gates] {
                // Tells the constructor that this task holds a thread; the next line keeps the
                // thread until release().
                gates->started.release();
                gates->gate.acquire();
            });
        // Without this wait a task of the load could get a thread before the blocking ones had
        // taken them all.
        m_gates->started.acquire(m_threads);
    }
    // Lets the threads go also when a failed check returns from the test early; otherwise they
    // would stay blocked for the tests after it.
    ~HeldPool() { release(); }
    void release()
    {
        // Releases only what is still held, so a second call does nothing: with 4 threads the
        // first call releases 4 and the destructor then 0.
        m_gates->gate.release(m_threads - m_released);
        m_released = m_threads;
    }

private:
    struct Gates
    {
        QSemaphore started;
        QSemaphore gate;
    };
    // Shared with the tasks, each of which holds its own copy of the pointer.
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    int m_threads;
    int m_released = 0;
};

} // namespace

class TestSearchFromCache : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_cacheHome = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cacheHome->isValid());
        // Has to be set before a cache path is worked out, so that caches are written to and read
        // from this test's own folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome->path()));
        m_folder = std::make_unique<TestFolder>();
        // Takes no path and writes to the current folder, so it comes after the TestFolder.
        fixture::writeDictionary(kPairs);
    }
    void cleanup()
    {
        m_folder.reset();
        m_cacheHome.reset();
        qunsetenv("XDG_CACHE_HOME");
    }

    void theCacheAnswersAsTheLoadedDictionary_data()
    {
        QTest::addColumn<QStringList>("terms");
        // Keeps two empty answers from passing as agreement where something should be found.
        QTest::addColumn<bool>("found");
        QTest::newRow("a word") << QStringList { "kos" } << true;
        QTest::newRow("a prefix of both directions") << QStringList { "pe" } << true;
        QTest::newRow("without diacritics") << QStringList { "zlu" } << true;
        QTest::newRow("a misspelt word") << QStringList { "ptacke" } << true;
        QTest::newRow("a Rudlec word misspelt") << QStringList { "hafna" } << true;
        QTest::newRow("two terms") << QStringList { "dobrou", "noc" } << true;
        QTest::newRow("nothing found") << QStringList { "qqqq" } << false;
    }
    void theCacheAnswersAsTheLoadedDictionary()
    {
        QFETCH(QStringList, terms);
        QFETCH(bool, found);
        writeCaches();
        // Taken before the load, so that the suggestion indexes cannot be finished and the cache
        // stays in use until release().
        HeldPool pool;
        LoadedDictionary dictionary { DictionaryFolder(m_folder->path()) };
        DictionaryCore core(dictionary, m_folder->filePath(QStringLiteral("history.json")));
        dictionary.LoadDictionary();
        core.answerFromCacheUntilLoaded(cacheOf(false), cacheOf(true));
        QVERIFY(core.answersFromCache());

        const std::vector<DesktopSearch::Result> fromCache = core.search(terms);
        // Asked for while the cache still answers, so that looking up ids is compared as well as
        // searching.
        const QStringList metasFromCache = described(core.resultsFor(idsOf(fromCache)));
        // A cache found damaged is dropped during a search; still being in use shows that both
        // answers above came from it.
        QVERIFY(core.answersFromCache());
        QCOMPARE(!fromCache.empty(), found);

        pool.release();
        // The switch to the loaded dictionary happens some time after the release, so it is waited
        // for with the event loop running.
        QTRY_VERIFY(!core.answersFromCache());
        const std::vector<DesktopSearch::Result> loaded = core.search(terms);
        QCOMPARE(described(fromCache), described(loaded));
        QCOMPARE(metasFromCache, described(core.resultsFor(idsOf(loaded))));
    }

    void aCacheBeforeTheLoadAnswersAlone()
    {
        // Before the dictionary has loaded anything, only the cache knows the pairs.
        writeCaches();
        LoadedDictionary dictionary { DictionaryFolder(m_folder->path()) };
        DictionaryCore core(dictionary, m_folder->filePath(QStringLiteral("history.json")));
        core.answerFromCacheUntilLoaded(cacheOf(false), cacheOf(true));
        // Nothing is loaded yet, so this answer can come only from the cache.
        QCOMPARE(idsOf(core.search({ "hafa" })), QStringList { "r1:hafan" });
        QVERIFY(core.resultFor(QStringLiteral("f3:žlutý")));
        dictionary.LoadDictionary();
        QTRY_VERIFY(!core.answersFromCache());
        // The same id as before the load: one given out by the cache stays good afterwards.
        QCOMPARE(idsOf(core.search({ "hafa" })), QStringList { "r1:hafan" });
    }

    void aCacheOfOtherFilesIsNotOpened_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("dictionary changed with the same size and time") << "changed in place";
        QTest::newRow("dictionary replaced") << "replaced";
        QTest::newRow("cache truncated") << "truncated";
        QTest::newRow("cache missing") << "missing";
    }
    void aCacheOfOtherFilesIsNotOpened()
    {
        QFETCH(QString, what);
        writeCaches();
        const QString forward = m_folder->filePath(kForwardDictionaryFile);
        // The cache path is derived from the canonical path of the dictionary file, so links on
        // the way to the temporary folder have to be resolved first.
        const QString cache = lookupCachePath(QFileInfo(forward).canonicalFilePath());
        if (what == QLatin1String("changed in place")) {
            struct stat before;
            QCOMPARE(::stat(QFile::encodeName(forward).constData(), &before), 0);
            const QByteArray changed = changedForwardBytes();
            // Were the sizes different, the size alone would give the change away and the row
            // would not test what its name says.
            QCOMPARE(qint64(changed.size()), qint64(before.st_size));
            // With the same size and modification time, neither of the two can tell the new file
            // from the old.
            QVERIFY(overwriteKeepingTimes(forward, changed));
        } else if (what == QLatin1String("replaced")) {
            fixture::writeDictionary(kChangedPairs);
        } else if (what == QLatin1String("truncated")) {
            QVERIFY(QFile::resize(cache, QFileInfo(cache).size() / 2));
        } else {
            QVERIFY(QFile::remove(cache));
        }
        QVERIFY(!openFolderLookupCache(DictionaryFolder(m_folder->path()), false));
    }

    void aCacheOfOtherFilesThanTheLoadedIsDropped()
    {
        // The cache opened before a save of another program's that the load then read.
        writeCaches();
        // Opened while the caches still match the files; afterwards they would be refused at
        // opening and the test would never reach the comparison with the loaded dictionary.
        CachedLookup forward = cacheOf(false);
        CachedLookup reverse = cacheOf(true);
        fixture::writeDictionary(kChangedPairs);
        // With the pool held the suggestion indexes are not ready, so the cache is turned down
        // because it differs and not because it is no longer needed.
        HeldPool pool;
        LoadedDictionary dictionary { DictionaryFolder(m_folder->path()) };
        DictionaryCore core(dictionary, m_folder->filePath(QStringLiteral("history.json")));
        dictionary.LoadDictionary();
        core.answerFromCacheUntilLoaded(std::move(forward), std::move(reverse));
        QVERIFY(!core.answersFromCache());
        pool.release();
        // hafam is the translation of the changed files; the cache would have said hafan. value(0)
        // gives an empty string when nothing is found, so the comparison fails without a crash.
        QCOMPARE(
            described(core.search({ "pes" })).value(0), QStringLiteral("f1:pes|pes|hafam|forward|exact|"));
    }

    void aDamagedCacheIsDroppedAtItsFirstAnswer()
    {
        writeCaches();
        const QString forward = QFileInfo(m_folder->filePath(kForwardDictionaryFile)).canonicalFilePath();
        const QString cache = lookupCachePath(forward);
        // Item numbers far past the pairs, the cache sealed anew as one who can write its folder can.
        const int fd = ::open(QFile::encodeName(cache).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        // Both lists of item numbers are overwritten, the sorted words and the suggestions, so
        // neither way of searching can find a usable one.
        for (const LookupCacheSection section :
            { LookupCacheSection::Sorted, LookupCacheSection::SuggestionItems }) {
            const std::optional<LookupCachePlace> place = lookupCacheSectionPlace(cache, section);
            QVERIFY(place);
            const quint32 value = 0xfffffff0;
            // Writes whole 4-byte values only and stops before the end of the section: in one of
            // 10 bytes it would write at 0 and 4, leaving the neighbouring sections alone.
            for (quint64 at = place->offset; at + sizeof value <= place->offset + place->bytes;
                 at += sizeof value)
                QCOMPARE(::pwrite(fd, &value, sizeof value, off_t(at)), ssize_t(sizeof value));
        }
        ::close(fd);
        // Sealed after the last write, so that the cache still opens and the wrong numbers come to
        // light only in a search.
        QVERIFY(sealLookupCache(cache));

        HeldPool pool;
        LoadedDictionary dictionary { DictionaryFolder(m_folder->path()) };
        DictionaryCore core(dictionary, m_folder->filePath(QStringLiteral("history.json")));
        dictionary.LoadDictionary();
        core.answerFromCacheUntilLoaded(cacheOf(false), cacheOf(true));
        // Opening and handing over did not notice the damage; the search below has to.
        QVERIFY(core.answersFromCache());
        // Answered by the loaded dictionary's completion indexes, which the load built.
        const QStringList answer = described(core.search({ "pe" }));
        // The same call that met the damage dropped the cache and still gave an answer.
        QVERIFY(!core.answersFromCache());
        pool.release();
        QTRY_VERIFY(core.lookup().isDesktopSearchReady());
        // The answer given while the suggestion indexes were missing must equal the one with
        // everything ready.
        QCOMPARE(answer, described(core.search({ "pe" })));
    }

    void aCopyRefreshesAMissingOrStaleCacheAfterItsLoad()
    {
        LoadedDictionary dictionary { DictionaryFolder(m_folder->path()) };
        DictionaryCore core(dictionary, m_folder->filePath(QStringLiteral("history.json")));
        // Switched on before the load, since the cache is written after it.
        core.setRefreshingLookupCache(true);
        dictionary.LoadDictionary();
        QTRY_VERIFY(core.lookup().isDesktopSearchReady());
        // The cache may still be being written when the search is ready, so it is waited for
        // before it is opened.
        core.waitForLookupCache();
        std::optional<CachedLookup> written
            = openFolderLookupCache(DictionaryFolder(m_folder->path()), false);
        QVERIFY(written);
        QVERIFY(openFolderLookupCache(DictionaryFolder(m_folder->path()), true));
        // Equal text shows that the cache holds the pairs of this load and not merely that some
        // file opens.
        QCOMPARE(written->data->pairs().text(), dictionary.forwardPairs().text());

        // A save of this program's: the load after it writes the cache of the new files.
        fixture::writeDictionary(kChangedPairs);
        // The loaded pairs are cleared first, so the second load reads the changed files afresh.
        dictionary.ClearDictionary();
        dictionary.LoadDictionary();
        QTRY_VERIFY(core.lookup().isDesktopSearchReady());
        core.waitForLookupCache();
        // The cache written after the first load belongs to the old files and would not open now,
        // so one that opens was written after this load.
        written = openFolderLookupCache(DictionaryFolder(m_folder->path()), false);
        QVERIFY(written);
        QCOMPARE(written->data->pairs().text(), dictionary.forwardPairs().text());
    }

private:
    // readLookupData is called for the cache it leaves behind; its result is not used. The
    // callback reads the text of the same direction from the dictionary folder.
    void writeCaches()
    {
        const DictionaryFolder folder(m_folder->path());
        for (const bool reverse : { false, true })
            readLookupData(folder, reverse,
                [&] { return (reverse ? folder.readReverse() : folder.readForward()).text; });
    }
    // A cache that does not open gives an empty CachedLookup, so the empty optional is never
    // dereferenced.
    CachedLookup cacheOf(bool reverse)
    {
        std::optional<CachedLookup> cached
            = openFolderLookupCache(DictionaryFolder(m_folder->path()), reverse);
        return cached ? std::move(*cached) : CachedLookup {};
    }
    // The forward file of kChangedPairs, as a save writes it.
    QByteArray changedForwardBytes()
    {
        QTemporaryDir other;
        const QString previous = QDir::currentPath();
        // writeDictionary writes to the current folder, so that is switched for a moment; the
        // files of the test's own folder stay untouched.
        QDir::setCurrent(other.path());
        fixture::writeDictionary(kChangedPairs);
        QFile file(kForwardDictionaryFile);
        // If the file cannot be read the bytes are empty, and the size check in
        // aCacheOfOtherFilesIsNotOpened fails.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Set back before the temporary folder is deleted on return, so that the process is not
        // left in a folder that is gone.
        QDir::setCurrent(previous);
        return bytes;
    }

    // New for each test and row, so no cache of one reaches the next.
    std::unique_ptr<QTemporaryDir> m_cacheHome;
    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestSearchFromCache)
#include "test_search_from_cache.moc"
