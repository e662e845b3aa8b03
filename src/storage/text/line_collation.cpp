#include "storage/text/line_collation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include <QVarLengthArray>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include "storage/text/dictionary_lines.h"
#include "storage/text/huge_pages.h"
#include "storage/text/key_sort.h"
#include "storage/text/side_by_side.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"

namespace {

// The C locale has no collation of its own, and Qt's plain fallback for it cannot ignore case in its
// sort keys; the common (root) collation stands in for it, as it does for any locale ICU lacks.
QLocale collationLocale(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

// A line decoded to UTF-16 for ICU, on the stack unless it is long.
using Utf16Line = QVarLengthArray<char16_t, 256>;

void decodeLine(QByteArrayView line, Utf16Line &out)
{
    out.resize(line.size());
    windows1250::decodeTo(line, reinterpret_cast<QChar *>(out.data()));
}

// Sort keys of many lines in one buffer. A key holds no zero byte, as the sort requires. The buffer is
// not cleared when it is made or grows: only the bytes the keys take are ever touched.
class SortKeys
{
public:
    void load(KeySortEntry &entry, qsizetype depth) const
    {
        loadKeyBytes(m_bytes.get() + m_offsets[entry.item], entry.length, depth, entry);
    }

    // Room for at least room bytes after the used ones.
    unsigned char *reserve(qsizetype room)
    {
        if (m_used + room > m_capacity) {
            const qsizetype capacity = std::max(2 * m_capacity, m_used + room);
            if (capacity > qsizetype(std::numeric_limits<quint32>::max()))
                throw StorageError("The dictionary is too large to be sorted");
            std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(capacity)]);
            std::copy(m_bytes.get(), m_bytes.get() + m_used, bytes.get());
            m_bytes = std::move(bytes);
            m_capacity = capacity;
        }
        return m_bytes.get() + m_used;
    }
    qsizetype room() const { return m_capacity - m_used; }
    void add(qsizetype length)
    {
        m_offsets.push_back(quint32(m_used));
        m_used += length;
    }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    std::vector<quint32> m_offsets;
};

// What a character, or a contraction such as Czech "ch", adds to the two levels of a key: codes of
// its primary and its secondary weights.
struct Weights
{
    quint8 primaryLength = 0;
    quint8 secondaryLength = 0;
    std::array<quint8, 24> primary {};
    std::array<quint8, 24> secondary {};
};

struct Contraction
{
    QByteArray rest; // the bytes after the first one
    Weights weights;
};

// One collation element as far as a case-insensitive key needs it.
struct Element
{
    quint32 primary;
    quint32 secondary;
};

} // namespace

// Sort keys made from a table, without calling ICU for every line. A windows-1250 line has at most
// 255 different characters; their collation elements, and those of the contractions the collation
// defines among them, are read from ICU once. A key is the line's primary weights, a 01 byte and its
// secondary weights, each weight written as its rank among the weights that the code page's
// characters have (one byte for the few hundred there are): compared byte by byte, keys order lines
// as ICU compares them, level by level and weight by weight. The table is only a faster road to
// ICU's order: every sort made with it is checked against ICU, neighbour by neighbour, and made again
// from ICU's own keys should the check ever fail.
class CollationTable
{
public:
    // Nothing when the collation has something that a table cannot follow.
    static std::unique_ptr<CollationTable> build(const UCollator *collator);

    // Calls visit(weights) for each character or contraction of line, in order.
    template <typename Visit> void forEachWeights(QByteArrayView line, Visit &&visit) const
    {
        const char *at = line.data();
        const char *const end = at + line.size();
        while (at < end) {
            const unsigned char byte = static_cast<unsigned char>(*at);
            const Weights *weights = &m_single[byte];
            qsizetype used = 1;
            if (m_startsContraction[byte]) {
                for (const Contraction &contraction : m_contractions[byte]) {
                    const qsizetype rest = contraction.rest.size();
                    if (end - at - 1 >= rest
                        && std::memcmp(at + 1, contraction.rest.constData(), size_t(rest)) == 0) {
                        weights = &contraction.weights;
                        used = 1 + rest;
                        break;
                    }
                }
            }
            visit(*weights);
            at += used;
        }
    }

