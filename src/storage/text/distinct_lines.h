#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include <QByteArrayView>
#include <QtGlobal>

#include "storage/text/dictionary_lines.h"
#include "storage/text/huge_pages.h"
#include "storage/text/line_hash.h"
#include "storage/text/side_by_side.h"
#include "storage/text/storage_error.h"

// A distinct line of several line lists: where its bytes lie (in the list that had it first) and the
// copies each list holds. The bytes are those of the lists, which must outlive every use of them.
template <std::size_t Lists> struct CountedLine
{
    const char *data;
    quint32 length;
    quint32 count[Lists];

    QByteArrayView line() const { return QByteArrayView(data, length); }
};

// The hash of every line, the bytes of each fetched a little before they are read: a file in an
// order of its own (a dialog's save sorts it) has its lines all over its buffer. In two halves side by
// side when split is set.
inline std::vector<quint64> lineHashes(const DictionaryLines &lines, quint64 seed, bool split = false)
{
    constexpr qsizetype kAhead = 16;
    const qsizetype count = lines.count();
    std::vector<quint64> hashes(static_cast<size_t>(count));
    inTwoHalves(count, split, [&lines, &hashes, seed](qsizetype first, qsizetype last) {
        for (qsizetype row = first; row < std::min(last, first + kAhead); ++row)
            lines.prefetchLine(row);
        for (qsizetype row = first; row < last; ++row) {
            if (row + kAhead < last)
                lines.prefetchLine(row + kAhead);
            hashes[size_t(row)] = lineHash(lines.at(row), seed);
        }
    });
    return hashes;
}

