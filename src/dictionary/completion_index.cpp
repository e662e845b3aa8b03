#include "dictionary/completion_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "dictionary/folded_word_order.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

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

    std::vector<quint32> sorted = itemsInFoldedOrder(pairs, lower);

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
    const auto [first, last] = runWithFoldedPrefix(foldedPrefix);
    if (first == last)
        return -1;
    return firstItemIn(first, last);
}

std::vector<qsizetype> CompletionIndex::itemsWithWord(QByteArrayView word) const
{
    std::vector<qsizetype> items;
    const QByteArray folded = windows1250::toLower(word);
    const auto [first, last] = runWithFoldedPrefix(folded);
    // The words that fold to the prefix itself sort before the longer ones that begin with it; of
    // those, the ones spelt exactly so.
    qsizetype end = first;
    while (end < last && m_pairs->left(m_sorted[size_t(end)]).size() == word.size()) {
        if (m_pairs->left(m_sorted[size_t(end)]) == word)
            items.push_back(m_sorted[size_t(end)]);
        ++end;
    }
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<qsizetype> CompletionIndex::firstItemsWithBaseLetters(
    QByteArrayView folded, qsizetype count) const
{
    std::vector<qsizetype> items;
    if (folded.isEmpty() || count <= 0 || m_sorted.empty())
        return items;
    // The small letters that fold to each letter without diacritics.
    static const std::array<std::vector<unsigned char>, 256> spellings = [] {
        std::array<std::vector<unsigned char>, 256> of;
        const unsigned char *lower = windows1250::lowerCaseTable();
        const unsigned char *base = windows1250::lowerBaseLetterTable();
        for (int byte = 1; byte < 256; ++byte) {
            if (lower[byte] == byte)
                of[base[byte]].push_back(static_cast<unsigned char>(byte));
        }
        return of;
    }();
    // A walk over the spellings, letter by letter, that goes on only where some word begins with the
    // spelling so far; the words of the whole spellings found are the words wanted.
    std::vector<quint32> found;
    QByteArray spelling(folded.size(), '\0');
    const auto walk = [&](auto &&self, qsizetype depth) -> void {
        for (const unsigned char letter : spellings[static_cast<unsigned char>(folded[depth])]) {
            spelling[depth] = char(letter);
            const auto [first, last] = runWithFoldedPrefix(QByteArrayView(spelling).first(depth + 1));
            if (first == last)
                continue;
            if (depth + 1 < folded.size())
                self(self, depth + 1);
            else
                found.insert(found.end(), m_sorted.begin() + first, m_sorted.begin() + last);
        }
    };
    walk(walk, 0);
    if (qsizetype(found.size()) > count) {
        std::nth_element(found.begin(), found.begin() + count, found.end());
        found.resize(size_t(count));
    }
    std::sort(found.begin(), found.end());
    items.assign(found.begin(), found.end());
    return items;
}

std::pair<qsizetype, qsizetype> CompletionIndex::runWithFoldedPrefix(QByteArrayView foldedPrefix) const
{
    const qsizetype count = qsizetype(m_sorted.size());
    if (foldedPrefix.isEmpty() || count == 0)
        return { 0, 0 };
    // No word holds a NUL (a line ends at one), so no word begins with a text that holds one. The fence
    // and the sort pad a short word with zeros, which would read a NUL as the end of a shorter word.
    if (foldedPrefix.contains('\0'))
        return { 0, 0 };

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
    return { first, last };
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
