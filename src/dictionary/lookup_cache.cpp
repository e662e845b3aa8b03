#include "dictionary/lookup_cache.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include "storage/text/checked_blocks.h"
#include "storage/text/side_by_side.h"
#include "storage/text/windows1250.h"
#include "storage/text/zlib_codec.h"

namespace {

// xxHash64's primes.
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr quint64 kPrime3 = 0x165667B19E3779F9ull;
constexpr quint64 kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr quint64 kPrime5 = 0x27D4EB2F165667C5ull;

inline quint64 rotateLeft(quint64 x, int r)
{
    return (x << r) | (x >> (64 - r));
}

inline quint64 read64(const unsigned char *p)
{
    quint64 x;
    std::memcpy(&x, p, sizeof x);
    return qFromLittleEndian(x);
}

inline quint32 read32(const unsigned char *p)
{
    quint32 x;
    std::memcpy(&x, p, sizeof x);
    return qFromLittleEndian(x);
}

inline quint64 round64(quint64 accumulator, quint64 input)
{
    accumulator += input * kPrime2;
    accumulator = rotateLeft(accumulator, 31);
    return accumulator * kPrime1;
}

inline quint64 mergeRound(quint64 accumulator, quint64 value)
{
    accumulator ^= round64(0, value);
    return accumulator * kPrime1 + kPrime4;
}

// The file's magic: the name, the layout's version and the byte order it was written in.
constexpr std::array<char, 8> kMagic { 'V', 'V', 'D', 'L', 'K', 'C', '2', '\0' };
constexpr std::array<char, 8> kSealMagic { 'V', 'V', 'D', 'S', 'E', 'A', 'L', '1' };
constexpr quint32 kEndianMark = 0x01020304;

// The blocks the sections a look-up reads are summed in. A look-up hashes every block it touches, and
// the lines it prints lie anywhere in the text, a block each: small blocks keep that to a few cache
// lines more than it reads anyway. Every section begins a block, so that no block holds two.
constexpr int kBlockShift = 9;
constexpr quint64 kBlockBytes = quint64(1) << kBlockShift;
constexpr quint64 kSectionAlignment = kBlockBytes;
// The block sums are summed in groups of this many, each checked when a sum of it is first needed, and
// the sums of the groups are few enough to check whole at every use (32 KiB at four million pairs).
constexpr int kSumGroupShift = 6;
constexpr quint64 kSumsPerGroup = quint64(1) << kSumGroupShift;

using enum LookupCacheSection;
constexpr int SectionCount = int(BlockSumGroups) + 1;
// The sections that lie in summed blocks: all but the sums.
constexpr int SummedSectionCount = int(SuggestionBranch) + 1;
// A pass over all the lines (a search) checks all their blocks first, on up to kScanThreads threads,
// each taking kScanThreadBytes at least.
constexpr size_t kScanThreads = 4;
constexpr size_t kScanThreadBytes = size_t(2) << 20;

struct SectionPlace
{
    quint64 offset;
    quint64 bytes;
};

struct Header
{
    std::array<char, 8> magic;
    quint32 endianMark;
    quint32 headerBytes;
    quint64 fileBytes;
    quint64 pairCount;
    LookupSourceStamp source;
    quint64 sourcePathOffset;
    quint64 sourcePathBytes;
    SectionPlace sections[SectionCount];
    // The summed sections lie in blockCount blocks of blockBytes from the text's offset on; blockSums
    // holds a sum of each, seeded by its number, blockSumGroups one of each kSumsPerGroup of those,
    // and groupSumsChecksum is the sum of those.
    quint64 blockBytes;
    quint64 blockCount;
    quint64 groupSumsChecksum;
    // Of every byte above and of the source path.
    quint64 checksum;
};

struct Seal
{
    std::array<char, 8> magic;
    quint64 device;
    quint64 inode;
    quint64 size;
    qint64 modifiedSeconds;
    qint64 modifiedNanoseconds;
    qint64 changedSeconds;
    qint64 changedNanoseconds;
    quint64 headerChecksum;
    // Of every byte above.
    quint64 checksum;
};

// The blocks of a dictionary file's checksum, and how many bytes of the file each thread that sums
// them takes at least (at most kChecksumThreads).
constexpr size_t kChecksumBlockBytes = size_t(128) << 10;
constexpr size_t kChecksumThreadBytes = size_t(2) << 20;
constexpr size_t kChecksumThreads = 4;

// The largest cache a dictionary can have: its text and some twenty bytes a pair, well under this.
constexpr quint64 kMaxCacheBytes = quint64(kMaxDictionaryTextSize) * 4 + (quint64(1) << 20);

quint64 headerChecksum(const Header &header, QByteArrayView sourcePath)
{
    const quint64 fixed = lookupChecksum(&header, offsetof(Header, checksum));
    return lookupChecksum(sourcePath.data(), size_t(sourcePath.size()), fixed);
}

quint64 sealChecksum(const Seal &seal)
{
    return lookupChecksum(&seal, offsetof(Seal, checksum));
}

// A file descriptor closed on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A read-only view of a whole file.
class MappedBytes
{
public:
    MappedBytes() = default;
    MappedBytes(const MappedBytes &) = delete;
    MappedBytes &operator=(const MappedBytes &) = delete;
    ~MappedBytes()
    {
        if (m_data)
            ::munmap(m_data, m_size);
    }

