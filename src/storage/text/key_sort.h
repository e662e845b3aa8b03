#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <QtEndian>
#include <QtGlobal>

#include "storage/text/side_by_side.h"

// Sorting many items by byte-string keys (folded words, collation sort keys) that lie scattered over a
// large buffer. Every item carries the first sixteen bytes of its key with it, so nearly every step
// of the sort stays inside one contiguous array: a most-significant-byte radix sort over those bytes,
// a comparison sort for small ranges, and only where sixteen bytes did not decide are the next
// sixteen fetched from the key itself.
//
// Keys compare byte by byte as unsigned bytes, a key that is a beginning of another first. No key may
// hold a zero byte: the carried bytes are padded with zeros, so a zero means that the key has ended.

struct KeySortEntry
{
    // Bytes [depth, depth + 16) of the key, most significant first, zero-padded.
    quint64 high;
    quint64 low;
    quint32 item;
    quint32 length;

    bool sameKey(const KeySortEntry &other) const { return high == other.high && low == other.low; }
    bool keyBefore(const KeySortEntry &other) const
    {
        return high != other.high ? high < other.high : low < other.low;
    }
    unsigned byteAt(int byte) const
    {
        return unsigned(byte < 8 ? high >> (56 - 8 * byte) : low >> (56 - 8 * (byte - 8))) & 0xffu;
    }
};

// Loads the bytes [from, from + 16) of a key of the given length into an entry.
inline void loadKeyBytes(const unsigned char *key, qsizetype length, qsizetype from, KeySortEntry &entry)
{
    unsigned char bytes[16] = {};
    if (from < length)
        std::memcpy(bytes, key + from, size_t(std::min<qsizetype>(length - from, 16)));
    entry.high = qFromBigEndian<quint64>(bytes);
    entry.low = qFromBigEndian<quint64>(bytes + 8);
}

