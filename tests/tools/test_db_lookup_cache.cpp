// The look-up cache of vuvedida-db, as the tool meets it: whatever happened to the cache or to the
// dictionary behind its back, lookup answers what a full read of the dictionary answers, and a cache
// it could not trust is replaced by a sound one.

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "db_tool.h"
#include "dictionary/lookup_cache.h"
#include "storage/folder/dictionary_file.h"
#include "support/test_folder.h"

namespace {

const QByteArray kText = cp1250("pes|hafan\r\nkočka|mňaukna\r\npes|čokl\r\n");
const QByteArray kAnswer = "pes - hafan\npes - čokl\n";
// The same size once compressed, another translation.
const QByteArray kChangedText = cp1250("pes|hafam\r\nkočka|mňaukna\r\npes|čokl\r\n");
const QByteArray kChangedAnswer = "pes - hafam\npes - čokl\n";
const QByteArray kOtherText = cp1250("pes|voříšek\r\n");

struct FileState
{
    ino_t inode = 0;
    timespec changed {};
    bool symlink = false;

    bool operator==(const FileState &other) const
    {
        return inode == other.inode && changed.tv_sec == other.changed.tv_sec
            && changed.tv_nsec == other.changed.tv_nsec && symlink == other.symlink;
    }
};

FileState stateOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return { status.st_ino, status.st_ctim, S_ISLNK(status.st_mode) };
}

} // namespace

class TestDbLookupCache : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_cacheHome = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cacheHome->isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome->path()));
        m_folder = std::make_unique<TestFolder>();
        QVERIFY(putDictionaryText(m_folder->filePath(kForwardDictionaryFile), kText));
        QVERIFY(putDictionaryText(m_folder->filePath(kReverseDictionaryFile), cp1250("hafan|pes\r\n")));
    }
    void cleanup()
    {
        m_folder.reset();
        m_cacheHome.reset();
        qunsetenv("XDG_CACHE_HOME");
    }

    void anIntactCacheIsUsedAsItIs();
    void aCacheThatCannotBeTrustedNeverChangesTheAnswer_data();
    void aCacheThatCannotBeTrustedNeverChangesTheAnswer();

private:
    QString cachePath() const
    {
        return lookupCachePath(QFileInfo(m_folder->filePath(kForwardDictionaryFile)).canonicalFilePath());
    }
    ToolRun lookup(const QString &folder) const { return runTool(folder, { "lookup", "pes" }); }

    std::unique_ptr<QTemporaryDir> m_cacheHome;
    std::unique_ptr<TestFolder> m_folder;
};

void TestDbLookupCache::anIntactCacheIsUsedAsItIs()
{
    const ToolRun first = lookup(m_folder->path());
    EXPECT_EXIT(first, 0);
    QCOMPARE(first.out, kAnswer);
    QVERIFY(QFileInfo(cachePath()).isFile());
    QVERIFY(cachePath().startsWith(m_cacheHome->path() + QStringLiteral("/vuvedida/lookup/")));
    const FileState built = stateOf(cachePath());

    const ToolRun second = lookup(m_folder->path());
    EXPECT_EXIT(second, 0);
    QCOMPARE(second.out, kAnswer);
    QCOMPARE(stateOf(cachePath()), built);
}

void TestDbLookupCache::aCacheThatCannotBeTrustedNeverChangesTheAnswer_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("the dictionary changed in place, same size and time")
        << "changed in place" << kChangedAnswer;
    QTest::newRow("the dictionary saved anew") << "saved anew" << kChangedAnswer;
    QTest::newRow("a cache of another folder") << "foreign" << kAnswer;
    QTest::newRow("a truncated cache") << "truncated" << kAnswer;
    QTest::newRow("a byte of the cache changed in place") << "byte changed" << kAnswer;
    QTest::newRow("a symlinked cache") << "symlinked" << kAnswer;
    QTest::newRow("a cache of 1 GB of zeros") << "zeros" << kAnswer;
    QTest::newRow("no seal") << "no seal" << kAnswer;
}