// Numbers the distinct lines of several line lists (the versions of a merge, the two sides of a
// save) and counts the copies of each in every list. The lines are numbered densely in the order they
// were first met, so that lists which mostly follow one another read and write the lines' records one
// after another.
//
// The open table (linear probing) behind the numbers holds in a slot no more than the number of its
// line and a part of its hash (the tag) that tells most strangers apart without reading them: eight
// bytes, so that the slots of a million lines take a third of what the lines' own records do and stay
// in the cache. Its size is any number of slots, not a power of two, so that it holds the lines at up
// to 70 % without twice the room: a line's place is the high half of its hash times the size, its tag
// the low half. The lines' numbers never change when the table grows.
template <std::size_t Lists> class DistinctLines
{
public:
    using Line = CountedLine<Lists>;

    // The distinct lines to make room for: those of the largest list and what the others bring beyond
    // it, which between two versions of a dictionary is a few changes in a hundred; a table that is
    // outgrown grows.
    static qsizetype expectedLines(std::initializer_list<qsizetype> listSizes)
    {
        qsizetype largest = 0;
        qsizetype all = 0;
        for (const qsizetype size : listSizes) {
            largest = std::max(largest, size);
            all += size;
        }
        return largest + (all - largest) / 32 + 1024;
    }

    // All hashes are lineHash(line, seed).
    DistinctLines(qsizetype expected, quint64 seed)
        : m_seed(seed)
    {
        reserveOnHugePages(m_lines, size_t(expected));
        assignOnHugePages(m_slots, std::max<size_t>(16, size_t(expected) * 10 / 7 + 1));
    }

    // The number of line, a new one when the line is new; the counts of a new line are 0. Always
    // inlined: it is the inner step of filing a million rows, where a call costs more than a lookup
    // that hits.
    [[gnu::always_inline]] quint32 findOrAdd(QByteArrayView line, quint64 hash)
    {
        const quint32 tag = tagOf(hash);
        for (size_t at = placeOf(hash);; at = next(at)) {
            Slot &slot = m_slots[at];
            if (slot.tag == 0) {
                if (m_lines.size() >= size_t(std::numeric_limits<quint32>::max()))
                    throw StorageError("The dictionary is too large to be held in memory");
                const quint32 number = quint32(m_lines.size());
                slot = Slot { tag, number };
                m_lines.push_back(Line { line.data(), quint32(line.size()), {} });
                if (m_lines.size() * 10 > m_slots.size() * 7)
                    grow();
                return number;
            }
            if (slot.tag == tag) {
                const Line &entry = m_lines[slot.line];
                if (entry.length == quint32(line.size())
                    && (line.isEmpty() || std::memcmp(entry.data, line.data(), size_t(line.size())) == 0))
                    return slot.line;
            }
        }
    }

    // Files every row of lines and counts it for list; numbers gets the number of each row's line, in
    // the rows' order. hashes holds the hash of every row. A lookup's slot is fetched a distance
    // ahead, once that has come the record of its line, and once that has come the line's bytes and
    // the row's own: by the time the row is filed, all it reads is at hand, whatever order the lines
    // lie in.
    void file(const DictionaryLines &lines, std::size_t list, const std::vector<quint64> &hashes,
        std::vector<quint32> &numbers)
    {
        constexpr size_t kLineAhead = 16;
        constexpr size_t kEntryAhead = 32;
        constexpr size_t kSlotAhead = 48;
        const size_t count = hashes.size();
        numbers.reserve(count);
        for (size_t row = 0; row < std::min(count, kSlotAhead); ++row)
            prefetchSlot(hashes[row]);
        for (size_t row = 0; row < std::min(count, kEntryAhead); ++row)
            prefetchEntry(hashes[row]);
        for (size_t row = 0; row < std::min(count, kLineAhead); ++row) {
            prefetchLine(hashes[row]);
            lines.prefetchLine(qsizetype(row));
        }
        for (size_t row = 0; row < count; ++row) {
            if (row + kSlotAhead < count)
                prefetchSlot(hashes[row + kSlotAhead]);
            if (row + kEntryAhead < count)
                prefetchEntry(hashes[row + kEntryAhead]);
            if (row + kLineAhead < count) {
                prefetchLine(hashes[row + kLineAhead]);
                lines.prefetchLine(qsizetype(row + kLineAhead));
            }
            const quint32 number = findOrAdd(lines.at(qsizetype(row)), hashes[row]);
            ++m_lines[number].count[list];
            numbers.push_back(number);
        }
    }

    // The same for a list whose lines the table mostly holds already (a version after its base): the
    // rows are looked up first, the table only read and the copies counted, then the lines it lacks
    // are filed one by one in the rows' order, so that the numbers come out as file gives them. A large
    // table is looked up in kLookUpParts parts side by side when split is set. Every part but the first
    // counts its copies apart, so that no thread waits for another's writes.
    void fileMostlyKnown(const DictionaryLines &lines, std::size_t list, const std::vector<quint64> &hashes,
        std::vector<quint32> &numbers, bool split)
    {
        const size_t count = hashes.size();
        numbers.resize(count);
        if (split && m_lines.size() >= kSplitLines && count >= kLookUpParts) {
            std::vector<quint32> aside[kLookUpParts - 1];
            for (std::vector<quint32> &counts : aside)
                assignOnHugePages(counts, m_lines.size());
            const auto part = [&](size_t index) {
                const size_t first = count * index / kLookUpParts;
                const size_t last = count * (index + 1) / kLookUpParts;
                if (index == 0) {
                    lookUp(lines, hashes, numbers, first, last,
                        [this, list](quint32 number) { ++m_lines[number].count[list]; });
                } else {
                    std::vector<quint32> &counts = aside[index - 1];
                    lookUp(
                        lines, hashes, numbers, first, last, [&counts](quint32 number) { ++counts[number]; });
                }
            };
            runSideBySide([&] { runSideBySide([&] { part(0); }, [&] { part(1); }); },
                [&] { runSideBySide([&] { part(2); }, [&] { part(3); }); });
            for (size_t number = 0; number < m_lines.size(); ++number)
                m_lines[number].count[list] += aside[0][number] + aside[1][number] + aside[2][number];
        } else {
            lookUp(lines, hashes, numbers, 0, count,
                [this, list](quint32 number) { ++m_lines[number].count[list]; });
        }
        for (size_t row = 0; row < count; ++row) {
            if (numbers[row] != kNotFiled)
                continue;
            const quint32 number = findOrAdd(lines.at(qsizetype(row)), hashes[row]);
            ++m_lines[number].count[list];
            numbers[row] = number;
        }
    }

    // The distinct lines by their numbers.
    const std::vector<Line> &lines() const { return m_lines; }

    // The distinct lines by their numbers; the table is spent (nothing more can be filed).
    std::vector<Line> takeLines()
    {
        m_slots = std::vector<Slot>();
        return std::move(m_lines);
    }

private:
    // The number of a row that is not filed yet; no line gets it, as the table holds fewer.
    static constexpr quint32 kNotFiled = std::numeric_limits<quint32>::max();

    // The number of line, or kNotFiled when the table has no such line; the table is only read.
    [[gnu::always_inline]] quint32 find(QByteArrayView line, quint64 hash) const
    {
        const quint32 tag = tagOf(hash);
        for (size_t at = placeOf(hash);; at = next(at)) {
            const Slot &slot = m_slots[at];
            if (slot.tag == 0)
                return kNotFiled;
            if (slot.tag == tag) {
                const Line &entry = m_lines[slot.line];
                if (entry.length == quint32(line.size())
                    && (line.isEmpty() || std::memcmp(entry.data, line.data(), size_t(line.size())) == 0))
                    return slot.line;
            }
        }
    }

    // The parts a large table's lookups are made in, side by side: rows that meet the table in an
    // order of their own wait for memory most of the time, and each part waits for its own.
    static constexpr size_t kLookUpParts = 4;

    // Below this many lines the table and its records sit in the caches, where a lookup waits for
    // little and a second thread costs more than it saves.
    static constexpr size_t kSplitLines = size_t(1) << 18;

    // Looks up the rows [first, last) of lines, the reads fetched ahead as file does, and hands
    // counted the number of each line the table holds; numbers gets kNotFiled for the others.
    template <typename Counted>
    void lookUp(const DictionaryLines &lines, const std::vector<quint64> &hashes,
        std::vector<quint32> &numbers, size_t first, size_t last, const Counted &counted) const
    {
        constexpr size_t kLineAhead = 16;
        constexpr size_t kEntryAhead = 32;
        constexpr size_t kSlotAhead = 48;
        for (size_t row = first; row < std::min(last, first + kSlotAhead); ++row)
            prefetchSlot(hashes[row]);
        for (size_t row = first; row < std::min(last, first + kEntryAhead); ++row)
            prefetchEntry(hashes[row]);
        for (size_t row = first; row < std::min(last, first + kLineAhead); ++row) {
            prefetchLine(hashes[row]);
            lines.prefetchLine(qsizetype(row));
        }
        for (size_t row = first; row < last; ++row) {
            if (row + kSlotAhead < last)
                prefetchSlot(hashes[row + kSlotAhead]);
            if (row + kEntryAhead < last)
                prefetchEntry(hashes[row + kEntryAhead]);
            if (row + kLineAhead < last) {
                prefetchLine(hashes[row + kLineAhead]);
                lines.prefetchLine(qsizetype(row + kLineAhead));
            }
            const quint32 number = find(lines.at(qsizetype(row)), hashes[row]);
            numbers[row] = number;
            if (number != kNotFiled)
                counted(number);
        }
    }

    struct Slot
    {
        quint32 tag; // never 0 for a line; 0 marks a free slot
        quint32 line;
    };

    // The steps a lookup takes ahead of time: first its slot, then, once that has come, the record of
    // the line the slot holds, then the line's bytes, which the lookup compares.
    void prefetchSlot(quint64 hash) const { __builtin_prefetch(m_slots.data() + placeOf(hash)); }
    void prefetchEntry(quint64 hash) const
    {
        const Slot &slot = m_slots[placeOf(hash)];
        if (slot.tag == tagOf(hash))
            __builtin_prefetch(m_lines.data() + slot.line, 1);
    }
    void prefetchLine(quint64 hash) const
    {
        const Slot &slot = m_slots[placeOf(hash)];
        if (slot.tag == tagOf(hash))
            __builtin_prefetch(m_lines[slot.line].data);
    }

    size_t placeOf(quint64 hash) const
    {
        return size_t((static_cast<unsigned __int128>(hash) * m_slots.size()) >> 64);
    }
    size_t next(size_t at) const { return at + 1 == m_slots.size() ? 0 : at + 1; }
    static quint32 tagOf(quint64 hash) { return quint32(hash) | 1; }

    void grow()
    {
        if (m_slots.size() > (size_t(std::numeric_limits<quint32>::max()) >> 1))
            throw StorageError("The dictionary is too large to be held in memory");
        std::vector<Slot> old;
        assignOnHugePages(old, m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot &slot : old) {
            if (slot.tag == 0)
                continue;
            size_t at = placeOf(lineHash(m_lines[slot.line].line(), m_seed));
            while (m_slots[at].tag != 0)
                at = next(at);
            m_slots[at] = slot;
        }
    }

    std::vector<Line> m_lines;
    std::vector<Slot> m_slots;
    quint64 m_seed;
};
