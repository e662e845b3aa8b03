#include "dictionary/completion_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "dictionary/damaged_index_data.h"
#include "dictionary/folded_word_order.h"
#include "storage/text/checked_blocks.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

// How far ahead of the item it checks a copy of a run asks for line starts, and for lines.
constexpr qsizetype kStartsAhead = 16;
constexpr qsizetype kLinesAhead = 8;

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

CompletionIndex &CompletionIndex::operator=(CompletionIndex &&other) noexcept
{
    if (this == &other)
        return *this;
    // Moved vectors keep their buffers, so the views stay right for both kinds of data.
    m_pairs = other.m_pairs;
    m_fold = other.m_fold;
    m_sorted = std::move(other.m_sorted);
    m_blockTree = std::move(other.m_blockTree);
    m_fence = std::move(other.m_fence);
    m_blocks = other.m_blocks;
    m_sortedView = other.m_sortedView;
    m_treeView = other.m_treeView;
    m_fenceView = other.m_fenceView;
    m_checked = other.m_checked;
    m_checkedBlocks = other.m_checkedBlocks;
    other.clear();
    return *this;
}

void CompletionIndex::followOwnData()
{
    m_sortedView = m_sorted;
    m_treeView = m_blockTree;
    m_fenceView = m_fence;
}

bool CompletionIndex::validData(qsizetype count, const Data &data)
{
    if (count < 0 || qsizetype(data.sorted.size()) != count)
        return false;
    const qsizetype blocks = (count + kBlock - 1) / kBlock;
    const qsizetype fences = (count + kFenceStep - 1) / kFenceStep;
    return qsizetype(data.blockTree.size()) == 2 * blocks && qsizetype(data.fence.size()) == fences;
}

CompletionIndex CompletionIndex::overData(
    const PairList &pairs, const Data &data, const CheckedBlocks &blocks, const unsigned char *fold)
{
    Q_ASSERT(validData(pairs.count(), data));
    CompletionIndex index;
    if (data.sorted.empty())
        return index;
    index.m_fold = fold ? fold : windows1250::lowerCaseTable();
    index.m_sortedView = data.sorted;
    index.m_treeView = data.blockTree;
    index.m_fenceView = data.fence;
    index.m_blocks = qsizetype(data.blockTree.size()) / 2;
    index.m_pairs = &pairs;
    index.m_checked = true;
    index.m_checkedBlocks = &blocks;
    return index;
}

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
    m_checked = false;
    m_checkedBlocks = nullptr;
    followOwnData();
}

void CompletionIndex::rebuild(const PairList &pairs, const unsigned char *fold)
{
    clear();
    const qsizetype n = pairs.count();
    if (n == 0)
        return;
    Q_ASSERT(n < qsizetype(std::numeric_limits<quint32>::max()));
    const unsigned char *lower = fold ? fold : windows1250::lowerCaseTable();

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
    m_fold = lower;
    m_pairs = &pairs;
    followOwnData();
}

qsizetype CompletionIndex::firstItemWithPrefix(QStringView text) const
{
    const std::optional<QByteArray> bytes = windows1250::encode(text);
    if (!bytes)
        return -1;
    if (m_fold && m_fold != windows1250::lowerCaseTable())
        return firstItemWithFoldedPrefix(windows1250::mapBytes(*bytes, m_fold));
    return firstItemWithFoldedPrefix(windows1250::toLower(*bytes));
}

qsizetype CompletionIndex::firstItemWithFoldedPrefix(QByteArrayView foldedPrefix) const
{
    return m_checked ? firstItemWithFoldedPrefixIn<true>(foldedPrefix)
                     : firstItemWithFoldedPrefixIn<false>(foldedPrefix);
}

std::vector<qsizetype> CompletionIndex::itemsWithFoldedPrefix(QByteArrayView foldedPrefix) const
{
    return m_checked ? itemsWithFoldedPrefixIn<true>(foldedPrefix)
                     : itemsWithFoldedPrefixIn<false>(foldedPrefix);
}

std::vector<qsizetype> CompletionIndex::itemsWithWord(QByteArrayView word) const
{
    return m_checked ? itemsWithWordIn<true>(word) : itemsWithWordIn<false>(word);
}

