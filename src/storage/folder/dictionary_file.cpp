#include "storage/folder/dictionary_file.h"

#include <cstring>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "storage/folder/atomic_file.h"
#include "storage/text/side_by_side.h"
#include "storage/text/storage_error.h"
#include "storage/text/zlib_codec.h"

namespace {

// A compressed dictionary is far smaller than its text; anything larger than the largest text cannot
// be one and is not read into memory.
constexpr qsizetype kMaxCompressedSize = kMaxDictionaryTextSize;

// How often a file that changes while it is read is read again before its text is given without a
// version.
constexpr int kReadsOfAChangingFile = 3;

// How often the finishing of an interrupted commit is tried before its failure is reported.
constexpr int kFinishingAttempts = 3;

// Finishes a commit interrupted in the folder of the file at path. The two files of the main window
// are read on two threads at once, and both may find the same journal: one of them renames a file the
// other was about to, or removes the journal first, and the other's step fails. Such a failure is
// another reader's success, so the finishing is looked at again; a fault that persists is reported.
void finishInterruptedCommit(const QString &path, const LockWait &wait)
{
    const QString directory = QFileInfo(path).path();
    for (int attempt = 1;; ++attempt) {
        try {
            finishPendingReplacement(directory, wait);
            return;
        } catch (const StorageError &) {
            if (!QFile::exists(pendingReplacementJournal(directory)))
                return;
            if (attempt == kFinishingAttempts)
                throw;
        }
    }
}

} // namespace

std::optional<DictionaryFileVersion> statVersion(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return DictionaryFileVersion { st.st_dev, st.st_ino, st.st_size, st.st_ctim };
}

std::optional<DictionaryFileVersion> dictionaryFileVersion(const QString &name, const LockWait &wait)
{
    finishInterruptedCommit(name, wait);
    return statVersion(name);
}

VersionedDictionaryText readVersionedDictionaryText(
    const QString &name, const WrittenDictionaryFile *written, const LockWait &wait)
{
    finishInterruptedCommit(name, wait);
    // The path stays as given: made absolute from Qt's idea of the working directory, it would lose
    // the bytes of a folder name that is no UTF-8.
    const QString &path = name;
    VersionedDictionaryText result;
    MemoryStream file;
    // The version describes the bytes read only when the file was the same before and after the read.
    for (int read = 1;; ++read) {
        const std::optional<DictionaryFileVersion> before = statVersion(path);
        file.data = readCommittedFile(path, kMaxCompressedSize);
        const std::optional<DictionaryFileVersion> after = statVersion(path);
        if (before && before == after) {
            result.version = after;
            break;
        }
        if (read == kReadsOfAChangingFile)
            break;
    }
    if (written && written->path == path && written->compressed == file.data) {
        result.text = written->text;
        return result;
    }
    MemoryStream text;
    try {
        DecompressStream(file, text);
    } catch (const StorageError &error) {
        // The codec knows no file name; the user is told which file is damaged.
        throw StorageError(error.message(), path, error.reason());
    }
    result.text = std::move(text.data);
    return result;
}

QByteArray readDictionaryText(const QString &name)
{
    return readVersionedDictionaryText(name).text;
}

DictionaryLines ReadDictionaryFile(const QString &name)
{
    return DictionaryLines::fromText(readDictionaryText(name));
}

void WriteDictionaryFile(const QString &name, const DictionaryLines &lines)
{
    writeFileAtomically(name, compressText(lines.joined()));
}

namespace {

// The reverse of the pair lines [from, to) of forwardLines ("right|left"), appended to reverse.
void appendReversedLines(
    const DictionaryLines &forwardLines, qsizetype from, qsizetype to, DictionaryLines &reverse)
{
    qsizetype bytes = 0;
    for (qsizetype row = from; row < to; ++row)
        bytes += forwardLines.at(row).size() + 1;
    reverse.reserve(to - from, bytes);
    for (qsizetype row = from; row < to; ++row) {
        const PairHalves halves = SplitPairLine(forwardLines.at(row));
        char *out = reverse.appendSpace(halves.right.size() + 1 + halves.left.size());
        std::memcpy(out, halves.right.data(), size_t(halves.right.size()));
        out[halves.right.size()] = '|';
        std::memcpy(out + halves.right.size() + 1, halves.left.data(), size_t(halves.left.size()));
    }
}

// The reverse of every pair line, in the order of the forward lines; a large list is derived in two
// halves at once.
DictionaryLines reversedLines(const DictionaryLines &forwardLines)
{
    const qsizetype n = forwardLines.count();
    DictionaryLines reverse;
    DictionaryLines secondHalf;
    inTwoHalves(n, n >= kTwoThreadLines, [&](qsizetype from, qsizetype to) {
        appendReversedLines(forwardLines, from, to, from == 0 ? reverse : secondHalf);
    });
    reverse.appendLines(secondHalf);
    return reverse;
}

} // namespace

DictionaryLines DeriveReverseLines(const DictionaryLines &forwardLines, const LineCollation &collation)
{
    DictionaryLines reverse = reversedLines(forwardLines);
    collation.sort(reverse);
    return reverse;
}

WrittenDictionaryPair compressDictionaryPair(
    const DictionaryLines &forwardLines, const LineCollation &collation)
{
    // Deflate at level 9 is most of the time, and the reverse file takes the longer of the two. Its
    // lines are derived and sorted first, on both processors, and it is then compressed on another
    // thread while this one compresses the forward file and confirms the sort, which is done well
    // before the reverse file is. zlib gives the same bytes on any thread, so the files are those of
    // compressing one after the other.
    WrittenDictionaryPair written;
    const DictionaryLines reverse = reversedLines(forwardLines);
    const std::vector<quint32> order = collation.tableOrder(reverse);
    written.reverse.text = reverse.joined(order);
    bool sorted = false;
    runSideBySide(
        [&] {
            written.forward.text = forwardLines.joined();
            written.forward.compressed = compressText(written.forward.text);
            sorted = collation.orderHolds(reverse, order, LineCollation::Threads::One);
        },
        [&written] { written.reverse.compressed = compressText(written.reverse.text); });
    if (!sorted) {
        // The quick sort missed ICU's order somewhere: the reverse file is made again in ICU's.
        written.reverse.text = reverse.joined(collation.icuOrder(reverse));
        written.reverse.compressed = compressText(written.reverse.text);
    }
    return written;
}