void TestDbLookupCache::aCacheThatCannotBeTrustedNeverChangesTheAnswer()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, answer);
    EXPECT_EXIT(lookup(m_folder->path()), 0);
    const QString cache = cachePath();
    const QString dictionary = m_folder->filePath(kForwardDictionaryFile);
    const QByteArray cacheName = QFile::encodeName(cache);

    if (what == QLatin1String("changed in place") || what == QLatin1String("saved anew")) {
        const QByteArray changed = compressText(kChangedText);
        QCOMPARE(changed.size(), compressText(kText).size());
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(dictionary).constData(), &before), 0);
        if (what == QLatin1String("saved anew")) {
            QVERIFY(putDictionaryText(dictionary, kChangedText));
        } else {
            // Written over in place, and its time put back, as cp -p or touch -r would leave it.
            const int fd = ::open(QFile::encodeName(dictionary).constData(), O_WRONLY);
            QVERIFY(fd >= 0);
            QCOMPARE(::pwrite(fd, changed.constData(), size_t(changed.size()), 0), ssize_t(changed.size()));
            const timespec times[2] = { before.st_atim, before.st_mtim };
            QCOMPARE(::futimens(fd, times), 0);
            ::close(fd);
            struct stat after;
            QCOMPARE(::stat(QFile::encodeName(dictionary).constData(), &after), 0);
            QCOMPARE(after.st_size, before.st_size);
            QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            QCOMPARE(after.st_ino, before.st_ino);
        }
    } else if (what == QLatin1String("foreign")) {
        // Another folder's sound cache, seal and all, in this folder's place.
        QTemporaryDir other;
        QVERIFY(putDictionaryText(other.filePath(kForwardDictionaryFile), kOtherText));
        QVERIFY(putDictionaryText(other.filePath(kReverseDictionaryFile), cp1250("voříšek|pes\r\n")));
        const ToolRun theirs = lookup(other.path());
        EXPECT_EXIT(theirs, 0);
        QCOMPARE(theirs.out, QByteArray("pes - voříšek\n"));
        const QString otherCache
            = lookupCachePath(QFileInfo(other.filePath(kForwardDictionaryFile)).canonicalFilePath());
        QVERIFY(otherCache != cache);
        for (const QString &suffix : { QString(), QStringLiteral(".seal") }) {
            QVERIFY(QFile::remove(cache + suffix));
            QVERIFY(QFile::copy(otherCache + suffix, cache + suffix));
        }
    } else if (what == QLatin1String("truncated")) {
        QCOMPARE(::truncate(cacheName.constData(), QFileInfo(cache).size() / 2), 0);
    } else if (what == QLatin1String("byte changed")) {
        // The cached text says "hafam" where the dictionary says "hafan".
        QByteArray bytes = fileBytes(cache);
        const qsizetype at = bytes.indexOf("hafan");
        QVERIFY(at > 0);
        const int fd = ::open(cacheName.constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::pwrite(fd, "m", 1, at + 4), ssize_t(1));
        ::close(fd);
    } else if (what == QLatin1String("symlinked")) {
        // A link to a cache that is sound but elsewhere: never followed.
        const QString elsewhere = m_cacheHome->filePath(QStringLiteral("elsewhere.cache"));
        QVERIFY(QFile::rename(cache, elsewhere));
        QVERIFY(QFile::link(elsewhere, cache));
    } else if (what == QLatin1String("zeros")) {
        QVERIFY(QFile::remove(cache));
        const int fd = ::open(cacheName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::ftruncate(fd, off_t(1) << 30), 0);
        ::close(fd);
    } else if (what == QLatin1String("no seal")) {
        QVERIFY(QFile::remove(cache + QStringLiteral(".seal")));
    }
    const FileState untrusted = stateOf(cache);

    const ToolRun run = lookup(m_folder->path());
    EXPECT_EXIT(run, 0);
    QCOMPARE(run.out, answer);
    QVERIFY(run.err.isEmpty());

    // Rebuilt: a file of its own, sound, so that the next look-up leaves it as it is.
    const FileState rebuilt = stateOf(cache);
    QVERIFY(!rebuilt.symlink);
    QVERIFY(QFileInfo(cache).size() < (qint64(1) << 20));
    QVERIFY(!(rebuilt == untrusted));
    const ToolRun again = lookup(m_folder->path());
    EXPECT_EXIT(again, 0);
    QCOMPARE(again.out, answer);
    QCOMPARE(stateOf(cache), rebuilt);
}

QTEST_GUILESS_MAIN(TestDbLookupCache)
#include "test_db_lookup_cache.moc"