std::vector<qsizetype> CompletionIndex::firstItemsWithBaseLetters(
    QByteArrayView folded, qsizetype count) const
{
    return m_checked ? firstItemsWithBaseLettersIn<true>(folded, count)
                     : firstItemsWithBaseLettersIn<false>(folded, count);
}

template <bool Checked> quint32 CompletionIndex::checked(quint32 item) const
{
    if constexpr (Checked) {
        if (!m_pairs->holdsLine(item))
            throw DamagedIndexData();
    }
    return item;
}

template <bool Checked> quint32 CompletionIndex::inRange(quint32 item) const
{
    if constexpr (Checked) {
        if (qsizetype(item) >= m_pairs->count())
            throw DamagedIndexData();
    }
    return item;
}

template <bool Checked, typename Entry>
Entry CompletionIndex::entryAt(std::span<const Entry> view, qsizetype position) const
{
    if constexpr (Checked) {
        if (!m_checkedBlocks->holds(&view[size_t(position)], sizeof(Entry)))
            throw DamagedIndexData();
    }
    return view[size_t(position)];
}

template <bool Checked> quint32 CompletionIndex::itemAt(qsizetype position) const
{
    return checked<Checked>(entryAt<Checked>(m_sortedView, position));
}

template <bool Checked>
qsizetype CompletionIndex::firstItemWithFoldedPrefixIn(QByteArrayView foldedPrefix) const
{
    const auto [first, last] = runWithFoldedPrefix<Checked>(foldedPrefix);
    if (first == last)
        return -1;
    const quint32 item = checked<Checked>(firstItemIn<Checked>(first, last));
    // The minimum tree names an item of the run, whose word begins with the prefix; one that does not
    // is no item of the run.
    if (Checked && compareWordStart(item, foldedPrefix) != 0)
        throw DamagedIndexData();
    return item;
}

template <bool Checked>
std::vector<qsizetype> CompletionIndex::itemsWithFoldedPrefixIn(QByteArrayView foldedPrefix) const
{
    const auto [first, last] = runWithFoldedPrefix<Checked>(foldedPrefix);
    std::vector<qsizetype> items;
    items.reserve(size_t(last - first));
    for (qsizetype position = first; position < last; ++position) {
        if constexpr (Checked) {
            // Checking an item reads its line start and its line, which lie anywhere in a large text:
            // those of the items a little ahead are asked for first, so that several wait for memory
            // at once. Only a hint, so the numbers need not be checked yet, only kept inside the pairs.
            if (position + kStartsAhead < last) {
                const quint32 ahead = m_sortedView[size_t(position + kStartsAhead)];
                if (qsizetype(ahead) < m_pairs->count())
                    m_pairs->prefetchStart(ahead);
            }
            if (position + kLinesAhead < last) {
                const quint32 ahead = m_sortedView[size_t(position + kLinesAhead)];
                if (qsizetype(ahead) < m_pairs->count())
                    m_pairs->prefetchLine(ahead);
            }
        }
        items.push_back(itemAt<Checked>(position));
    }
    std::sort(items.begin(), items.end());
    return items;
}

template <bool Checked> std::vector<qsizetype> CompletionIndex::itemsWithWordIn(QByteArrayView word) const
{
    std::vector<qsizetype> items;
    const QByteArray folded = windows1250::toLower(word);
    const auto [first, last] = runWithFoldedPrefix<Checked>(folded);
    // The words that fold to the prefix itself sort before the longer ones that begin with it; of
    // those, the ones spelt exactly so.
    qsizetype end = first;
    while (end < last && m_pairs->left(itemAt<Checked>(end)).size() == word.size()) {
        if (m_pairs->left(m_sortedView[size_t(end)]) == word)
            items.push_back(m_sortedView[size_t(end)]);
        ++end;
    }
    std::sort(items.begin(), items.end());
    return items;
}

