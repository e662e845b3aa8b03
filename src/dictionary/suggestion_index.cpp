#include "dictionary/suggestion_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "dictionary/damaged_index_data.h"
#include "dictionary/folded_word_order.h"
#include "storage/text/checked_blocks.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

// How many words ahead of the one being read the pass over the sorted words asks for the next ones.
constexpr qsizetype kPrefetchDistance = 16;
// How many sorted words the build looks at between two questions whether it is still wanted.
constexpr qsizetype kStopCheckWords = 1 << 14;

// How many leading letters a and b share once folded through fold.
qsizetype commonLetters(QByteArrayView a, QByteArrayView b, const unsigned char *fold)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && fold[static_cast<unsigned char>(a[i])] == fold[static_cast<unsigned char>(b[i])])
        ++i;
    return i;
}

struct Match
{
    qsizetype first;
    qsizetype last;
    int edits;
    // Only the words that are the corrected text itself, not all that begin with it.
    bool whole;
};

} // namespace

int SuggestionIndex::allowedEdits(qsizetype letters)
{
    if (letters <= 2)
        return 0;
    return letters <= 5 ? 1 : 2;
}

// One walk over the trie the sorted words make, for one folded text. A beginning of the trie is a run
// [first, last) of sorted positions whose words share its length of letters; row(j) holds the edit
// distances between every beginning of the text and the path's beginning of j letters (restricted
// Damerau-Levenshtein: insertions, deletions, substitutions and swaps of neighbours). Checked: the item
// numbers, shared counts and letters are data kept elsewhere, and each one read is checked first.
template <bool Checked> class SuggestionIndex::Walk
{
public:
    Walk(const SuggestionIndex &index, QByteArrayView text)
        : m_index(index)
        , m_fold(windows1250::lowerBaseLetterTable())
        , m_text(text)
        , m_letters(int(text.size()))
        , m_edits(allowedEdits(text.size()))
        , m_maxDepth(m_letters + m_edits)
        , m_rows(size_t(m_maxDepth + 1) * size_t(m_letters + 1))
        , m_path(size_t(m_maxDepth + 1))
    {
        for (int i = 0; i <= m_letters; ++i)
            row(0)[i] = i;
    }

    std::vector<Match> run()
    {
        visit(0, qsizetype(m_index.m_itemsView.size()), 0, m_edits + 1);
        return std::move(m_matches);
    }

private:
    int *row(int depth) { return m_rows.data() + size_t(depth) * size_t(m_letters + 1); }

    QByteArrayView wordAt(qsizetype position) const
    {
        const quint32 item = m_index.template itemAt<Checked>(position);
        if constexpr (Checked) {
            if (!m_index.m_pairs->holdsLine(item))
                throw DamagedIndexData();
        }
        return m_index.m_pairs->left(item);
    }

    unsigned char branchAt(qsizetype position) const
    {
        if constexpr (Checked)
            m_index.requireWritten(&m_index.m_branchView[size_t(position)], 1);
        return m_index.m_branchView[size_t(position)];
    }

    // The beginning [first, last) of depth letters, whose row is filled in. best is the fewest edits
    // found for a shorter beginning on the way here: only fewer are worth going deeper for.
    void visit(qsizetype first, qsizetype last, int depth, int best)
    {
        const int here = row(depth)[m_letters];
        if (depth > 0 && here < best) {
            m_matches.push_back({ first, last, here, false });
            best = here;
        }
        const QByteArrayView word = wordAt(first);
        // The words of a beginning of depth letters have that many at least (the sorted words do by
        // construction; shared counts read from elsewhere might say otherwise).
        if (Checked && word.size() < depth)
            throw DamagedIndexData();
        qsizetype child = first;
        if (word.size() == depth) {
            // Words that end here come first; those that fold alike follow with no letter after.
            ++child;
            while (child < last && branchAt(child) == 0)
                ++child;
            // A whole word as near as its nearest beginning is the likeliest word meant.
            if (depth > 0 && here <= m_edits && here <= best)
                m_matches.push_back({ first, child, here, true });
        }
        if (depth == m_maxDepth)
            return;
        // Deeper, only as few edits as found so far can still give a whole word.
        const int bound = std::min(best, m_edits);
        while (child < last) {
            const unsigned char letter
                = child == first ? m_fold[static_cast<unsigned char>(word[depth])] : branchAt(child);
            const qsizetype end = childEnd(child + 1, last, depth);
            if (fillRow(depth + 1, letter) <= bound) {
                m_path[size_t(depth)] = letter;
                visit(child, end, depth + 1, best);
            }
            child = end;
        }
    }

    // The first position from from on, before last, whose word shares no more than depth letters
    // with the one before it: where the next child of a beginning of depth letters starts. The
    // shared counts are read eight at a time.
    qsizetype childEnd(qsizetype from, qsizetype last, int depth) const
    {
        // All of them may be read. The walk reads all the shared counts at its first level anyway,
        // and each deeper level within those its parent read.
        if constexpr (Checked) {
            if (from < last)
                m_index.requireWritten(m_index.m_commonView.data() + from, size_t(last - from));
        }
        const quint8 *common = m_index.m_commonView.data();
        qsizetype at = from;
        while (at < last && (at & 7) != 0) {
            if (common[at] <= depth)
                return at;
            ++at;
        }
        // Whether a byte of x is below the bound (at most 128), all eight at once.
        constexpr quint64 kOnes = 0x0101010101010101ull;
        constexpr quint64 kHighBits = 0x8080808080808080ull;
        const quint64 bound = kOnes * quint64(depth + 1);
        while (at + 8 <= last) {
            quint64 x;
            std::memcpy(&x, common + at, sizeof x);
            if (((x - bound) & ~x & kHighBits) != 0)
                break;
            at += 8;
        }
        while (at < last && common[at] > depth)
            ++at;
        return at;
    }

    // Fills row(depth) for the path extended by letter; returns its smallest distance.
    int fillRow(int depth, unsigned char letter)
    {
        const int *above = row(depth - 1);
        const int *twoAbove = depth >= 2 ? row(depth - 2) : nullptr;
        const unsigned char before = depth >= 2 ? m_path[size_t(depth - 2)] : 0;
        int *out = row(depth);
        out[0] = depth;
        int smallest = depth;
        for (int i = 1; i <= m_letters; ++i) {
            const unsigned char typed = static_cast<unsigned char>(m_text[i - 1]);
            int distance = std::min({ above[i] + 1, out[i - 1] + 1, above[i - 1] + (typed != letter) });
            if (twoAbove && i >= 2 && typed == before && static_cast<unsigned char>(m_text[i - 2]) == letter)
                distance = std::min(distance, twoAbove[i - 2] + 1);
            out[i] = distance;
            smallest = std::min(smallest, distance);
        }
        return smallest;
    }

    const SuggestionIndex &m_index;
    const unsigned char *m_fold;
    QByteArrayView m_text;
    int m_letters;
    int m_edits;
    int m_maxDepth;
    std::vector<int> m_rows;
    std::vector<unsigned char> m_path;
    std::vector<Match> m_matches;
};

