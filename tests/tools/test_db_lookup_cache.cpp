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
    void aResealedCacheIsTrustedAsItsSealSays();
    void aCacheForgedWithItsSealAnswersAsAFullRead_data();
    void aCacheForgedWithItsSealAnswersAsAFullRead();

private:
    QString cachePath() const
    {
        return lookupCachePath(QFileInfo(m_folder->filePath(kForwardDictionaryFile)).canonicalFilePath());
    }
    ToolRun lookup(const QString &folder) const { return runTool(folder, { "lookup", "pes" }); }
    // What the tool answers from a full read: the same folder with a cache folder of its own, empty.
    ToolRun fullRead(const QStringList &arguments) const
    {
        QTemporaryDir fresh;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(fresh.path()));
        ToolRun run = runTool(m_folder->path(), arguments);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome->path()));
        return run;
    }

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

void TestDbLookupCache::aResealedCacheIsTrustedAsItsSealSays()
{
    // What the forgeries below rely on: a cache written behind the tool's back and sealed anew is
    // taken as it is, not rebuilt.
    EXPECT_EXIT(lookup(m_folder->path()), 0);
    const QString cache = cachePath();
    const int fd = ::open(QFile::encodeName(cache).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, "V", 1, 0), ssize_t(1));
    ::close(fd);
    QVERIFY(sealLookupCache(cache));
    const FileState resealed = stateOf(cache);
    const ToolRun run = lookup(m_folder->path());
    EXPECT_EXIT(run, 0);
    QCOMPARE(run.out, kAnswer);
    QCOMPARE(stateOf(cache), resealed);
}

void TestDbLookupCache::aCacheForgedWithItsSealAnswersAsAFullRead_data()
{
    QTest::addColumn<QList<LookupCacheSection>>("sections");
    QTest::addColumn<quint32>("value");

    const QList<LookupCacheSection> items { LookupCacheSection::Sorted, LookupCacheSection::BaseSorted,
        LookupCacheSection::SuggestionItems };
    // The forged dictionary below has 49 pairs.
    QTest::newRow("item numbers just past the pairs") << items << quint32(49);
    QTest::newRow("item numbers far out of range") << items << quint32(0xfffffff0);
    // Item 0 is "abc", before every run of words that begin alike.
    QTest::newRow("minimum trees naming an item outside the run")
        << QList<LookupCacheSection> { LookupCacheSection::Tree, LookupCacheSection::BaseTree } << quint32(0);
    // Every line start but the first and the closing one: lines that end past the text.
    QTest::newRow("line starts past the text's end")
        << QList<LookupCacheSection> { LookupCacheSection::Starts } << quint32(0x40000000);
}

void TestDbLookupCache::aCacheForgedWithItsSealAnswersAsAFullRead()
{
    QFETCH(QList<LookupCacheSection>, sections);
    QFETCH(quint32, value);
    // Enough words that begin alike for a look-up to read the minimum tree, not only the words at a
    // run's ends.
    QByteArray text = "abc|x\r\n" + kText;
    for (int i = 0; i < 45; ++i)
        text += cp1250(QStringLiteral("pes%1|štěk%1\r\n").arg(i).toUtf8());
    QVERIFY(putDictionaryText(m_folder->filePath(kForwardDictionaryFile), text));
    const QList<QStringList> commands {
        { "lookup", "pes" },
        { "lookup", "--first", "pes" },
        { "lookup", "--ignore-accents", "koc" },
        { "lookup", "--first", "--ignore-accents", "koc" },
        { "lookup", "--suggest", "pss" },
        { "lookup", "--suggest", "--json", "kocak" },
        { "lookup", "nic" },
        { "search", "af" },
    };
    const QString cache = cachePath();
    for (const QStringList &command : commands) {
        const ToolRun expected = fullRead(command);
        QVERIFY2(expected.exitCode == 0 || expected.exitCode == 1, expected.err.constData());

        // A sound cache, then forged in place and sealed anew, as one who can write the cache folder
        // can do.
        QFile::remove(cache);
        EXPECT_EXIT(lookup(m_folder->path()), 0);
        const int fd = ::open(QFile::encodeName(cache).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        for (const LookupCacheSection section : sections) {
            const std::optional<LookupCachePlace> place = lookupCacheSectionPlace(cache, section);
            QVERIFY(place);
            const quint64 size = sizeof value;
            QVERIFY(place->bytes >= size);
            quint64 first = place->offset;
            quint64 end = place->offset + place->bytes;
            if (section == LookupCacheSection::Starts) {
                first += size;
                end -= size;
            }
            for (quint64 at = first; at + size <= end; at += size)
                QCOMPARE(::pwrite(fd, &value, size_t(size), off_t(at)), ssize_t(size));
        }
        ::close(fd);
        QVERIFY(sealLookupCache(cache));

        const ToolRun run = runTool(m_folder->path(), command);
        QVERIFY2(run.exitCode == expected.exitCode, qPrintable(command.join(' ') + ": " + run.errText()));
        QCOMPARE(run.out, expected.out);
        QCOMPARE(run.err, expected.err);
    }
    // A damaged cache is replaced by a sound one, which the next look-up takes as it is.
    EXPECT_EXIT(lookup(m_folder->path()), 0);
    const FileState rebuilt = stateOf(cache);
    const ToolRun again = lookup(m_folder->path());
    EXPECT_EXIT(again, 0);
    QCOMPARE(again.out, fullRead({ "lookup", "pes" }).out);
    QCOMPARE(stateOf(cache), rebuilt);
}

QTEST_GUILESS_MAIN(TestDbLookupCache)
#include "test_db_lookup_cache.moc"