template <bool Checked>
std::vector<qsizetype> CompletionIndex::firstItemsWithBaseLettersIn(
    QByteArrayView folded, qsizetype count) const
{
    std::vector<qsizetype> items;
    if (folded.isEmpty() || count <= 0 || m_sortedView.empty())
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
            const auto [first, last]
                = runWithFoldedPrefix<Checked>(QByteArrayView(spelling).first(depth + 1));
            if (first == last)
                continue;
            if (depth + 1 < folded.size()) {
                self(self, depth + 1);
            } else {
                for (qsizetype position = first; position < last; ++position)
                    found.push_back(inRange<Checked>(entryAt<Checked>(m_sortedView, position)));
            }
        }
    };
    walk(walk, 0);
    if (qsizetype(found.size()) > count) {
        std::nth_element(found.begin(), found.begin() + count, found.end());
        found.resize(size_t(count));
    }
    std::sort(found.begin(), found.end());
    items.reserve(found.size());
    for (const quint32 item : found)
        items.push_back(checked<Checked>(item));
    return items;
}

template <bool Checked>
std::pair<qsizetype, qsizetype> CompletionIndex::runWithFoldedPrefix(QByteArrayView foldedPrefix) const
{
    const qsizetype count = qsizetype(m_sortedView.size());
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
        return qsizetype(
            std::partition_point(m_fenceView.begin(), m_fenceView.end(), before) - m_fenceView.begin());
    };
    // Each entry the searches read, as it lies in the fence.
    const auto headOf = [this](const quint64 &entry) {
        if constexpr (Checked) {
            if (!m_checkedBlocks->holds(&entry, sizeof entry))
                throw DamagedIndexData();
        }
        return entry;
    };
    const qsizetype below = fenceCount([&](const quint64 &entry) { return (headOf(entry) & mask) < key; });
    const qsizetype notAbove
        = fenceCount([&](const quint64 &entry) { return (headOf(entry) & mask) <= key; });
    const qsizetype fences = qsizetype(m_fenceView.size());
    const auto afterFence = [](qsizetype fence) { return fence == 0 ? 0 : (fence - 1) * kFenceStep + 1; };
    const auto atFence
        = [fences, count](qsizetype fence) { return fence < fences ? fence * kFenceStep : count; };

    const auto positionOf = [this](qsizetype low, qsizetype high, auto &&isBefore) {
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (isBefore(itemAt<Checked>(middle)))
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
    const QByteArrayView word = m_pairs->left(item);
    return compareFolded(word.first(std::min(word.size(), prefix.size())), prefix, m_fold);
}

template <bool Checked> quint32 CompletionIndex::firstItemIn(qsizetype first, qsizetype last) const
{
    const auto smallestOf = [this](qsizetype from, qsizetype to) {
        if constexpr (Checked) {
            // Only the smallest is read further (and checked then): the others need only be items.
            quint32 smallest = inRange<Checked>(entryAt<Checked>(m_sortedView, from));
            for (qsizetype position = from + 1; position < to; ++position)
                smallest = std::min(smallest, inRange<Checked>(entryAt<Checked>(m_sortedView, position)));
            return smallest;
        }
        return *std::min_element(m_sortedView.begin() + from, m_sortedView.begin() + to);
    };
    const qsizetype firstWholeBlock = (first + kBlock - 1) / kBlock;
    const qsizetype endOfWholeBlocks = last / kBlock;
    if (firstWholeBlock >= endOfWholeBlocks)
        return smallestOf(first, last);
    quint32 best = inRange<Checked>(firstItemInBlocks<Checked>(firstWholeBlock, endOfWholeBlocks));
    if (first < firstWholeBlock * kBlock)
        best = std::min(best, smallestOf(first, firstWholeBlock * kBlock));
    if (endOfWholeBlocks * kBlock < last)
        best = std::min(best, smallestOf(endOfWholeBlocks * kBlock, last));
    return best;
}

template <bool Checked> quint32 CompletionIndex::firstItemInBlocks(qsizetype first, qsizetype last) const
{
    quint32 best = std::numeric_limits<quint32>::max();
    qsizetype low = first + m_blocks;
    qsizetype high = last + m_blocks;
    while (low < high) {
        if (low & 1)
            best = std::min(best, entryAt<Checked>(m_treeView, low++));
        if (high & 1)
            best = std::min(best, entryAt<Checked>(m_treeView, --high));
        low >>= 1;
        high >>= 1;
    }
    return best;
}
