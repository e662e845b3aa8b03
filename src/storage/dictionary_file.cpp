#include "storage/dictionary_file.h"

#include <QFileInfo>

#include "storage/atomic_file.h"
#include "storage/storage_error.h"
#include "storage/zlib_codec.h"

namespace {

// A compressed dictionary is far smaller than its text; anything larger than the largest text cannot
// be one and is not read into memory.
constexpr qsizetype kMaxCompressedSize = kMaxDictionaryTextSize;

} // namespace

QByteArray ReadDictionaryText(const QString &name)
{
    finishPendingReplacement(QFileInfo(name).absolutePath());
    MemoryStream file;
    file.data = readWholeFile(name, kMaxCompressedSize);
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

QByteArrayList DeriveReverseLines(const QByteArrayList &forwardLines, const LineCollation &collation)
{
    QByteArrayList reverse;
    reverse.reserve(forwardLines.size());
    for (const QByteArray &line : forwardLines) {
        const PairHalves halves = SplitPairLine(line);
        QByteArray swapped;
        swapped.reserve(line.size() + 1);
        swapped.append(halves.right).append('|').append(halves.left);
        reverse.append(std::move(swapped));
    }
    collation.sort(reverse);
    return reverse;
}

void WriteDictionaryPair(const QByteArrayList &forwardLines, const QString &forwardName,
                         const QString &reverseName, const LineCollation &collation)
{
    QByteArray forward = compressText(joinDictionaryLines(forwardLines));
    QByteArray reverse = compressText(joinDictionaryLines(DeriveReverseLines(forwardLines, collation)));
    replaceFilesTogether({{forwardName, std::move(forward)}, {reverseName, std::move(reverse)}});
}
