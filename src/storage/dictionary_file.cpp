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
    QByteArray swapped;
    for (qsizetype row = 0; row < forwardLines.count(); ++row) {
        const PairHalves halves = SplitPairLine(forwardLines.at(row));
        swapped.clear();
        swapped.append(halves.right).append('|').append(halves.left);
        reverse.append(swapped);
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
    QByteArray forward = compressText(forwardLines.joined());
    QByteArray reverse = compressText(DeriveReverseLines(forwardLines, collation).joined());
    replaceFilesTogether({{forwardName, std::move(forward)}, {reverseName, std::move(reverse)}});
}

void WriteDictionaryPair(const QByteArrayList &forwardLines, const QString &forwardName,
                         const QString &reverseName, const LineCollation &collation)
{
    WriteDictionaryPair(DictionaryLines::fromList(forwardLines), forwardName, reverseName, collation);
}
