#include "storage/dictionary_file.h"

#include <cstring>
#include <mutex>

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
// side); finishing a pending replacement and the last commit's texts are shared by all of them, as is
// a commit that replaces the files.
std::mutex &dictionaryFilesMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

QByteArray ReadDictionaryText(const QString &name)
{
    MemoryStream file;
    {
        const std::lock_guard<std::mutex> lock(dictionaryFilesMutex());
        finishPendingReplacement(QFileInfo(name).absolutePath());
        file.data = readWholeFile(name, kMaxCompressedSize);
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