SuggestionIndex &SuggestionIndex::operator=(SuggestionIndex &&other) noexcept
{
    if (this == &other)
        return *this;
    // Moved vectors keep their buffers, so the views stay right for both kinds of data.
    m_pairs = other.m_pairs;
    m_items = std::move(other.m_items);
    m_common = std::move(other.m_common);
    m_branch = std::move(other.m_branch);
    m_itemsView = other.m_itemsView;
    m_commonView = other.m_commonView;
    m_branchView = other.m_branchView;
    m_checked = other.m_checked;
    m_checkedBlocks = other.m_checkedBlocks;
    other.clear();
    return *this;
}

void SuggestionIndex::requireWritten(const void *data, size_t size) const
{
    if (!m_checkedBlocks->holds(data, size))
        throw DamagedIndexData();
}

void SuggestionIndex::followOwnData()
{
    m_itemsView = m_items;
    m_commonView = m_common;
    m_branchView = m_branch;
}

bool SuggestionIndex::validData(qsizetype count, const Data &data)
{
    return qsizetype(data.items.size()) <= count && data.common.size() == data.items.size()
        && data.branch.size() == data.items.size();
}

SuggestionIndex SuggestionIndex::overData(
    const PairList &pairs, const Data &data, const CheckedBlocks &blocks)
{
    Q_ASSERT(validData(pairs.count(), data));
    SuggestionIndex index;
    if (data.items.empty())
        return index;
    index.m_itemsView = data.items;
    index.m_commonView = data.common;
    index.m_branchView = data.branch;
    index.m_pairs = &pairs;
    index.m_checked = true;
    index.m_checkedBlocks = &blocks;
    return index;
}

void SuggestionIndex::clear()
{
    m_pairs = nullptr;
    for (auto *bytes : { &m_common, &m_branch }) {
        bytes->clear();
        bytes->shrink_to_fit();
    }
    m_items.clear();
    m_items.shrink_to_fit();
    m_checked = false;
    m_checkedBlocks = nullptr;
    followOwnData();
}

