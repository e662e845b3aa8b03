#include "app/completion_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "storage/pair_list.h"
#include "storage/windows1250.h"

namespace {

struct SortEntry
{
    // The first sixteen folded bytes, most significant first, padded with zero bytes (a word never
    // holds a NUL), so that nearly every comparison of the sort is between integers.
    quint64 head;
    quint64 tail;
    quint32 item;
    quint32 length;
};

quint64 foldedBytes(QByteArrayView word, qsizetype from, const unsigned char *lower)
{
    quint64 bytes = 0;
    const qsizetype n = std::clamp<qsizetype>(word.size() - from, 0, 8);
    for (qsizetype i = 0; i < 8; ++i) {
        bytes <<= 8;
        if (i < n)
            bytes |= lower[static_cast<unsigned char>(word[from + i])];
    }
    return bytes;
}

// The first two folded bytes of a word, the top sixteen bits of its head.
size_t bucketOf(QByteArrayView word, const unsigned char *lower)
{
    const size_t first = word.size() > 0 ? lower[static_cast<unsigned char>(word[0])] : 0;
    const size_t second = word.size() > 1 ? lower[static_cast<unsigned char>(word[1])] : 0;
    return first << 8 | second;
}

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

} // namespace

void CompletionIndex::clear()
{
    m_pairs = nullptr;
    m_tree.clear();
    m_tree.shrink_to_fit();
    m_count = 0;
}

void CompletionIndex::rebuild(const PairList &pairs)
{
    clear();
    const qsizetype n = pairs.count();
    if (n == 0)
        return;
    Q_ASSERT(n < qsizetype(std::numeric_limits<quint32>::max()));
    const unsigned char *lower = windows1250::lowerCaseTable();

    std::vector<quint32> tree(size_t(2 * n));
    {
        // Bucket the words by their first two folded letters, then sort each bucket: small sorts that
        // stay in the cache beat one sort of the whole list several times over at a million words.
        // The words are read twice rather than their buckets kept, as reading them again is cheap.
        constexpr int kBuckets = 1 << 16;
        std::vector<quint32> bucketStart(kBuckets + 1, 0);
        for (qsizetype i = 0; i < n; ++i)
            ++bucketStart[bucketOf(pairs.left(i), lower) + 1];
        for (int b = 0; b < kBuckets; ++b)
            bucketStart[size_t(b + 1)] += bucketStart[size_t(b)];
        std::vector<SortEntry> entries(static_cast<size_t>(n));
        {
            std::vector<quint32> next(bucketStart.begin(), bucketStart.end() - 1);
            for (qsizetype i = 0; i < n; ++i) {
                const QByteArrayView word = pairs.left(i);
                entries[next[bucketOf(word, lower)]++] = SortEntry { foldedBytes(word, 0, lower),
                    foldedBytes(word, 8, lower), quint32(i), quint32(word.size()) };
            }
        }
        const auto byHead = [](const SortEntry &a, const SortEntry &b) {
            return a.head != b.head ? a.head < b.head : a.tail < b.tail;
        };
        const auto sameHead
            = [](const SortEntry &a, const SortEntry &b) { return a.head == b.head && a.tail == b.tail; };
        const auto byWord = [&pairs, lower](const SortEntry &a, const SortEntry &b) {
            return compareFolded(pairs.left(a.item), pairs.left(b.item), lower) < 0;
        };
        const auto longerThanHead = [](const SortEntry &entry) { return entry.length > 16; };
        for (int b = 0; b < kBuckets; ++b) {
            const auto first = entries.begin() + bucketStart[size_t(b)];
            const auto last = entries.begin() + bucketStart[size_t(b + 1)];
            if (last - first < 2)
                continue;
            std::sort(first, last, byHead);
            // Words that share their first sixteen letters are put in order run by run. Equal words
            // may stay in any order: the tree finds the first of them.
            for (auto run = first; run != last;) {
                const auto runEnd = std::find_if(
                    run + 1, last, [&](const SortEntry &entry) { return !sameHead(*run, entry); });
                if (runEnd - run > 1 && std::any_of(run, runEnd, longerThanHead))
                    std::sort(run, runEnd, byWord);
                run = runEnd;
            }
        }
        for (qsizetype i = 0; i < n; ++i)
            tree[size_t(n + i)] = entries[size_t(i)].item;
    }
    for (qsizetype k = n - 1; k > 0; --k)
        tree[size_t(k)] = std::min(tree[size_t(2 * k)], tree[size_t(2 * k + 1)]);

    m_tree = std::move(tree);
    m_count = n;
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
    if (foldedPrefix.isEmpty() || m_count == 0)
        return -1;
    const auto positionOf = [this](qsizetype low, qsizetype high, auto &&isBefore) {
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (isBefore(m_tree[size_t(m_count + middle)]))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const qsizetype first = positionOf(
        qsizetype(0), m_count, [&](quint32 item) { return compareWordStart(item, foldedPrefix) < 0; });
    const qsizetype last
        = positionOf(first, m_count, [&](quint32 item) { return compareWordStart(item, foldedPrefix) == 0; });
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
    quint32 best = std::numeric_limits<quint32>::max();
    qsizetype low = first + m_count;
    qsizetype high = last + m_count;
    while (low < high) {
        if (low & 1)
            best = std::min(best, m_tree[size_t(low++)]);
        if (high & 1)
            best = std::min(best, m_tree[size_t(--high)]);
        low >>= 1;
        high >>= 1;
    }
    return best;
}