    // whole: every page is read at once (a file read through), else only the pages looked at.
    bool map(int fd, size_t size, bool whole)
    {
        if (size == 0)
            return true;
        void *data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (whole ? MAP_POPULATE : 0), fd, 0);
        if (data == MAP_FAILED)
            return false;
        m_data = data;
        m_size = size;
        return true;
    }
    const unsigned char *data() const { return static_cast<const unsigned char *>(m_data); }
    size_t size() const { return m_size; }

private:
    void *m_data = nullptr;
    size_t m_size = 0;
};

QByteArray pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes all of bytes; false on any failure.
bool writeAll(int fd, const void *bytes, size_t size)
{
    const char *at = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += written;
        size -= size_t(written);
    }
    return true;
}

// Keeps the cache folder within its bound: the least recently written caches (and their seals) go
// first, as do temporary files left behind by a writer that was stopped.
// The name a file is written under before it is renamed to target.
QString temporaryName(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp")
        + QString::number(::getpid());
}

// Writes target anew through writeContent(fd), under a temporary name renamed into place; written
// (when given) gets the status of the file in place.
template <typename WriteContent>
bool writeReplacing(const QString &target, WriteContent &&writeContent, struct stat *written)
{
    const QString temporary = temporaryName(target);
    const QByteArray temporaryBytes = pathBytes(temporary);
    ::unlink(temporaryBytes.constData());
    const Descriptor fd(
        ::open(temporaryBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.isOpen())
        return false;
    bool ok = writeContent(fd.get()) && ::fsync(fd.get()) == 0
        && ::rename(temporaryBytes.constData(), pathBytes(target).constData()) == 0;
    // A rename moves the status change time on: the seal takes it from the file in place.
    if (ok && written)
        ok = ::fstat(fd.get(), written) == 0;
    if (!ok)
        ::unlink(temporaryBytes.constData());
    return ok;
}

// The seal at sealPath of a cache file whose status is cache and whose header has headerSum.
bool writeSeal(const QString &sealPath, const struct stat &cache, quint64 headerSum)
{
    Seal seal {};
    seal.magic = kSealMagic;
    seal.device = quint64(cache.st_dev);
    seal.inode = quint64(cache.st_ino);
    seal.size = quint64(cache.st_size);
    seal.modifiedSeconds = cache.st_mtim.tv_sec;
    seal.modifiedNanoseconds = cache.st_mtim.tv_nsec;
    seal.changedSeconds = cache.st_ctim.tv_sec;
    seal.changedNanoseconds = cache.st_ctim.tv_nsec;
    seal.headerChecksum = headerSum;
    seal.checksum = sealChecksum(seal);
    return writeReplacing(
        sealPath, [&](int fd) { return writeAll(fd, &seal, sizeof seal); }, nullptr);
}

void trimCacheFolder(const QString &folder, const QString &keep)
{
    QDir directory(folder);
    const QFileInfoList entries
        = directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &entry : entries)
        total += entry.size();
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const bool temporary = name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".cache"))
            && name.contains(QLatin1String(".tmp"));
        if (temporary && entry.lastModified().toUTC() < stale) {
            total -= entry.size();
            QFile::remove(entry.filePath());
            continue;
        }
        if (total <= kMaxCacheFolderBytes)
            break;
        if (temporary || !name.endsWith(QLatin1String(".cache")) || entry.filePath() == keep)
            continue;
        total -= entry.size();
        QFile::remove(entry.filePath());
        const QFileInfo seal(entry.filePath() + QStringLiteral(".seal"));
        total -= seal.size();
        QFile::remove(seal.filePath());
    }
}

} // namespace

