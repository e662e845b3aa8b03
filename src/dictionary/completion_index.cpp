#include "dictionary/completion_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "storage/text/huge_pages.h"
#include "storage/text/key_sort.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

// How many words ahead of the one being read a pass over words in an order of their own asks for the
// next ones.
constexpr qsizetype kPrefetchDistance = 16;

// Sorted positions between two entries of the fence.
constexpr qsizetype kFenceStep = 64;

// Sorted positions per block of the minimum tree: the run's ends are looked at one by one, up to a
// block's worth each, and the tree is a sixteenth of what one over single positions would be.
constexpr qsizetype kBlock = 16;

// Lexicographic comparison of the folded bytes of a and b.
int compareFolded(QByteArrayView a, QByteArrayView b, const unsigned char *lower)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = lower[static_cast<unsigned char>(a[i])];
        const unsigned char y = lower[static_cast<unsigned char>(b[i])];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The keys of the sort: the left words, folded to small letters, from their letter skip on.
class FoldedWords
{
public:
    FoldedWords(const PairList &pairs, const unsigned char *lower, qsizetype skip = 0)
        : m_pairs(pairs)
        , m_lower(lower)
        , m_skip(skip)
    {
    }

    void load(KeySortEntry &entry, qsizetype depth) const
    {
        loadWord(m_pairs.left(entry.item), m_skip + depth, entry);
    }

    void loadWord(QByteArrayView word, qsizetype depth, KeySortEntry &entry) const
    {
        unsigned char folded[16] = {};
        const qsizetype n = std::clamp<qsizetype>(word.size() - depth, 0, 16);
        const char *from = word.data() + depth;
        for (qsizetype i = 0; i < n; ++i)
            folded[i] = m_lower[static_cast<unsigned char>(from[i])];
        entry.high = qFromBigEndian<quint64>(folded);
        entry.low = qFromBigEndian<quint64>(folded + 8);
    }

private:
    const PairList &m_pairs;
    const unsigned char *m_lower;
    qsizetype m_skip;
};

} // namespace

void CompletionIndex::clear()
{
    m_pairs = nullptr;
    m_sorted.clear();
    m_sorted.shrink_to_fit();
    m_blockTree.clear();
    m_blockTree.shrink_to_fit();
    m_fence.clear();
    m_fence.shrink_to_fit();
    m_blocks = 0;
}

