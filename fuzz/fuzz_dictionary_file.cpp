// Reading a dictionary file from arbitrary bytes: it either fails with StorageError or gives lines that
// hold no line end and no NUL, and that survive a write and a read unchanged.
#include <cstdint>
#include <cstdlib>

#include "storage/text/dictionary_lines.h"
#include "storage/text/dictionary_text.h"
#include "storage/text/storage_error.h"
#include "storage/text/zlib_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DictionaryLines lines;
    try {
        // A small limit keeps every run quick; the limit itself is what is being exercised.
        lines = DictionaryLines::fromText(decompressText(bytes, 1 << 16));
    } catch (const StorageError &) {
        return 0;
    }
    for (qsizetype row = 0; row < lines.count(); ++row) {
        const QByteArrayView line = lines.at(row);
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            std::abort();
        const PairHalves halves = SplitPairLine(line);
        if (halves.left.size() + halves.right.size() + (line.contains('|') ? 1 : 0) != line.size())
            std::abort();
    }
    if (DictionaryLines::fromText(decompressText(compressText(lines.joined()))) != lines)
        std::abort();
    return 0;
}
