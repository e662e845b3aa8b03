#include "dictionary/folded_word_order.h"

#include "storage/text/huge_pages.h"
#include "storage/text/pair_list.h"

namespace {

// How many words ahead of the one being read a pass over words in an order of their own asks for the
// next ones.
constexpr qsizetype kPrefetchDistance = 16;

} // namespace

void FoldedWords::load(KeySortEntry &entry, qsizetype depth) const
{
    loadWord(m_pairs.left(entry.item), m_skip + depth, entry);
}

std::vector<quint32> itemsInFoldedOrder(
    const PairList &pairs, const unsigned char *fold, const std::function<bool()> &stopped)
{
    const qsizetype n = pairs.count();
    // The words are first put into buckets by their first folded letters (a counting sort), then each bucket
    // is sorted on its own. A bucket is a small part of the list, so the sort's entries, which carry sixteen
    // letters of their word each, need room for one bucket only, not for the whole list: a million words cost
    // a few hundred kilobytes of them rather than twenty-four megabytes of fresh pages. A large list is
    // bucketed by two letters, a small one by one, so that its buckets cost nothing to count.
    const qsizetype letters = n >= (qsizetype(1) << 16) ? 2 : 1;
    const size_t kBuckets = size_t(1) << (8 * letters);
    const auto bucketOf = [fold, letters](QByteArrayView word) {
        unsigned bucket = 0;
        for (qsizetype i = 0; i < letters; ++i)
            bucket = (bucket << 8) | (i < word.size() ? fold[static_cast<unsigned char>(word[i])] : 0u);
        return quint16(bucket);
    };
    std::vector<quint32> sorted;
    sorted.reserve(size_t(n));
    adviseHugePages(sorted.data(), size_t(n) * sizeof(quint32));
    sorted.resize(size_t(n));

    // The bucket of each word is worked out twice, to count and to place it, rather than kept
    // for the second pass: that would cost two bytes a word at the load's busiest moment.
    std::vector<quint32> starts(kBuckets + 1, 0);
    for (qsizetype i = 0; i < n; ++i)
        ++starts[size_t(bucketOf(pairs.left(i))) + 1];
    for (size_t b = 1; b <= kBuckets; ++b)
        starts[b] += starts[b - 1];
    std::vector<quint32> next(starts.begin(), starts.end() - 1);
    for (qsizetype i = 0; i < n; ++i)
        sorted[next[bucketOf(pairs.left(i))]++] = quint32(i);

    // Within a bucket the words agree on their first letters; the sort looks at the rest. A bucket
    // whose last letter is none holds words shorter than that, all equal.
    // No byte of a word folds to zero (a word never holds a NUL), as the sort requires.
    const FoldedWords words(pairs, fold, letters);
    std::vector<KeySortEntry> entries;
    KeySorter<FoldedWords> sorter(words);
    for (size_t b = 0; b < kBuckets; ++b) {
        const qsizetype first = starts[b];
        const qsizetype count = qsizetype(starts[b + 1]) - first;
        if (count < 2 || (b & 0xffu) == 0)
            continue;
        if (stopped && stopped())
            return {};
        if (entries.size() < size_t(count))
            entries.resize(size_t(count));
        // The words of a bucket lie all over the text; each is asked for well before it is read,
        // so that the reads overlap instead of waiting for memory one by one.
        for (qsizetype k = 0; k < count; ++k) {
            if (k + 2 * kPrefetchDistance < count)
                pairs.prefetchStart(sorted[size_t(first + k + 2 * kPrefetchDistance)]);
            if (k + kPrefetchDistance < count)
                pairs.prefetchLine(sorted[size_t(first + k + kPrefetchDistance)]);
            KeySortEntry &entry = entries[size_t(k)];
            entry.item = sorted[size_t(first + k)];
            const QByteArrayView word = pairs.left(entry.item);
            entry.length = quint32(word.size() - letters);
            words.load(entry, 0);
        }
        sorter.sort(entries.data(), entries.data() + count);
        for (qsizetype k = 0; k < count; ++k)
            sorted[size_t(first + k)] = entries[size_t(k)].item;
    }
    return sorted;
}