    // Bytes [from, from + 16) of the key of line into entry (zero-padded), and the key's length.
    void loadKey(QByteArrayView line, qsizetype from, KeySortEntry &entry) const
    {
        // The weights of one character are copied whole into the window's slack after it, so the
        // copies have a fixed size.
        constexpr qsizetype kSlack = sizeof(Weights::primary);
        unsigned char window[16 + kSlack] = {};
        const qsizetype to = from + 16;
        qsizetype at = 0;
        qsizetype secondaryLength = 0;
        forEachWeights(line, [&](const Weights &weights) {
            if (at >= from && at < to) {
                std::memcpy(window + (at - from), weights.primary.data(), kSlack);
            } else if (at < from && at + weights.primaryLength > from) {
                for (qsizetype i = from - at; i < weights.primaryLength; ++i)
                    window[at + i - from] = weights.primary[size_t(i)];
            }
            at += weights.primaryLength;
            secondaryLength += weights.secondaryLength;
        });
        const qsizetype primaryLength = at;
        // The code copies past the primary weights leave zeros there; the level separator and the
        // second level, which only ties need, follow when the window reaches them.
        if (at < to) {
            std::memset(window + std::max<qsizetype>(at - from, 0), 0, size_t(to - std::max(at, from)));
            if (at >= from)
                window[at - from] = 0x01;
        }
        ++at;
        if (at < to && secondaryLength > 0) {
            forEachWeights(line, [&](const Weights &weights) {
                for (int i = 0; i < weights.secondaryLength && at < to; ++i, ++at) {
                    if (at >= from)
                        window[at - from] = weights.secondary[size_t(i)];
                }
            });
        }
        entry.high = qFromBigEndian<quint64>(window);
        entry.low = qFromBigEndian<quint64>(window + 8);
        entry.length = quint32(primaryLength + 1 + secondaryLength);
    }

    QByteArray key(QByteArrayView line) const
    {
        QByteArray primary;
        QByteArray secondary;
        forEachWeights(line, [&](const Weights &weights) {
            primary.append(reinterpret_cast<const char *>(weights.primary.data()), weights.primaryLength);
            secondary.append(
                reinterpret_cast<const char *>(weights.secondary.data()), weights.secondaryLength);
        });
        return primary + '\x01' + secondary;
    }

private:
    static bool readElements(const UCollator *collator, QStringView text, std::vector<Element> &elements);

    std::array<Weights, 256> m_single {};
    // Longest first, as ICU matches them.
    std::array<std::vector<Contraction>, 256> m_contractions;
    std::array<bool, 256> m_startsContraction {};
};

bool CollationTable::readElements(const UCollator *collator, QStringView text, std::vector<Element> &elements)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements *iterator = ucol_openElements(
        collator, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    const std::unique_ptr<UCollationElements, void (*)(UCollationElements *)> closer(
        iterator, ucol_closeElements);
    // The iterator hands out each 64-bit collation element as one or two 32-bit halves: the first
    // with the upper halves of the primary and secondary weights, a second one (marked by 0xC0 in its
    // lowest byte) with the lower halves.
    const auto isContinuation = [](quint32 half) { return (half & 0xc0u) == 0xc0u; };
    std::vector<quint32> halves;
    for (;;) {
        const int32_t half = ucol_next(iterator, &status);
        if (U_FAILURE(status))
            return false;
        if (half == UCOL_NULLORDER)
            break;
        halves.push_back(quint32(half));
    }
    for (size_t i = 0; i < halves.size(); ++i) {
        const quint32 first = halves[i];
        if (isContinuation(first))
            return false;
        quint32 second = 0;
        if (i + 1 < halves.size() && isContinuation(halves[i + 1]))
            second = halves[++i];
        elements.push_back(
            Element { (first & 0xffff0000u) | (second >> 16), (first & 0xff00u) | ((second >> 8) & 0xffu) });
    }
    return true;
}

