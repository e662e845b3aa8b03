#include "storage/dictionary_file.h"

#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "storage/atomic_file.h"
#include "storage/storage_error.h"
#include "storage/zlib_codec.h"

namespace {

// A compressed dictionary is far smaller than its text; anything larger than the largest text cannot
// be one and is not read into memory.
constexpr qsizetype kMaxCompressedSize = kMaxDictionaryTextSize;

// The two files of the last commit, with the text each was compressed from. A commit is followed by a
// reload of both files; when a file still holds exactly the bytes the commit wrote, its text is known
// and is not inflated again. Each text is handed out once.
struct WrittenFile
{
    QString path;
    QByteArray compressed;
    QByteArray text;
};

std::vector<WrittenFile> &lastWrittenFiles()
{
    static std::vector<WrittenFile> files;
    return files;
}

// The dictionary may be read on several threads at once (the main window reads its two files side by
// side, and the program reads them ahead while it starts); finishing a pending replacement, the reads
// ahead and the last commit's texts are shared by all of them, as is a commit that replaces the files.
std::mutex &dictionaryFilesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// What tells one version of a file from another: a file replaced by a commit is a new inode, and a file
// written in place changes its size or its time of change.
struct FileVersion
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed {};

    bool operator==(const FileVersion &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::optional<FileVersion> versionOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileVersion {st.st_dev, st.st_ino, st.st_size, st.st_ctim};
}

// A dictionary text read before it was asked for, with the version of the file it came from.
struct TextReadAhead
{
    std::optional<FileVersion> version;
    QByteArray text;
};

struct ReadAhead
{
    QString path;
    std::future<TextReadAhead> result;
};

std::vector<ReadAhead> &readsAhead()
{
    static std::vector<ReadAhead> reads;
    return reads;
}

// The read ahead of the file at path, taken out of the list (no result when there is none). The caller
// holds the lock.
std::future<TextReadAhead> takeReadAhead(const QString &path)
{
    std::vector<ReadAhead> &reads = readsAhead();
    for (auto it = reads.begin(); it != reads.end(); ++it) {
        if (it->path == path) {
            std::future<TextReadAhead> result = std::move(it->result);
            reads.erase(it);
            return result;
        }
    }
    return {};
}

// Reads and inflates a dictionary file; version, when given, receives the version of the file read.
QByteArray readDictionaryTextNow(const QString &name, std::optional<FileVersion> *version)
{
    MemoryStream file;
    {
        const std::lock_guard<std::mutex> lock(dictionaryFilesMutex());
        finishPendingReplacement(QFileInfo(name).absolutePath());
        if (version)
            *version = versionOf(name);
        file.data = readCommittedFile(name, kMaxCompressedSize);
        std::vector<WrittenFile> &written = lastWrittenFiles();
        const QString path = QFileInfo(name).absoluteFilePath();
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (it->path != path)
                continue;
            const bool unchanged = it->compressed == file.data;
            QByteArray text = std::move(it->text);
            written.erase(it);
            if (unchanged)
                return text;
            break;
        }
    }
    MemoryStream text;
    DecompressStream(file, text);
    return std::move(text.data);
}

} // namespace

QByteArray ReadDictionaryText(const QString &name)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    std::future<TextReadAhead> ahead;
    {
        const std::lock_guard<std::mutex> lock(dictionaryFilesMutex());
        ahead = takeReadAhead(path);
    }
    if (ahead.valid()) {
        try {
            TextReadAhead result = ahead.get();
            std::optional<FileVersion> now;
            {
                const std::lock_guard<std::mutex> lock(dictionaryFilesMutex());
                finishPendingReplacement(QFileInfo(path).absolutePath());
                now = versionOf(path);
            }
            if (result.version && now && *result.version == *now)
                return std::move(result.text);
        } catch (const std::exception &) {
            // Read again below, so that a failure reported is the file's failure now.
        }
    }
    return readDictionaryTextNow(name, nullptr);
}

void ReadDictionaryTextAhead(const QString &name)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    std::future<TextReadAhead> result;
    try {
        result = std::async(std::launch::async, [path] {
            TextReadAhead ahead;
            ahead.text = readDictionaryTextNow(path, &ahead.version);
            return ahead;
        });
    } catch (const std::system_error &) {
        return; // No thread to spare: the file is read when it is asked for.
    }
    std::future<TextReadAhead> replaced;
    {
        const std::lock_guard<std::mutex> lock(dictionaryFilesMutex());
        replaced = takeReadAhead(path);
        readsAhead().push_back({path, std::move(result)});
    }
    // A read replaced here is waited for outside the lock, which its thread may still need.
}

QByteArrayList ReadDictionaryFile(const QString &name)
{
    return splitDictionaryText(ReadDictionaryText(name));
}

void WriteDictionaryFile(const QString &name, const QByteArrayList &lines)
{
    writeFileAtomically(name, compressText(joinDictionaryLines(lines)));
}

DictionaryLines ReadDictionaryLines(const QString &name)
{
    return DictionaryLines::fromText(ReadDictionaryText(name));
}

DictionaryLines DeriveReverseLines(const DictionaryLines &forwardLines, const LineCollation &collation)
{
    DictionaryLines reverse;
    qsizetype bytes = 0;
    for (qsizetype row = 0; row < forwardLines.count(); ++row)
        bytes += forwardLines.at(row).size() + 1;
    reverse.reserve(forwardLines.count(), bytes);
    for (qsizetype row = 0; row < forwardLines.count(); ++row) {
        const PairHalves halves = SplitPairLine(forwardLines.at(row));
        char *out = reverse.appendSpace(halves.right.size() + 1 + halves.left.size());
        std::memcpy(out, halves.right.data(), size_t(halves.right.size()));
        out[halves.right.size()] = '|';
        std::memcpy(out + halves.right.size() + 1, halves.left.data(), size_t(halves.left.size()));
    }
    collation.sort(reverse);
    return reverse;
}

QByteArrayList DeriveReverseLines(const QByteArrayList &forwardLines, const LineCollation &collation)
{
    return DeriveReverseLines(DictionaryLines::fromList(forwardLines), collation).toList();
}

void WriteDictionaryPair(const DictionaryLines &forwardLines, const QString &forwardName,
                         const QString &reverseName, const LineCollation &collation)
{
    QByteArray forwardText = forwardLines.joined();
    const QByteArray forward = compressText(forwardText);
    QByteArray reverseText = DeriveReverseLines(forwardLines, collation).joined();
    const QByteArray reverse = compressText(reverseText);
    const std::lock_guard<std::mutex> lock(dictionaryFilesMutex());
    lastWrittenFiles().clear();
    replaceFilesTogether({{forwardName, forward}, {reverseName, reverse}});
    lastWrittenFiles() = {{QFileInfo(forwardName).absoluteFilePath(), forward, std::move(forwardText)},
                          {QFileInfo(reverseName).absoluteFilePath(), reverse, std::move(reverseText)}};
}

void WriteDictionaryPair(const QByteArrayList &forwardLines, const QString &forwardName,
                         const QString &reverseName, const LineCollation &collation)
{
    WriteDictionaryPair(DictionaryLines::fromList(forwardLines), forwardName, reverseName, collation);
}