// KeySource needs one member: void load(KeySortEntry &entry, qsizetype depth) const, which sets the
// entry's high and low to bytes [depth, depth + 16) of the key of entry.item. The entries come with
// their item, length and bytes [0, 16) set; sort() puts them in key order (equal keys in any order).
template <typename KeySource> class KeySorter
{
public:
    explicit KeySorter(const KeySource &source)
        : m_source(source)
    {
    }

    void sort(KeySortEntry *first, KeySortEntry *last) { sortRange(first, last, 0, 0); }

    // The same order, with a second thread taking about half of the work: the entries are put in
    // buckets by the first byte of their keys here, and each thread then sorts the buckets that hold
    // one half of them.
    void sortOnTwoThreads(KeySortEntry *first, KeySortEntry *last)
    {
        const qsizetype n = last - first;
        if (n < kTwoThreadLines) {
            sort(first, last);
            return;
        }
        const std::array<qsizetype, 256> count = distribute(first, last, 0);
        // The buckets before split go to the other thread: the boundary nearest the middle.
        int split = 1;
        qsizetype before = count[0];
        while (split < 256 && before + count[size_t(split)] / 2 < n / 2)
            before += count[size_t(split++)];
        KeySorter aside(m_source);
        aside.m_scratch.resize(m_scratch.size());
        runSideBySide([this, first, &count, split] { sortBuckets(first, count, split, 256, 1, 0); },
            [&aside, first, &count, split] { aside.sortBuckets(first, count, 1, split, 1, 0); });
    }

private:
    static constexpr int kKeyBytes = 16;
    // Ranges this small are sorted by comparison; a radix pass over them would cost more.
    static constexpr qsizetype kSmallRange = 96;
    // Keys that still tie this far in are sorted by comparison, which loops rather than recurses, so
    // the stack stays small whatever the keys.
    static constexpr qsizetype kMaxRadixDepth = 64;

    // The entries in [first, last) agree on the key bytes before depth + byte and carry the bytes
    // from depth.
    void sortRange(KeySortEntry *first, KeySortEntry *last, int byte, qsizetype depth)
    {
        const qsizetype n = last - first;
        if (n < 2)
            return;
        if (n <= kSmallRange || depth + byte >= kMaxRadixDepth) {
            sortByComparison(first, last, depth);
            return;
        }
        if (byte == kKeyBytes) {
            depth += kKeyBytes;
            byte = 0;
            reload(first, last, depth);
        }
        const std::array<qsizetype, 256> count = distribute(first, last, byte);
        sortBuckets(first, count, 1, 256, byte + 1, depth);
    }

    // Sorts the buckets [from, to) that distribute() made of the entries from first on, by their key
    // bytes from depth + byte. Bucket 0 holds the keys that ended: they are all equal.
    void sortBuckets(KeySortEntry *first, const std::array<qsizetype, 256> &count, int from, int to, int byte,
        qsizetype depth)
    {
        KeySortEntry *bucket = first;
        for (int b = 0; b < from; ++b)
            bucket += count[size_t(b)];
        for (int b = from; b < to; ++b) {
            KeySortEntry *next = bucket + count[size_t(b)];
            sortRange(bucket, next, byte, depth);
            bucket = next;
        }
    }

    // Puts the entries in [first, last) in buckets by their carried key byte at byte, in the order of
    // that byte, and gives the size of each bucket.
    std::array<qsizetype, 256> distribute(KeySortEntry *first, KeySortEntry *last, int byte)
    {
        const qsizetype n = last - first;
        const auto digit = [byte](const KeySortEntry &entry) { return entry.byteAt(byte); };

        std::array<qsizetype, 256> count {};
        for (const KeySortEntry *entry = first; entry != last; ++entry)
            ++count[digit(*entry)];
        if (n <= qsizetype(m_scratch.size())) {
            // Each entry is copied once to its bucket in the scratch buffer and the range copied
            // back, which is cheaper than swapping entries into place.
            std::array<KeySortEntry *, 256> next;
            KeySortEntry *place = m_scratch.data();
            for (int b = 0; b < 256; ++b) {
                next[size_t(b)] = place;
                place += count[size_t(b)];
            }
            for (const KeySortEntry *entry = first; entry != last; ++entry)
                *next[digit(*entry)]++ = *entry;
            std::copy(m_scratch.data(), m_scratch.data() + n, first);
        } else {
            // The whole list is too large for a second copy: each entry is swapped straight into its
            // bucket.
            std::array<KeySortEntry *, 256> head;
            std::array<KeySortEntry *, 256> tail;
            KeySortEntry *place = first;
            for (int b = 0; b < 256; ++b) {
                head[size_t(b)] = place;
                place += count[size_t(b)];
                tail[size_t(b)] = place;
            }
            for (unsigned b = 0; b < 256; ++b) {
                while (head[b] != tail[b]) {
                    KeySortEntry moving = *head[b];
                    unsigned d = digit(moving);
                    while (d != b) {
                        std::swap(moving, *head[d]++);
                        d = digit(moving);
                    }
                    *head[b]++ = moving;
                }
            }
            // Every bucket from here on fits a scratch buffer as large as the largest of them, a
            // fraction of the list.
            const qsizetype largest = *std::max_element(count.begin() + 1, count.end());
            if (qsizetype(m_scratch.size()) < largest)
                m_scratch.resize(size_t(largest));
        }
        return count;
    }

    // The same order for a small range: by the carried bytes, a key that ends within them before one
    // that goes on; keys that still tie get their next sixteen bytes and are put in order by those.
    void sortByComparison(KeySortEntry *first, KeySortEntry *last, qsizetype depth)
    {
        for (;;) {
            const qsizetype rest = depth + kKeyBytes;
            const auto ended
                = [rest](const KeySortEntry &entry) { return std::min<qsizetype>(entry.length, rest + 1); };
            std::sort(first, last, [&ended](const KeySortEntry &a, const KeySortEntry &b) {
                return !a.sameKey(b) ? a.keyBefore(b) : ended(a) < ended(b);
            });
            // Runs of keys that agree on every byte so far and go on; the last such run is taken in
            // this loop rather than by recursion.
            KeySortEntry *tieFirst = nullptr;
            KeySortEntry *tieLast = nullptr;
            for (KeySortEntry *run = first; run != last;) {
                KeySortEntry *runEnd = run + 1;
                while (runEnd != last && runEnd->sameKey(*run) && ended(*runEnd) == ended(*run))
                    ++runEnd;
                if (runEnd - run > 1 && run->length > rest) {
                    if (tieFirst) {
                        reload(tieFirst, tieLast, rest);
                        sortByComparison(tieFirst, tieLast, rest);
                    }
                    tieFirst = run;
                    tieLast = runEnd;
                }
                run = runEnd;
            }
            if (!tieFirst)
                return;
            reload(tieFirst, tieLast, rest);
            first = tieFirst;
            last = tieLast;
            depth = rest;
        }
    }

    void reload(KeySortEntry *first, KeySortEntry *last, qsizetype depth) const
    {
        for (KeySortEntry *entry = first; entry != last; ++entry)
            m_source.load(*entry, depth);
    }

    const KeySource &m_source;
    std::vector<KeySortEntry> m_scratch;
};