quint64 lookupChecksum(const void *data, size_t size, quint64 seed)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    const unsigned char *const end = p + size;
    quint64 hash;
    if (size >= 32) {
        quint64 v1 = seed + kPrime1 + kPrime2;
        quint64 v2 = seed + kPrime2;
        quint64 v3 = seed;
        quint64 v4 = seed - kPrime1;
        const unsigned char *const limit = end - 32;
        do {
            v1 = round64(v1, read64(p));
            v2 = round64(v2, read64(p + 8));
            v3 = round64(v3, read64(p + 16));
            v4 = round64(v4, read64(p + 24));
            p += 32;
        } while (p <= limit);
        hash = rotateLeft(v1, 1) + rotateLeft(v2, 7) + rotateLeft(v3, 12) + rotateLeft(v4, 18);
        hash = mergeRound(hash, v1);
        hash = mergeRound(hash, v2);
        hash = mergeRound(hash, v3);
        hash = mergeRound(hash, v4);
    } else {
        hash = seed + kPrime5;
    }
    hash += quint64(size);
    while (p + 8 <= end) {
        hash ^= round64(0, read64(p));
        hash = rotateLeft(hash, 27) * kPrime1 + kPrime4;
        p += 8;
    }
    if (p + 4 <= end) {
        hash ^= quint64(read32(p)) * kPrime1;
        hash = rotateLeft(hash, 23) * kPrime2 + kPrime3;
        p += 4;
    }
    while (p < end) {
        hash ^= quint64(*p) * kPrime5;
        hash = rotateLeft(hash, 11) * kPrime1;
        ++p;
    }
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

