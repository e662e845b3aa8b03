// The look-up cache of vuvedida-db, as the tool meets it: whatever happened to the cache or to the
// dictionary behind its back, lookup answers what a full read of the dictionary answers, and a cache
// it could not trust is replaced by a sound one.

#include <cstring>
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
#include "support/file_bytes.h"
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

// How a forgery changes the bytes of each section it names.
enum class Forgery {
    // Every four-byte entry set to the value (of the line starts, all but the first and the closing one).
    EveryEntry,
    // Every byte set to the value.
    EveryByte,
    // The first and the last four-byte entries swapped.
    EndsSwapped,
    // The first "hafan" of the text made "hafam".
    TextByte,
};

void forge(QByteArray &bytes, LookupCacheSection section, Forgery forgery, quint32 value)
{
    constexpr qsizetype entry = sizeof(quint32);
    switch (forgery) {
    case Forgery::EveryEntry: {
        const qsizetype keep = section == LookupCacheSection::Starts ? entry : 0;
        for (qsizetype at = keep; at + entry <= bytes.size() - keep; at += entry)
            std::memcpy(bytes.data() + at, &value, entry);
        break;
    }
    case Forgery::EveryByte:
        bytes.fill(char(value));
        break;
    case Forgery::EndsSwapped: {
        const QByteArray first = bytes.first(entry);
        bytes.replace(0, entry, bytes.last(entry));
        bytes.replace(bytes.size() - entry, entry, first);
        break;
    }
    case Forgery::TextByte:
        bytes[bytes.indexOf("hafan") + 4] = 'm';
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Forgery)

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
            QVERIFY(overwriteKeepingTimes(dictionary, changed));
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
    QTest::addColumn<Forgery>("forgery");
    QTest::addColumn<quint32>("value");

    using enum LookupCacheSection;
    const QList<LookupCacheSection> items { Sorted, BaseSorted, SuggestionItems };
    // The forged dictionary below has 49 pairs.
    QTest::newRow("item numbers just past the pairs") << items << Forgery::EveryEntry << quint32(49);
    QTest::newRow("item numbers far out of range") << items << Forgery::EveryEntry << quint32(0xfffffff0);
    // Item 0 is "abc", before every run of words that begin alike.
    QTest::newRow("minimum trees naming an item outside the run")
        << QList { Tree, BaseTree } << Forgery::EveryEntry << quint32(0);
    // Every line start but the first and the closing one: lines that end past the text.
    QTest::newRow("line starts past the text's end")
        << QList { Starts } << Forgery::EveryEntry << quint32(0x40000000);
    // The forgeries below stay inside the pairs and the text: only the sums of what was written tell.
    // Item 2 is "pes43", of the run of "pes" but not its first item ("pes44", item 1).
    QTest::newRow("minimum trees naming another item of the run")
        << QList { Tree, BaseTree } << Forgery::EveryEntry << quint32(2);
    QTest::newRow("two entries of the sorted words swapped")
        << QList { Sorted, BaseSorted, SuggestionItems } << Forgery::EndsSwapped << quint32(0);
    QTest::newRow("fences above every word")
        << QList { Fence, BaseFence } << Forgery::EveryEntry << quint32(0xffffffff);
    QTest::newRow("suggestions' shared letters raised")
        << QList { SuggestionCommon } << Forgery::EveryByte << quint32(200);
    QTest::newRow("a letter of a word in the text changed")
        << QList { Text } << Forgery::TextByte << quint32(0);
}

void TestDbLookupCache::aCacheForgedWithItsSealAnswersAsAFullRead()
{
    QFETCH(QList<LookupCacheSection>, sections);
    QFETCH(Forgery, forgery);
    QFETCH(quint32, value);
    // Enough words that begin alike for a look-up to read the minimum tree, not only the words at a
    // run's ends; the first of them in file order ("pes44") sorts late in the run, so that only the
    // tree names it.
    QByteArray text = "abc|x\r\n";
    for (int i = 44; i >= 0; --i)
        text += cp1250(QStringLiteral("pes%1|štěk%1\r\n").arg(i).toUtf8());
    text += kText;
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
        const int fd = ::open(QFile::encodeName(cache).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        for (const LookupCacheSection section : sections) {
            const std::optional<LookupCachePlace> place = lookupCacheSectionPlace(cache, section);
            QVERIFY(place && place->bytes >= sizeof(quint32));
            QByteArray bytes(qsizetype(place->bytes), '\0');
            QCOMPARE(
                ::pread(fd, bytes.data(), size_t(bytes.size()), off_t(place->offset)), ssize_t(bytes.size()));
            forge(bytes, section, forgery, value);
            QCOMPARE(::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(place->offset)),
                ssize_t(bytes.size()));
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
