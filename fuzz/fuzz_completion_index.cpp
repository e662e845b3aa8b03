// The completion index against a plain scan of the list: for any dictionary text and any typed text,
// at every character as the user types it, both name the same item (the first in list order whose left
// word begins with the text when letter case is ignored), or both none.
#include <cstdint>
#include <cstdlib>

#include "dictionary/completion_index.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

// Looks at every word in order, comparing as Qt compares text without regard to case.
qsizetype scanForPrefix(const PairList &pairs, const QString &typed)
{
    // An empty text and a text that windows-1250 cannot hold match nothing.
    if (typed.isEmpty() || !windows1250::canEncode(typed))
        return -1;
    for (qsizetype i = 0; i < pairs.count(); ++i) {
        if (pairs.leftText(i).startsWith(typed, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first line is what the user types, as UTF-8 so that any character can be typed (also those
    // that windows-1250 lacks); the rest is the dictionary text of one file.
    const qsizetype newline = bytes.indexOf('\n');
    const QString typed = QString::fromUtf8(newline < 0 ? bytes : bytes.first(newline));
    PairList pairs;
    if (newline >= 0)
        pairs.appendText(bytes.sliced(newline + 1).toByteArray());

    CompletionIndex index;
    index.rebuild(pairs);
    for (qsizetype length = 0; length <= typed.size(); ++length) {
        const QString text = typed.first(length);
        if (index.firstItemWithPrefix(text) != scanForPrefix(pairs, text))
            std::abort();
    }
    return 0;
}
