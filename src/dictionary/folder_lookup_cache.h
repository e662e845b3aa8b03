#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>

#include "dictionary/lookup_cache.h"
#include "storage/folder/dictionary_file.h"
#include "storage/folder/dictionary_folder.h"

// The look-up cache (lookup_cache.h) of a dictionary folder's files: the one way in for the database
// tool, which answers every look-up from it, and for the program, whose desktop search answers from it
// while its own load is still under way and which refreshes it after its loads.

// One file of a folder as the cache knows it, looked at now.
struct FolderLookupSource
{
    // The file's canonical path, and where its cache lies.
    QString path;
    QString cachePath;
    LookupSourceStamp stamp;
    // The file's version as the file system gave it on both sides of the stamp.
    DictionaryFileVersion version;
};

// The forward (or, with reverse, the reverse) file of folder as the cache knows it; none when the
// folder is only to be read in full: an interrupted save that is read through its journal, links that
// lead apart, a file that cannot be stamped, or one that changed while it was stamped.
std::optional<FolderLookupSource> folderLookupSource(const DictionaryFolder &folder, bool reverse);

// The pairs of one direction of folder and the look-up indexes over them: from the cache when it holds
// them for the file exactly as it is now, else from fullRead (the direction's text read in full), which
// then refreshes the cache. Without trustCache (a cache already found damaged) the cache is not even
// opened: the full read replaces it.
std::unique_ptr<LookupData> readLookupData(const DictionaryFolder &folder, bool reverse,
    const std::function<QByteArray()> &fullRead, bool trustCache = true);

// One direction of a folder from its cache, never read in full: the data, and the version of the file
// it was found sound for.
struct CachedLookup
{
    std::unique_ptr<LookupData> data;
    DictionaryFileVersion version;
};
// The cache of one direction of folder when it is sound for the file as it is now; none otherwise.
std::optional<CachedLookup> openFolderLookupCache(const DictionaryFolder &folder, bool reverse);

// Writes text, the whole text of one direction of folder as a load read it from the file at version
// loaded, as that direction's cache, unless the cache already holds it or the file is no longer that
// version. stopped is asked between the steps whether the work is still wanted. True when a cache was
// written.
bool refreshFolderLookupCache(const DictionaryFolder &folder, bool reverse, const QByteArray &text,
    const DictionaryFileVersion &loaded, const std::function<bool()> &stopped = {});

// Refreshes the caches of a folder's two directions on a thread of its own, at the lowest processor
// and disk priority that still never starves it, so that it does not delay a window or an answer; the
// next start then answers from them at once. A newer refresh asks the one at work to stop at its next
// step and follows it; the writer waits for the step at work when it goes.
class LookupCacheWriter
{
public:
    struct Direction
    {
        bool reverse = false;
        QByteArray text;
        DictionaryFileVersion version;
    };

    LookupCacheWriter();
    LookupCacheWriter(const LookupCacheWriter &) = delete;
    LookupCacheWriter &operator=(const LookupCacheWriter &) = delete;
    ~LookupCacheWriter();

    void refresh(const DictionaryFolder &folder, std::vector<Direction> directions);
    // Waits for the refreshes under way, if any.
    void wait();

private:
    QThreadPool m_pool;
    std::vector<std::pair<QFuture<void>, std::shared_ptr<std::atomic_bool>>> m_work;
};