bool SuggestionIndex::rebuild(const PairList &pairs, const std::function<bool()> &stopped)
{
    clear();
    const qsizetype n = pairs.count();
    if (n == 0)
        return true;
    Q_ASSERT(n < qsizetype(std::numeric_limits<quint32>::max()));
    const unsigned char *fold = windows1250::lowerBaseLetterTable();
    std::vector<quint32> sorted = itemsInFoldedOrder(pairs, fold, stopped);
    if (stopped && stopped())
        return false;

    // One pass over the words in their folded order keeps one entry for each distinct word (its first
    // pair) and notes what it shares with the entry before. The entries are written over the order
    // itself, which is read ahead of them.
    std::vector<quint8> common;
    std::vector<quint8> branch;
    common.reserve(size_t(n));
    branch.reserve(size_t(n));
    std::vector<quint32> alike;
    QByteArrayView previous;
    bool anyBefore = false;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n;) {
        if (i % kStopCheckWords == 0 && stopped && stopped())
            return false;
        const QByteArrayView word = pairs.left(sorted[size_t(i)]);
        qsizetype end = i + 1;
        while (end < n) {
            if (end + kPrefetchDistance < n)
                pairs.prefetchLine(sorted[size_t(end + kPrefetchDistance)]);
            const QByteArrayView next = pairs.left(sorted[size_t(end)]);
            if (next.size() != word.size() || commonLetters(next, word, fold) != word.size())
                break;
            ++end;
        }
        if (word.isEmpty()) {
            // An empty word is never worth offering.
            i = end;
            continue;
        }
        // The words that fold alike: one entry for each spelling, in the order of their first pairs.
        alike.assign(sorted.begin() + i, sorted.begin() + end);
        if (alike.size() > 1) {
            std::sort(alike.begin(), alike.end(), [&pairs](quint32 a, quint32 b) {
                const QByteArrayView x = pairs.left(a);
                const QByteArrayView y = pairs.left(b);
                return x != y ? std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end()) : a < b;
            });
            alike.erase(std::unique(alike.begin(), alike.end(),
                            [&pairs](quint32 a, quint32 b) { return pairs.left(a) == pairs.left(b); }),
                alike.end());
            std::sort(alike.begin(), alike.end());
        }
        const qsizetype shared = anyBefore ? commonLetters(previous, word, fold) : 0;
        for (size_t k = 0; k < alike.size(); ++k) {
            const qsizetype letters = k == 0 ? shared : word.size();
            common.push_back(quint8(std::min<qsizetype>(letters, 255)));
            branch.push_back(letters < word.size() ? fold[static_cast<unsigned char>(word[letters])] : 0);
            sorted[size_t(kept++)] = alike[k];
        }
        previous = word;
        anyBefore = true;
        i = end;
    }
    sorted.resize(size_t(kept));
    sorted.shrink_to_fit();
    common.shrink_to_fit();
    branch.shrink_to_fit();
    m_items = std::move(sorted);
    m_common = std::move(common);
    m_branch = std::move(branch);
    m_pairs = m_items.empty() ? nullptr : &pairs;
    followOwnData();
    return true;
}

std::vector<SuggestionIndex::Suggestion> SuggestionIndex::suggestionsFor(
    QStringView text, qsizetype count) const
{
    const std::optional<QByteArray> bytes = windows1250::encode(text);
    if (!bytes)
        return {};
    return suggestionsForFolded(windows1250::mapBytes(*bytes, windows1250::lowerBaseLetterTable()), count);
}

std::vector<SuggestionIndex::Suggestion> SuggestionIndex::suggestionsForFolded(
    QByteArrayView folded, qsizetype count) const
{
    return !m_checked ? suggestionsForFoldedIn<false>(folded, count)
                      : suggestionsForFoldedIn<true>(folded, count);
}

template <bool Checked>
std::vector<SuggestionIndex::Suggestion> SuggestionIndex::suggestionsForFoldedIn(
    QByteArrayView folded, qsizetype count) const
{
    if (m_itemsView.empty() || folded.isEmpty() || folded.size() > kMaxLetters || count <= 0)
        return {};
    std::vector<Match> matches = Walk<Checked>(*this, folded).run();
    std::sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
        if (a.edits != b.edits)
            return a.edits < b.edits;
        if (a.whole != b.whole)
            return a.whole;
        if (a.last - a.first != b.last - b.first)
            return a.last - a.first > b.last - b.first;
        return a.first < b.first;
    });

    std::vector<Suggestion> suggestions;
    std::vector<qsizetype> taken;
    for (auto level = matches.begin(); level != matches.end();) {
        const auto levelEnd = std::find_if(
            level, matches.end(), [edits = level->edits](const Match &m) { return m.edits != edits; });
        for (qsizetype round = 0;; ++round) {
            bool more = false;
            for (auto match = level; match != levelEnd; ++match) {
                const qsizetype position = match->first + round;
                if (position >= match->last)
                    continue;
                more = true;
                if (std::find(taken.begin(), taken.end(), position) != taken.end())
                    continue;
                taken.push_back(position);
                const quint32 item = itemAt<Checked>(position);
                if (Checked && !m_pairs->holdsLine(item))
                    throw DamagedIndexData();
                suggestions.push_back({ qsizetype(item), match->edits });
                if (qsizetype(suggestions.size()) == count)
                    return suggestions;
            }
            if (!more)
                break;
        }
        level = levelEnd;
    }
    return suggestions;
}

size_t SuggestionIndex::memoryBytes() const
{
    return m_items.capacity() * sizeof(quint32) + m_common.capacity() + m_branch.capacity();
}