std::unique_ptr<CollationTable> CollationTable::build(const UCollator *collator)
{
    // A French collation weighs accents from the end of the text, which a key read from the front
    // cannot follow; script reordering changes primary weights after the elements are made.
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, UCOL_FRENCH_COLLATION, &status) == UCOL_ON
        || ucol_getReorderCodes(collator, nullptr, 0, &status) != 0)
        return nullptr;
    status = U_ZERO_ERROR;

    // Every character of the code page, then its contractions. A contextual mapping (a character
    // weighed differently after a given one, as the root collation does with "l·") is taken as a
    // contraction of the two: the iterator gives the pair the same elements either way.
    std::vector<QByteArray> texts;
    for (int byte = 1; byte < 256; ++byte)
        texts.push_back(QByteArray(1, char(byte)));
    const std::unique_ptr<USet, void (*)(USet *)> contractions(uset_openEmpty(), uset_close);
    ucol_getContractionsAndExpansions(collator, contractions.get(), nullptr, true, &status);
    if (U_FAILURE(status))
        return nullptr;
    const int32_t items = uset_getItemCount(contractions.get());
    for (int32_t item = 0; item < items; ++item) {
        UChar text[64];
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions.get(), item, nullptr, nullptr, text, 64, &error);
        if (U_FAILURE(error) || length < 2)
            continue;
        if (const auto bytes = windows1250::encode(QStringView(text, length));
            bytes && !bytes->contains('\0'))
            texts.push_back(*bytes);
    }

    std::vector<std::vector<Element>> elements(texts.size());
    std::vector<quint32> primaries;
    std::vector<quint32> secondaries;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!readElements(collator, windows1250::decode(texts[i]), elements[i]))
            return nullptr;
        for (const Element &element : elements[i]) {
            if (element.primary != 0)
                primaries.push_back(element.primary);
            if (element.secondary != 0)
                secondaries.push_back(element.secondary);
        }
    }
    // Each weight becomes its rank, written in one byte (or two) from 02 up: 00 and 01 are the
    // padding and the level separator.
    const auto ranks = [](std::vector<quint32> &weights) {
        std::sort(weights.begin(), weights.end());
        weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    };
    ranks(primaries);
    ranks(secondaries);
    const int primaryWidth = primaries.size() <= 254 ? 1 : 2;
    const int secondaryWidth = secondaries.size() <= 254 ? 1 : 2;
    if (primaries.size() > 254 * 254 || secondaries.size() > 254 * 254)
        return nullptr;
    const auto appendCode
        = [](const std::vector<quint32> &weights, quint32 weight, int width, auto &codes, quint8 &length) {
              const quint32 rank
                  = quint32(std::lower_bound(weights.begin(), weights.end(), weight) - weights.begin());
              if (length + width > int(codes.size()))
                  return false;
              if (width == 2)
                  codes[length++] = quint8(2 + rank / 254);
              codes[length++] = quint8(2 + rank % 254);
              return true;
          };

    auto table = std::make_unique<CollationTable>();
    for (size_t i = 0; i < texts.size(); ++i) {
        Weights weights;
        for (const Element &element : elements[i]) {
            if (element.primary != 0
                && !appendCode(
                    primaries, element.primary, primaryWidth, weights.primary, weights.primaryLength))
                return nullptr;
            if (element.secondary != 0
                && !appendCode(secondaries, element.secondary, secondaryWidth, weights.secondary,
                    weights.secondaryLength))
                return nullptr;
        }
        const unsigned char first = static_cast<unsigned char>(texts[i][0]);
        if (texts[i].size() == 1)
            table->m_single[first] = weights;
        else
            table->m_contractions[first].push_back(Contraction { texts[i].mid(1), weights });
        table->m_startsContraction[first] = table->m_startsContraction[first] || texts[i].size() > 1;
    }
    for (auto &list : table->m_contractions) {
        std::stable_sort(list.begin(), list.end(),
            [](const Contraction &a, const Contraction &b) { return a.rest.size() > b.rest.size(); });
    }
    return table;
}

namespace {

std::mutex dictionaryLocaleLock;

QLocale &chosenDictionaryLocale()
{
    static QLocale locale(QLocale::Czech, QLocale::Czechia);
    return locale;
}

} // namespace

QLocale dictionaryCollationLocale()
{
    const std::lock_guard<std::mutex> lock(dictionaryLocaleLock);
    return chosenDictionaryLocale();
}

void setDictionaryCollationLocale(const QLocale &locale)
{
    const std::lock_guard<std::mutex> lock(dictionaryLocaleLock);
    chosenDictionaryLocale() = locale;
}

