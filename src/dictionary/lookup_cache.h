#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "dictionary/completion_index.h"
#include "dictionary/damaged_index_data.h"
#include "dictionary/suggestion_index.h"
#include "storage/text/pair_list.h"

// The look-ups of a process that answers one question and ends (the database tool) cost what reading
// the dictionary costs: inflating the whole file, splitting its lines and sorting its words, for a
// query that takes a millisecond. The look-up cache keeps what that reading derives (the text, where
// each line starts and the indexes over its words) in a file of its own beside nothing of the
// dictionary, under $XDG_CACHE_HOME/vuvedida/lookup (~/.cache/vuvedida/lookup), one file for each
// dictionary file, named by a hash of the dictionary file's canonical path. A later process maps it
// read-only and answers from it at once.
//
// The cache is never trusted. It is used only when all of these hold, and else ignored and rebuilt
// from a full read:
// - it is a regular file of this user's, opened without following a link, no larger than a
//   dictionary's cache can be, and exactly as large as its header says;
// - its header (magic, version, sizes, the dictionary file's canonical path, which the file name
//   only hashes) is intact by its own checksum, and every section lies inside the file, aligned,
//   with the sizes its pair count gives and line starts that begin at 0 and end at the text's end;
// - a seal beside it, written after it, names exactly this file as the file system knows it (device,
//   inode, size, modification and status change times, which every write, truncation or
//   replacement moves on) and this header's checksum: a cache changed in any way after it was
//   written, or put there by anyone but its writer, is refused without reading all of it;
// - the dictionary file is the one it was made from: the same device, inode, size and modification
//   time, and the same checksum of all its compressed bytes, read afresh at every use. The
//   compressed file is a third of the text, and hashing it runs at memory speed, so this costs little
//   more than the look-up; times, sizes and inodes alone can be kept by a copy or an edit in place
//   (cp -p, touch -r, a second save within the clock's tick), the bytes cannot;
// - every byte a look-up reads from it is as its writer wrote it: an entry of a sorted order, of a
//   minimum tree or of a fence, a line start, the bytes of each line it compares or prints, the
//   suggestions' items, shared counts and letters. The writer sums the sections in blocks of 512 bytes,
//   those sums in groups, and puts the sum of the groups' sums in the header, which its checksum
//   covers. A block is hashed the first time a look-up reads any byte of it, and then known to be
//   sound, so a look-up hashes only the blocks it reads (a few dozen for a word and its pairs), not
//   the whole cache; a search, which reads all the text and the line starts, checks all of their
//   blocks first;
// - every item number and line start a look-up reads is one of the pairs, with its line inside the
//   text (checked as it is read; a pass over all the lines also checks that every line start
//   ascends), so that not even a cache whose sums were all made to fit can lead a look-up outside
//   the cache.
// What is not so throws DamagedIndexData out of the query, and the caller answers from a full read
// instead (readLookupData in the tool), which also rebuilds the cache.
// It is written under a temporary name and renamed into place, then sealed; the folder keeps the
// newest caches up to kMaxCacheFolderBytes.
//
// What no check of this kind rules out: the sums have no key (a key would lie where the same account
// can read it), so whoever can write files as this user can write a cache with every sum made anew,
// seal it, and have it believed. Whoever can do that can as well change the dictionary files
// themselves, or the program. The checks are there for what happens without anyone meaning it (a fault
// of the disk or the file system, a copy or a tool that puts the times back, a cache of another folder
// or version), and so that a cache made up on purpose still cannot make a look-up read outside it.

// A dictionary file as the cache knows it.
struct LookupSourceStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    quint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 checksum = 0;

    bool operator==(const LookupSourceStamp &other) const = default;
};

// A 64-bit checksum of bytes (xxHash64, as its reference describes it; not a cryptographic hash).
quint64 lookupChecksum(const void *data, size_t size, quint64 seed = 0);

// The stamp of the file at path as it is now, its bytes read through; none when it cannot be read.
std::optional<LookupSourceStamp> stampLookupSource(const QString &path);

// The pairs of one dictionary file and the indexes that answer look-ups over them, built from a
// full read or mapped from a cache.
class LookupData
{
public:
    LookupData(const LookupData &) = delete;
    LookupData &operator=(const LookupData &) = delete;
    ~LookupData();

    // From a dictionary text, as a full read gives it.
    static std::unique_ptr<LookupData> build(QByteArray text);

    // The pairs, for reading the pairs an index gave (which it has checked).
    const PairList &pairs() const { return m_pairs; }
    // The pairs, for a pass over all of their lines; DamagedIndexData when a cache holds line starts
    // that do not ascend through the text.
    const PairList &pairsForScan() const;
    // Left words ignoring letter case, as the lookup panes compare them; with ignoringAccents,
    // diacritics aside too. DamagedIndexData when a cache holds an index of the wrong sizes; its
    // queries throw it when they meet an item number that is not sound.
    const CompletionIndex &completion(bool ignoringAccents) const;
    // The suggestions of the lookup panes; DamagedIndexData as completion() says.
    const SuggestionIndex &suggestions() const;

private:
    class Mapping;
    friend class LookupCacheFile;
    LookupData() = default;

    std::unique_ptr<Mapping> m_mapping;
    PairList m_pairs;
    mutable CompletionIndex m_completion;
    mutable CompletionIndex m_baseCompletion;
    mutable SuggestionIndex m_suggestions;
    // For a mapped cache: the data of each index, checked and taken over when first asked for.
    struct Pending;
    std::unique_ptr<Pending> m_pending;
};

// The parts of a cache file, in their order in it.
enum class LookupCacheSection {
    Text,
    Starts,
    Sorted,
    Tree,
    Fence,
    BaseSorted,
    BaseTree,
    BaseFence,
    SuggestionItems,
    SuggestionCommon,
    SuggestionBranch,
    // The sums of the blocks of all the sections above, and the sums of groups of those sums.
    BlockSums,
    BlockSumGroups,
};
struct LookupCachePlace
{
    quint64 offset = 0;
    quint64 bytes = 0;
};
// Where section lies in the cache file at cachePath, as its header says; none when it has none.
std::optional<LookupCachePlace> lookupCacheSectionPlace(const QString &cachePath, LookupCacheSection section);
// Seals the cache file at cachePath as it is now, as its writer does once it is in place. Anyone who
// can write the cache folder can do as much, which is why every byte a look-up reads from a cache is
// checked against the writer's block sums, and every item number and line start against the pairs,
// all the same.
bool sealLookupCache(const QString &cachePath);

// How many bytes the cache folder keeps at most; the oldest caches go first.
inline constexpr qint64 kMaxCacheFolderBytes = qint64(1) << 30;

// The cache folder: $XDG_CACHE_HOME/vuvedida/lookup, or ~/.cache/vuvedida/lookup.
QString lookupCacheFolder();
// The cache of the dictionary file whose canonical path is sourcePath.
QString lookupCachePath(const QString &sourcePath);

// The data of the cache at cachePath when it is sound and was made from the file at sourcePath as
// stamp says it is now; none otherwise (missing, stale, damaged, foreign, not this user's).
std::unique_ptr<LookupData> openLookupCache(
    const QString &cachePath, const QString &sourcePath, const LookupSourceStamp &stamp);
// Writes data (built from the file at sourcePath, as stamp says it was) as the cache at cachePath,
// replacing any there, and keeps the folder within its bound. False when it could not be written; the
// look-ups go on without it.
bool writeLookupCache(const QString &cachePath, const QString &sourcePath, const LookupSourceStamp &stamp,
    const LookupData &data);
