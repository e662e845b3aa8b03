#include "dictionary/folder_lookup_cache.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "storage/text/storage_error.h"

namespace {

// The file of one direction of folder, canonical; empty when the folder is to be read in full.
QString canonicalSource(const DictionaryFolder &folder, bool reverse)
{
    if (folder.finishInterruptedCommit().state != PendingReplacement::State::None)
        return {};
    QString storage;
    try {
        storage = folder.storagePath();
    } catch (const StorageError &) {
        return {};
    }
    const QString name = reverse ? DictionaryFolder::reverseFileName() : DictionaryFolder::forwardFileName();
    return QFileInfo(QDir(storage).filePath(name)).canonicalFilePath();
}

// Gives the calling thread the processor and the disk after everything else that wants them, without
// ever starving it (which the idle classes would, and an unprivileged program cannot leave them).
void lowerThisThreadsPriority()
{
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
    // ioprio_set(IOPRIO_WHO_PROCESS, this thread, best effort at its lowest level); glibc has no
    // wrapper for it.
    constexpr int kWhoProcess = 1;
    constexpr int kBestEffortClass = 2;
    constexpr int kLowestLevel = 7;
    constexpr int kClassShift = 13;
    syscall(SYS_ioprio_set, kWhoProcess, 0, (kBestEffortClass << kClassShift) | kLowestLevel);
}

} // namespace

std::optional<FolderLookupSource> folderLookupSource(const DictionaryFolder &folder, bool reverse)
{
    const QString path = canonicalSource(folder, reverse);
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<DictionaryFileVersion> before = statVersion(path);
    const std::optional<LookupSourceStamp> stamp = before ? stampLookupSource(path) : std::nullopt;
    if (!stamp || statVersion(path) != before)
        return std::nullopt;
    return FolderLookupSource { path, lookupCachePath(path), *stamp, *before };
}

std::unique_ptr<LookupData> readLookupData(const DictionaryFolder &folder, bool reverse,
    const std::function<QByteArray()> &fullRead, bool trustCache)
{
    const std::optional<FolderLookupSource> source = folderLookupSource(folder, reverse);
    if (!source)
        return LookupData::build(fullRead());
    if (trustCache) {
        if (std::unique_ptr<LookupData> cached
            = openLookupCache(source->cachePath, source->path, source->stamp))
            return cached;
    }
    std::unique_ptr<LookupData> data = LookupData::build(fullRead());
    // Only a file that stood still while it was read is what the cache would say it holds.
    if (stampLookupSource(source->path) == source->stamp)
        writeLookupCache(source->cachePath, source->path, source->stamp, *data);
    return data;
}

std::optional<CachedLookup> openFolderLookupCache(const DictionaryFolder &folder, bool reverse)
{
    // Without a cache the file is not even read: the load reads it.
    const QString path = canonicalSource(folder, reverse);
    if (path.isEmpty() || !QFileInfo::exists(lookupCachePath(path)))
        return std::nullopt;
    const std::optional<FolderLookupSource> source = folderLookupSource(folder, reverse);
    if (!source)
        return std::nullopt;
    std::unique_ptr<LookupData> data = openLookupCache(source->cachePath, source->path, source->stamp);
    if (!data)
        return std::nullopt;
    return CachedLookup { std::move(data), source->version };
}

bool refreshFolderLookupCache(const DictionaryFolder &folder, bool reverse, const QByteArray &text,
    const DictionaryFileVersion &loaded, const std::function<bool()> &stopped)
{
    const auto stopping = [&stopped] { return stopped && stopped(); };
    // The stamp comes between two looks at the file's version, both the one the text was read from:
    // then the stamp's bytes are the text's.
    const std::optional<FolderLookupSource> source = folderLookupSource(folder, reverse);
    if (!source || source->version != loaded || stopping())
        return false;
    if (openLookupCache(source->cachePath, source->path, source->stamp) || stopping())
        return false;
    const std::unique_ptr<LookupData> data = LookupData::build(text);
    if (stopping() || statVersion(source->path) != loaded)
        return false;
    return writeLookupCache(source->cachePath, source->path, source->stamp, *data);
}

LookupCacheWriter::LookupCacheWriter()
{
    // One refresh at a time, each after the one before.
    m_pool.setMaxThreadCount(1);
}

LookupCacheWriter::~LookupCacheWriter()
{
    for (auto &[future, stop] : m_work)
        stop->store(true);
    wait();
}

void LookupCacheWriter::wait()
{
    for (auto &[future, stop] : m_work)
        future.waitForFinished();
    m_work.clear();
}

void LookupCacheWriter::refresh(const DictionaryFolder &folder, std::vector<Direction> directions)
{
    for (auto &[future, stop] : m_work)
        stop->store(true);
    std::erase_if(m_work, [](const auto &work) { return work.first.isFinished(); });
    auto stop = std::make_shared<std::atomic_bool>(false);
    DictionaryFolder own = folder;
    // A save of another program's is waited for by nobody here: the refresh then simply does nothing.
    own.setLockWait(pollingLockWait(0));
    QFuture<void> work
        = QtConcurrent::run(&m_pool, [folder = std::move(own), directions = std::move(directions), stop] {
              lowerThisThreadsPriority();
              const auto stopped = [&stop] { return stop->load(); };
              for (const Direction &direction : directions) {
                  if (stopped())
                      return;
                  try {
                      refreshFolderLookupCache(
                          folder, direction.reverse, direction.text, direction.version, stopped);
                  } catch (...) {
                      // Memory that ran short costs only the cache; the next start reads the files in full.
                  }
              }
          });
    m_work.emplace_back(std::move(work), std::move(stop));
}