LineCollation::LineCollation(const QLocale &locale)
{
    QByteArray name = collationLocale(locale).bcp47Name().toLatin1();
    name.replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (U_FAILURE(status))
        throw StorageError("No collation is available for sorting the dictionary");
    m_collator.reset(collator, ucol_close);
    // As QCollator sets up a case-insensitive collator (secondary strength: letter case is the
    // tertiary level; no numeric ordering; punctuation not ignored), but without normalisation:
    // every text decoded from windows-1250 is in FCD form already (no character of the code page
    // decomposes to anything but a base letter and its marks), and for such text ICU orders alike
    // with normalisation on and off, only faster with it off.
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status))
        throw StorageError("The collation for sorting the dictionary cannot be set up");
    // Reading the contractions of a collation takes milliseconds; every line collation of a locale
    // shares one table, made at its first use.
    static std::mutex tablesLock;
    static std::map<QByteArray, std::shared_ptr<const CollationTable>> tables;
    const std::lock_guard<std::mutex> lock(tablesLock);
    const auto known = tables.find(name);
    if (known != tables.end()) {
        m_table = known->second;
    } else {
        m_table = CollationTable::build(collator);
        tables.emplace(name, m_table);
    }
}

int LineCollation::compare(QByteArrayView a, QByteArrayView b) const
{
    if (a == b)
        return 0;
    Utf16Line first;
    Utf16Line second;
    decodeLine(a, first);
    decodeLine(b, second);
    const UCollationResult result = ucol_strcoll(m_collator.get(), first.constData(), int32_t(first.size()),
        second.constData(), int32_t(second.size()));
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

QByteArray LineCollation::sortKey(QByteArrayView line) const
{
    QByteArray key;
    if (m_table)
        return m_table->key(line);
    Utf16Line text;
    decodeLine(line, text);
    key.resize(4 * text.size() + 16);
    int32_t length = ucol_getSortKey(m_collator.get(), text.constData(), int32_t(text.size()),
        reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(m_collator.get(), text.constData(), int32_t(text.size()),
            reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    key.truncate(std::max(length - 1, 0));
    return key;
}

std::vector<quint32> LineCollation::sortedOrder(const DictionaryLines &lines) const
{
    if (!m_table)
        return icuOrder(lines);
    std::vector<quint32> order = tableOrder(lines);
    if (orderHolds(lines, order))
        return order;
    return icuOrder(lines);
}

std::vector<quint32> LineCollation::tableOrder(const DictionaryLines &lines) const
{
    return m_table ? sortedByKeys(lines, true) : icuOrder(lines);
}

std::vector<quint32> LineCollation::icuOrder(const DictionaryLines &lines) const
{
    return sortedByKeys(lines, false);
}

bool LineCollation::orderHolds(
    const DictionaryLines &lines, const std::vector<quint32> &order, Threads threads) const
{
    // ICU's comparison of every pair of neighbours, each line decoded once. The neighbours lie all
    // over the text, so each line is fetched well before it is compared. A large list is checked in
    // two halves at once, the second with a collator of its own.
    const auto holdsBetween = [&lines, &order](const UCollator *collator, qsizetype from, qsizetype to) {
        constexpr qsizetype kSpanAhead = 16;
        constexpr qsizetype kLineAhead = 8;
        Utf16Line decoded[2];
        decodeLine(lines.at(order[size_t(from)]), decoded[0]);
        for (qsizetype i = from + 1; i < to; ++i) {
            if (i + kSpanAhead < to)
                lines.prefetchSpan(order[size_t(i + kSpanAhead)]);
            if (i + kLineAhead < to)
                lines.prefetchLine(order[size_t(i + kLineAhead)]);
            const Utf16Line &previous = decoded[(i - from - 1) % 2];
            Utf16Line &current = decoded[(i - from) % 2];
            decodeLine(lines.at(order[size_t(i)]), current);
            if (ucol_strcoll(collator, previous.constData(), int32_t(previous.size()), current.constData(),
                    int32_t(current.size()))
                == UCOL_GREATER)
                return false;
        }
        return true;
    };
    const qsizetype n = qsizetype(order.size());
    if (n < kTwoThreadLines || threads == Threads::One)
        return n == 0 || holdsBetween(m_collator.get(), 0, n);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, void (*)(UCollator *)> second(
        ucol_clone(m_collator.get(), &status), ucol_close);
    if (U_FAILURE(status) || !second)
        return holdsBetween(m_collator.get(), 0, n);
    // The halves share the line at the middle, so that its neighbours on both sides are compared.
    const qsizetype middle = n / 2;
    bool firstHalfHolds = false;
    bool secondHalfHolds = false;
    runSideBySide([&] { firstHalfHolds = holdsBetween(m_collator.get(), 0, middle + 1); },
        [&] { secondHalfHolds = holdsBetween(second.get(), middle, n); });
    return firstHalfHolds && secondHalfHolds;
}

namespace {

// Keys from the table, made from the line whenever the sort asks for more of them.
class TableKeys
{
public:
    TableKeys(const CollationTable &table, const DictionaryLines &lines)
        : m_table(table)
        , m_lines(lines)
    {
    }
    void load(KeySortEntry &entry, qsizetype depth) const
    {
        m_table.loadKey(m_lines.at(entry.item), depth, entry);
    }

private:
    const CollationTable &m_table;
    const DictionaryLines &m_lines;
};

} // namespace

std::vector<quint32> LineCollation::sortedByKeys(const DictionaryLines &lines, bool fromTable) const
{
    const qsizetype n = lines.count();
    const std::unique_ptr<KeySortEntry[]> entries(new KeySortEntry[size_t(n)]);
    adviseHugePages(entries.get(), size_t(n) * sizeof(KeySortEntry));
    const auto orderOf = [&entries, n]() {
        std::vector<quint32> order;
        order.reserve(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            order.push_back(entries[size_t(i)].item);
        return order;
    };
    if (fromTable) {
        const TableKeys keys(*m_table, lines);
        const auto loadKeys = [&keys, &entries](qsizetype from, qsizetype to) {
            for (qsizetype row = from; row < to; ++row) {
                KeySortEntry &entry = entries[size_t(row)];
                entry.item = quint32(row);
                keys.load(entry, 0);
            }
        };
        // Making the keys walks every line, the most of what the sort costs: a large list has the keys
        // of its two halves made at once.
        inTwoHalves(n, n >= kTwoThreadLines, loadKeys);
        KeySorter<TableKeys>(keys).sortOnTwoThreads(entries.get(), entries.get() + n);
        return orderOf();
    }

    qsizetype bytes = 0;
    for (qsizetype row = 0; row < n; ++row)
        bytes += lines.at(row).size();
    SortKeys keys;
    // Keys are rarely more than twice as long as their lines; the buffer grows if that guess is short.
    keys.reserve(2 * bytes + 8 * n + 64);
    Utf16Line text;
    for (qsizetype row = 0; row < n; ++row) {
        decodeLine(lines.at(row), text);
        qsizetype length = ucol_getSortKey(m_collator.get(), text.constData(), int32_t(text.size()),
            keys.reserve(0), int32_t(std::min<qsizetype>(keys.room(), INT32_MAX)));
        if (length > keys.room()) {
            unsigned char *place = keys.reserve(length);
            length = ucol_getSortKey(
                m_collator.get(), text.constData(), int32_t(text.size()), place, int32_t(length));
        }
        // Without the terminating zero byte.
        length = std::max<qsizetype>(length - 1, 0);
        keys.add(length);
        KeySortEntry &entry = entries[size_t(row)];
        entry.item = quint32(row);
        entry.length = quint32(length);
        keys.load(entry, 0);
    }
    KeySorter<SortKeys>(keys).sort(entries.get(), entries.get() + n);
    return orderOf();
}

void LineCollation::sort(DictionaryLines &lines) const
{
    if (lines.count() < 2)
        return;
    lines.reorder(sortedOrder(lines));
}

bool LineCollation::isSorted(const DictionaryLines &lines) const
{
    for (qsizetype row = 1; row < lines.count(); ++row) {
        if (compare(lines.at(row - 1), lines.at(row)) > 0)
            return false;
    }
    return true;
}

qsizetype LineCollation::insertionIndex(const DictionaryLines &sorted, QByteArrayView line) const
{
    qsizetype low = 0;
    qsizetype high = sorted.count();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (compare(line, sorted.at(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