std::optional<LookupSourceStamp> stampLookupSource(const QString &path)
{
    const Descriptor fd(::open(pathBytes(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen())
        return std::nullopt;
    struct stat status;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0
        || quint64(status.st_size) > quint64(kMaxDictionaryTextSize))
        return std::nullopt;
    LookupSourceStamp stamp;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = quint64(status.st_size);
    stamp.modifiedSeconds = status.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = status.st_mtim.tv_nsec;
    // The checksum is that of the checksums of the file's blocks, each seeded by its number, so that
    // the blocks can be read and summed on several threads at once, each through a buffer that stays
    // in the processor's cache: no mapping of the whole file to set up and tear down.
    const size_t size = size_t(status.st_size);
    const size_t blocks = (size + kChecksumBlockBytes - 1) / kChecksumBlockBytes;
    std::vector<quint64> sums(blocks + 1);
    const size_t threads = std::clamp<size_t>(size / kChecksumThreadBytes, 1, kChecksumThreads);
    const auto sumBlocks = [&](size_t thread) {
        std::vector<unsigned char> buffer(kChecksumBlockBytes);
        for (size_t block = thread; block < blocks; block += threads) {
            const size_t offset = block * kChecksumBlockBytes;
            const size_t length = std::min(kChecksumBlockBytes, size - offset);
            size_t got = 0;
            while (got < length) {
                const ssize_t read
                    = ::pread(fd.get(), buffer.data() + got, length - got, off_t(offset + got));
                if (read < 0 && errno == EINTR)
                    continue;
                if (read <= 0)
                    return false;
                got += size_t(read);
            }
            sums[block] = lookupChecksum(buffer.data(), length, block);
        }
        return true;
    };
    std::vector<QFuture<bool>> aside;
    for (size_t thread = 1; thread < threads; ++thread)
        aside.push_back(QtConcurrent::run(sumBlocks, thread));
    bool read = sumBlocks(0);
    for (QFuture<bool> &future : aside)
        read = future.result() && read;
    if (!read)
        return std::nullopt;
    sums[blocks] = quint64(size);
    stamp.checksum = lookupChecksum(sums.data(), sums.size() * sizeof(quint64));
    return stamp;
}

namespace {

quint64 sumOfBlock(const void *block, quint64 number)
{
    return lookupChecksum(block, kBlockBytes, number);
}

quint64 sumOfGroup(std::span<const quint64> sums, quint64 group)
{
    const std::span<const quint64> of = sums.subspan(
        size_t(group * kSumsPerGroup), size_t(std::min(kSumsPerGroup, sums.size() - group * kSumsPerGroup)));
    return lookupChecksum(of.data(), of.size_bytes(), group);
}

// The block sums of a mapped cache, each group of them checked against its sum (which the header's
// checksum covers) the first time a sum of it is needed.
class CheckedSums final : public CheckedBlocks
{
public:
    CheckedSums(std::span<const quint64> sums, std::span<const quint64> groupSums)
        : CheckedBlocks(sums.data(), sums.size_bytes(), kSumGroupShift + 3)
        , m_sums(sums)
        , m_groupSums(groupSums.begin(), groupSums.end())
    {
    }
    // The sum of block number, or none when it is not as written.
    std::optional<quint64> sumOf(quint64 block) const
    {
        if (!holds(&m_sums[size_t(block)], sizeof(quint64)))
            return std::nullopt;
        return m_sums[size_t(block)];
    }

private:
    bool blockIsSound(size_t group) const override
    {
        return group < m_groupSums.size() && sumOfGroup(m_sums, group) == m_groupSums[group];
    }

    std::span<const quint64> m_sums;
    std::vector<quint64> m_groupSums;
};

// The summed sections of a mapped cache.
class CacheBlocks final : public CheckedBlocks
{
public:
    CacheBlocks(const unsigned char *first, quint64 blockCount, std::span<const quint64> sums,
        std::span<const quint64> groupSums)
        : CheckedBlocks(first, size_t(blockCount * kBlockBytes), kBlockShift)
        , m_first(first)
        , m_sums(sums, groupSums)
    {
    }

private:
    bool blockIsSound(size_t block) const override
    {
        const std::optional<quint64> sum = m_sums.sumOf(block);
        return sum && sumOfBlock(m_first + block * kBlockBytes, block) == *sum;
    }

    const unsigned char *m_first;
    CheckedSums m_sums;
};

// Whether the size bytes at data are as written, on several threads for many bytes.
bool holdsAll(const CheckedBlocks &blocks, const void *data, size_t size)
{
    const auto *const bytes = static_cast<const unsigned char *>(data);
    const size_t threads = std::clamp<size_t>(size / kScanThreadBytes, 1, kScanThreads);
    const size_t share = (size / threads + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    const auto holdsShare = [&](size_t thread) {
        const size_t from = std::min(size, thread * share);
        return blocks.holds(bytes + from, std::min(share, size - from));
    };
    std::vector<QFuture<bool>> aside;
    for (size_t thread = 1; thread < threads; ++thread)
        aside.push_back(QtConcurrent::run(holdsShare, thread));
    bool sound = holdsShare(0);
    for (QFuture<bool> &future : aside)
        sound = future.result() && sound;
    return sound;
}

} // namespace

// The mapped cache file the data of a LookupData lies in, and what the bytes a look-up reads from it
// are checked against.
class LookupData::Mapping
{
public:
    MappedBytes bytes;
    std::unique_ptr<CheckedBlocks> blocks;
};

struct LookupData::Pending
{
    CompletionIndex::Data completion;
    CompletionIndex::Data baseCompletion;
    SuggestionIndex::Data suggestions;
    // Whether each was checked already, and how that went.
    mutable std::optional<bool> completionSound;
    mutable std::optional<bool> baseCompletionSound;
    mutable std::optional<bool> suggestionsSound;
    // Whether the line starts were found to ascend (pairsForScan).
    mutable bool linesChecked = false;
};

LookupData::~LookupData() = default;

std::unique_ptr<LookupData> LookupData::build(QByteArray text)
{
    std::unique_ptr<LookupData> data(new LookupData);
    data->m_pairs.appendText(std::move(text));
    // The suggestions take as long as both completion indexes: they are built beside them.
    const auto completions = [&data] {
        data->m_completion.rebuild(data->m_pairs);
        data->m_baseCompletion.rebuild(data->m_pairs, windows1250::lowerBaseLetterTable());
    };
    const auto suggestions = [&data] { data->m_suggestions.rebuild(data->m_pairs); };
    if (data->m_pairs.count() >= kTwoThreadLines) {
        runSideBySide(completions, suggestions);
    } else {
        completions();
        suggestions();
    }
    return data;
}

const PairList &LookupData::pairsForScan() const
{
    if (m_pending && !m_pending->linesChecked) {
        const std::span<const quint32> starts = m_pairs.startsOf();
        if (!holdsAll(*m_mapping->blocks, m_pairs.text().constData(), size_t(m_pairs.text().size()))
            || !holdsAll(*m_mapping->blocks, starts.data(), starts.size_bytes()) || !m_pairs.linesAscend())
            throw DamagedIndexData();
        m_pending->linesChecked = true;
    }
    return m_pairs;
}

const CompletionIndex &LookupData::completion(bool ignoringAccents) const
{
    if (!m_pending)
        return ignoringAccents ? m_baseCompletion : m_completion;
    std::optional<bool> &sound
        = ignoringAccents ? m_pending->baseCompletionSound : m_pending->completionSound;
    CompletionIndex &index = ignoringAccents ? m_baseCompletion : m_completion;
    if (!sound) {
        const CompletionIndex::Data &data
            = ignoringAccents ? m_pending->baseCompletion : m_pending->completion;
        sound = CompletionIndex::validData(m_pairs.count(), data);
        if (*sound)
            index = CompletionIndex::overData(m_pairs, data, *m_mapping->blocks,
                ignoringAccents ? windows1250::lowerBaseLetterTable() : nullptr);
    }
    if (!*sound)
        throw DamagedIndexData();
    return index;
}

const SuggestionIndex &LookupData::suggestions() const
{
    if (!m_pending)
        return m_suggestions;
    std::optional<bool> &sound = m_pending->suggestionsSound;
    if (!sound) {
        sound = SuggestionIndex::validData(m_pairs.count(), m_pending->suggestions);
        if (*sound)
            m_suggestions = SuggestionIndex::overData(m_pairs, m_pending->suggestions, *m_mapping->blocks);
    }
    if (!*sound)
        throw DamagedIndexData();
    return m_suggestions;
}

// Reading and writing of the cache file.
class LookupCacheFile
{
public:
    static std::unique_ptr<LookupData> open(
        const QString &cachePath, const QString &sourcePath, const LookupSourceStamp &stamp);
    static bool write(const QString &cachePath, const QString &sourcePath, const LookupSourceStamp &stamp,
        const LookupData &data);
};

QString lookupCacheFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is to be ignored, as the desktops do.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    // A folder of its own beside the program's other cached files (the update list), which the bound
    // on the caches never touches.
    return base + QStringLiteral("/vuvedida/lookup");
}

QString lookupCachePath(const QString &sourcePath)
{
    const QByteArray key
        = QCryptographicHash::hash(pathBytes(sourcePath), QCryptographicHash::Sha256).toHex();
    return lookupCacheFolder() + QLatin1Char('/') + QString::fromLatin1(key.left(40))
        + QStringLiteral(".cache");
}

std::unique_ptr<LookupData> openLookupCache(
    const QString &cachePath, const QString &sourcePath, const LookupSourceStamp &stamp)
{
    return LookupCacheFile::open(cachePath, sourcePath, stamp);
}

bool writeLookupCache(const QString &cachePath, const QString &sourcePath, const LookupSourceStamp &stamp,
    const LookupData &data)
{
    return LookupCacheFile::write(cachePath, sourcePath, stamp, data);
}

std::optional<LookupCachePlace> lookupCacheSectionPlace(const QString &cachePath, LookupCacheSection section)
{
    const Descriptor fd(::open(pathBytes(cachePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    Header header;
    if (!fd.isOpen() || ::pread(fd.get(), &header, sizeof header, 0) != ssize_t(sizeof header)
        || header.magic != kMagic)
        return std::nullopt;
    const SectionPlace &place = header.sections[int(section)];
    return LookupCachePlace { place.offset, place.bytes };
}

bool sealLookupCache(const QString &cachePath)
{
    const Descriptor fd(::open(pathBytes(cachePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status;
    Header header;
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0
        || ::pread(fd.get(), &header, sizeof header, 0) != ssize_t(sizeof header) || header.magic != kMagic)
        return false;
    return writeSeal(cachePath + QStringLiteral(".seal"), status, header.checksum);
}

std::unique_ptr<LookupData> LookupCacheFile::open(
    const QString &cachePath, const QString &sourcePath, const LookupSourceStamp &stamp)
{
    const Descriptor fd(
        ::open(pathBytes(cachePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd.isOpen())
        return nullptr;
    struct stat status;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || status.st_size < qint64(sizeof(Header)) || quint64(status.st_size) > kMaxCacheBytes)
        return nullptr;

    // The seal names this very file; anything written to it since moves its times on.
    {
        const Descriptor sealFd(::open(pathBytes(cachePath + QStringLiteral(".seal")).constData(),
            O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
        struct stat sealStatus;
        Seal seal;
        if (!sealFd.isOpen() || ::fstat(sealFd.get(), &sealStatus) != 0 || !S_ISREG(sealStatus.st_mode)
            || sealStatus.st_uid != ::geteuid() || sealStatus.st_size != qint64(sizeof seal)
            || ::pread(sealFd.get(), &seal, sizeof seal, 0) != ssize_t(sizeof seal))
            return nullptr;
        if (seal.magic != kSealMagic || seal.checksum != sealChecksum(seal)
            || seal.device != quint64(status.st_dev) || seal.inode != quint64(status.st_ino)
            || seal.size != quint64(status.st_size) || seal.modifiedSeconds != status.st_mtim.tv_sec
            || seal.modifiedNanoseconds != status.st_mtim.tv_nsec
            || seal.changedSeconds != status.st_ctim.tv_sec
            || seal.changedNanoseconds != status.st_ctim.tv_nsec)
            return nullptr;
        Header header;
        if (::pread(fd.get(), &header, sizeof header, 0) != ssize_t(sizeof header)
            || header.checksum != seal.headerChecksum)
            return nullptr;
    }

    auto mapping = std::make_unique<LookupData::Mapping>();
    if (!mapping->bytes.map(fd.get(), size_t(status.st_size), false))
        return nullptr;
    const unsigned char *const base = mapping->bytes.data();
    const quint64 fileBytes = mapping->bytes.size();
    Header header;
    std::memcpy(&header, base, sizeof header);
    if (header.magic != kMagic || header.endianMark != kEndianMark || header.headerBytes != sizeof(Header)
        || header.fileBytes != fileBytes)
        return nullptr;
    const QByteArray wantedPath = pathBytes(sourcePath);
    if (header.sourcePathBytes != quint64(wantedPath.size()) || header.sourcePathOffset < sizeof(Header)
        || header.sourcePathOffset > fileBytes
        || header.sourcePathBytes > fileBytes - header.sourcePathOffset)
        return nullptr;
    const QByteArrayView storedPath(
        reinterpret_cast<const char *>(base + header.sourcePathOffset), qsizetype(header.sourcePathBytes));
    if (header.checksum != headerChecksum(header, storedPath) || storedPath != QByteArrayView(wantedPath)
        || !(header.source == stamp))
        return nullptr;

    const quint64 count = header.pairCount;
    if (count >= std::numeric_limits<quint32>::max())
        return nullptr;
    for (const SectionPlace &place : header.sections) {
        if (place.offset % kSectionAlignment != 0 || place.offset < sizeof(Header) || place.offset > fileBytes
            || place.bytes > fileBytes - place.offset)
            return nullptr;
    }
    const auto bytesOf = [&](LookupCacheSection section) {
        const SectionPlace &place = header.sections[int(section)];
        return std::span<const quint8>(base + place.offset, size_t(place.bytes));
    };
    const auto wordsOf = [&](LookupCacheSection section) -> std::optional<std::span<const quint32>> {
        const SectionPlace &place = header.sections[int(section)];
        if (place.bytes % sizeof(quint32) != 0)
            return std::nullopt;
        return std::span<const quint32>(
            reinterpret_cast<const quint32 *>(base + place.offset), size_t(place.bytes / sizeof(quint32)));
    };
    const auto longWordsOf = [&](LookupCacheSection section) -> std::optional<std::span<const quint64>> {
        const SectionPlace &place = header.sections[int(section)];
        if (place.bytes % sizeof(quint64) != 0)
            return std::nullopt;
        return std::span<const quint64>(
            reinterpret_cast<const quint64 *>(base + place.offset), size_t(place.bytes / sizeof(quint64)));
    };
    const auto starts = wordsOf(Starts);
    const auto sorted = wordsOf(Sorted);
    const auto tree = wordsOf(Tree);
    const auto fence = longWordsOf(Fence);
    const auto baseSorted = wordsOf(BaseSorted);
    const auto baseTree = wordsOf(BaseTree);
    const auto baseFence = longWordsOf(BaseFence);
    const auto items = wordsOf(SuggestionItems);
    if (!starts || !sorted || !tree || !fence || !baseSorted || !baseTree || !baseFence || !items)
        return nullptr;
    // The summed sections lie inside their blocks, and the sums of the sums are as the header says.
    const quint64 firstBlock = header.sections[int(Text)].offset;
    if (header.blockBytes != kBlockBytes || header.blockCount > (fileBytes - firstBlock) / kBlockBytes)
        return nullptr;
    const quint64 blocksEnd = firstBlock + header.blockCount * kBlockBytes;
    for (int section = 0; section < SummedSectionCount; ++section) {
        const SectionPlace &place = header.sections[section];
        if (place.offset < firstBlock || place.offset > blocksEnd || place.bytes > blocksEnd - place.offset)
            return nullptr;
    }
    const auto blockSums = longWordsOf(BlockSums);
    const auto groupSums = longWordsOf(BlockSumGroups);
    if (!blockSums || !groupSums || blockSums->size() != header.blockCount
        || groupSums->size() != (header.blockCount + kSumsPerGroup - 1) / kSumsPerGroup
        || lookupChecksum(groupSums->data(), groupSums->size_bytes()) != header.groupSumsChecksum)
        return nullptr;
    mapping->blocks
        = std::make_unique<CacheBlocks>(base + firstBlock, header.blockCount, *blockSums, *groupSums);

    const std::span<const quint8> text = bytesOf(Text);
    if (text.size() >= std::numeric_limits<quint32>::max())
        return nullptr;
    // An empty dictionary has no starts at all; any other one a start for each line and its end.
    if (count == 0 ? !starts->empty() || !text.empty()
                   : starts->size() != count + 1 || starts->front() != 0 || starts->back() != text.size())
        return nullptr;

    std::unique_ptr<LookupData> data(new LookupData);
    data->m_pairs = PairList::overData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(text.data()), qsizetype(text.size())), *starts,
        mapping->blocks.get());
    data->m_pending = std::make_unique<LookupData::Pending>();
    data->m_pending->completion = { *sorted, *tree, *fence };
    data->m_pending->baseCompletion = { *baseSorted, *baseTree, *baseFence };
    data->m_pending->suggestions = { *items, bytesOf(SuggestionCommon), bytesOf(SuggestionBranch) };
    data->m_mapping = std::move(mapping);
    return data;
}

bool LookupCacheFile::write(const QString &cachePath, const QString &sourcePath,
    const LookupSourceStamp &stamp, const LookupData &data)
{
    if (data.m_pending)
        return false;
    const CompletionIndex *completion = &data.completion(false);
    const CompletionIndex *baseCompletion = &data.completion(true);
    const SuggestionIndex *suggestions = &data.suggestions();
    const QString folder = QFileInfo(cachePath).absolutePath();
    // The folder is this user's alone (0700, as the desktops make their cache folders).
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(pathBytes(folder).constData(), 0700);

    const PairList &pairs = data.pairs();
    const CompletionIndex::Data forward = completion->data();
    const CompletionIndex::Data folded = baseCompletion->data();
    const SuggestionIndex::Data suggested = suggestions->data();
    const QByteArray source = pathBytes(sourcePath);
    std::array<std::span<const quint8>, SectionCount> contents {
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(pairs.text().constData()), size_t(pairs.text().size())),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(pairs.startsOf().data()), pairs.startsOf().size_bytes()),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(forward.sorted.data()), forward.sorted.size_bytes()),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(forward.blockTree.data()), forward.blockTree.size_bytes()),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(forward.fence.data()), forward.fence.size_bytes()),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(folded.sorted.data()), folded.sorted.size_bytes()),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(folded.blockTree.data()), folded.blockTree.size_bytes()),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(folded.fence.data()), folded.fence.size_bytes()),
        std::span<const quint8>(
            reinterpret_cast<const quint8 *>(suggested.items.data()), suggested.items.size_bytes()),
        suggested.common,
        suggested.branch,
        {},
        {},
    };

    Header header {};
    header.magic = kMagic;
    header.endianMark = kEndianMark;
    header.headerBytes = sizeof(Header);
    header.pairCount = quint64(pairs.count());
    header.source = stamp;
    header.sourcePathOffset = sizeof(Header);
    header.sourcePathBytes = quint64(source.size());
    const auto aligned
        = [](quint64 at) { return (at + kSectionAlignment - 1) / kSectionAlignment * kSectionAlignment; };
    quint64 at = sizeof(Header) + quint64(source.size());
    for (int section = 0; section < SummedSectionCount; ++section) {
        at = aligned(at);
        header.sections[section] = { at, quint64(contents[size_t(section)].size()) };
        at += contents[size_t(section)].size();
    }
    // Every block of each section, its last one padded with zeros as the file holds it.
    const quint64 firstBlock = header.sections[int(Text)].offset;
    header.blockBytes = kBlockBytes;
    header.blockCount = (aligned(at) - firstBlock) / kBlockBytes;
    std::vector<quint64> blockSums(size_t(header.blockCount));
    std::array<quint8, kBlockBytes> padded;
    for (int section = 0; section < SummedSectionCount; ++section) {
        const std::span<const quint8> content = contents[size_t(section)];
        const quint64 first = (header.sections[section].offset - firstBlock) / kBlockBytes;
        for (quint64 block = 0; block * kBlockBytes < content.size(); ++block) {
            const std::span<const quint8> bytes = content.subspan(size_t(block * kBlockBytes),
                size_t(std::min(kBlockBytes, content.size() - block * kBlockBytes)));
            const void *whole = bytes.data();
            if (bytes.size() < kBlockBytes) {
                std::memcpy(padded.data(), bytes.data(), bytes.size());
                std::memset(padded.data() + bytes.size(), 0, padded.size() - bytes.size());
                whole = padded.data();
            }
            blockSums[size_t(first + block)] = sumOfBlock(whole, first + block);
        }
    }
    std::vector<quint64> groupSums(size_t((header.blockCount + kSumsPerGroup - 1) / kSumsPerGroup));
    for (size_t group = 0; group < groupSums.size(); ++group)
        groupSums[group] = sumOfGroup(blockSums, group);
    header.groupSumsChecksum = lookupChecksum(groupSums.data(), groupSums.size() * sizeof(quint64));
    contents[size_t(BlockSums)] = std::span<const quint8>(
        reinterpret_cast<const quint8 *>(blockSums.data()), blockSums.size() * sizeof(quint64));
    contents[size_t(BlockSumGroups)] = std::span<const quint8>(
        reinterpret_cast<const quint8 *>(groupSums.data()), groupSums.size() * sizeof(quint64));
    for (int section = SummedSectionCount; section < SectionCount; ++section) {
        at = aligned(at);
        header.sections[section] = { at, quint64(contents[size_t(section)].size()) };
        at += contents[size_t(section)].size();
    }
    header.fileBytes = at;
    header.checksum = headerChecksum(header, source);
    if (header.fileBytes > kMaxCacheBytes)
        return false;

    // A cache whose seal is gone is never used, so the old seal goes before the cache is replaced.
    const QString sealPath = cachePath + QStringLiteral(".seal");
    ::unlink(pathBytes(sealPath).constData());
    struct stat written;
    const bool cacheWritten = writeReplacing(
        cachePath,
        [&](int fd) {
            static const char zeros[kSectionAlignment] = {};
            quint64 position = 0;
            const auto put = [&](const void *bytes, size_t size) {
                if (!writeAll(fd, bytes, size))
                    return false;
                position += size;
                return true;
            };
            if (!put(&header, sizeof header) || !put(source.constData(), size_t(source.size())))
                return false;
            for (int section = 0; section < SectionCount; ++section) {
                const SectionPlace &place = header.sections[int(section)];
                if (!put(zeros, size_t(place.offset - position)))
                    return false;
                const std::span<const quint8> content = contents[size_t(section)];
                if (!content.empty() && !put(content.data(), content.size()))
                    return false;
            }
            return position == header.fileBytes;
        },
        &written);
    if (!cacheWritten)
        return false;

    if (!writeSeal(sealPath, written, header.checksum))
        return false;
    trimCacheFolder(folder, cachePath);
    return true;
}