void CompletionIndex::rebuild(const PairList &pairs)
{
    clear();
    const qsizetype n = pairs.count();
    if (n == 0)
        return;
    Q_ASSERT(n < qsizetype(std::numeric_limits<quint32>::max()));
    const unsigned char *lower = windows1250::lowerCaseTable();

    // The words are first put into buckets by their first folded letters (a counting sort), then each bucket
    // is sorted on its own. A bucket is a small part of the list, so the sort's entries, which carry sixteen
    // letters of their word each, need room for one bucket only, not for the whole list: a million words cost
    // a few hundred kilobytes of them rather than twenty-four megabytes of fresh pages. A large list is
    // bucketed by two letters, a small one by one, so that its buckets cost nothing to count.
    const qsizetype letters = n >= (qsizetype(1) << 16) ? 2 : 1;
    const size_t kBuckets = size_t(1) << (8 * letters);
    const auto bucketOf = [lower, letters](QByteArrayView word) {
        unsigned bucket = 0;
        for (qsizetype i = 0; i < letters; ++i)
            bucket = (bucket << 8) | (i < word.size() ? lower[static_cast<unsigned char>(word[i])] : 0u);
        return quint16(bucket);
    };
    std::vector<quint32> sorted;
    sorted.reserve(size_t(n));
    adviseHugePages(sorted.data(), size_t(n) * sizeof(quint32));
    sorted.resize(size_t(n));
    {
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
        const FoldedWords words(pairs, lower, letters);
        std::vector<KeySortEntry> entries;
        KeySorter<FoldedWords> sorter(words);
        for (size_t b = 0; b < kBuckets; ++b) {
            const qsizetype first = starts[b];
            const qsizetype count = qsizetype(starts[b + 1]) - first;
            if (count < 2 || (b & 0xffu) == 0)
                continue;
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
    }

    const qsizetype blocks = (n + kBlock - 1) / kBlock;
    std::vector<quint32> tree(static_cast<size_t>(2 * blocks));
    for (qsizetype b = 0; b < blocks; ++b) {
        const auto first = sorted.begin() + b * kBlock;
        const auto last = sorted.begin() + std::min(n, (b + 1) * kBlock);
        tree[size_t(blocks + b)] = *std::min_element(first, last);
    }
    for (qsizetype k = blocks - 1; k > 0; --k)
        tree[size_t(k)] = std::min(tree[size_t(2 * k)], tree[size_t(2 * k + 1)]);

    std::vector<quint64> fence;
    fence.reserve(size_t(n / kFenceStep + 1));
    {
        const FoldedWords words(pairs, lower);
        for (qsizetype position = 0; position < n; position += kFenceStep) {
            KeySortEntry entry;
            words.loadWord(pairs.left(sorted[size_t(position)]), 0, entry);
            fence.push_back(entry.high);
        }
    }

    m_sorted = std::move(sorted);
    m_fence = std::move(fence);
    m_blockTree = std::move(tree);
    m_blocks = blocks;
    m_pairs = &pairs;
}

qsizetype CompletionIndex::firstItemWithPrefix(QStringView text) const
{
    const std::optional<QByteArray> bytes = windows1250::encode(text);
    if (!bytes)
        return -1;
    return firstItemWithFoldedPrefix(windows1250::toLower(*bytes));
}

qsizetype CompletionIndex::firstItemWithFoldedPrefix(QByteArrayView foldedPrefix) const
{
    const qsizetype count = qsizetype(m_sorted.size());
    if (foldedPrefix.isEmpty() || count == 0)
        return -1;
    // No word holds a NUL (a line ends at one), so no word begins with a text that holds one. The fence
    // and the sort pad a short word with zeros, which would read a NUL as the end of a shorter word.
    if (foldedPrefix.contains('\0'))
        return -1;

    // The fence narrows both searches to a few blocks first, by the first eight letters, without
    // reading a word; a prefix of up to eight letters is decided by them.
    const qsizetype keyLength = std::min<qsizetype>(foldedPrefix.size(), 8);
    unsigned char keyBytes[8] = {};
    std::memcpy(keyBytes, foldedPrefix.data(), size_t(keyLength));
    const quint64 key = qFromBigEndian<quint64>(keyBytes);
    const quint64 mask = keyLength == 8 ? ~quint64(0) : ~(~quint64(0) >> (8 * keyLength));
    const bool decidedByFence = foldedPrefix.size() <= 8;
    const auto fenceCount = [this](auto &&before) {
        return qsizetype(std::partition_point(m_fence.begin(), m_fence.end(), before) - m_fence.begin());
    };
    const qsizetype below = fenceCount([&](quint64 head) { return (head & mask) < key; });
    const qsizetype notAbove = fenceCount([&](quint64 head) { return (head & mask) <= key; });
    const qsizetype fences = qsizetype(m_fence.size());
    const auto afterFence = [](qsizetype fence) { return fence == 0 ? 0 : (fence - 1) * kFenceStep + 1; };
    const auto atFence
        = [fences, count](qsizetype fence) { return fence < fences ? fence * kFenceStep : count; };

    const auto positionOf = [this](qsizetype low, qsizetype high, auto &&isBefore) {
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (isBefore(m_sorted[size_t(middle)]))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const qsizetype first = positionOf(afterFence(below), atFence(decidedByFence ? below : notAbove),
        [&](quint32 item) { return compareWordStart(item, foldedPrefix) < 0; });
    const qsizetype last = positionOf(std::max(first, afterFence(decidedByFence ? notAbove : below)),
        atFence(notAbove), [&](quint32 item) { return compareWordStart(item, foldedPrefix) == 0; });
    if (first == last)
        return -1;
    return firstItemIn(first, last);
}

int CompletionIndex::compareWordStart(quint32 item, QByteArrayView prefix) const
{
    const unsigned char *lower = windows1250::lowerCaseTable();
    const QByteArrayView word = m_pairs->left(item);
    return compareFolded(word.first(std::min(word.size(), prefix.size())), prefix, lower);
}

quint32 CompletionIndex::firstItemIn(qsizetype first, qsizetype last) const
{
    const auto smallestOf = [this](qsizetype from, qsizetype to) {
        return *std::min_element(m_sorted.begin() + from, m_sorted.begin() + to);
    };
    const qsizetype firstWholeBlock = (first + kBlock - 1) / kBlock;
    const qsizetype endOfWholeBlocks = last / kBlock;
    if (firstWholeBlock >= endOfWholeBlocks)
        return smallestOf(first, last);
    quint32 best = firstItemInBlocks(firstWholeBlock, endOfWholeBlocks);
    if (first < firstWholeBlock * kBlock)
        best = std::min(best, smallestOf(first, firstWholeBlock * kBlock));
    if (endOfWholeBlocks * kBlock < last)
        best = std::min(best, smallestOf(endOfWholeBlocks * kBlock, last));
    return best;
}

quint32 CompletionIndex::firstItemInBlocks(qsizetype first, qsizetype last) const
{
    quint32 best = std::numeric_limits<quint32>::max();
    qsizetype low = first + m_blocks;
    qsizetype high = last + m_blocks;
    while (low < high) {
        if (low & 1)
            best = std::min(best, m_blockTree[size_t(low++)]);
        if (high & 1)
            best = std::min(best, m_blockTree[size_t(--high)]);
        low >>= 1;
        high >>= 1;
    }
    return best;
}
