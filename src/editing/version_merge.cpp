#include "editing/version_merge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QHash>
#include <QRandomGenerator>

#include "storage/text/line_collation.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"

namespace {

enum Source { kBase = 0, kUser = 1, kNew = 2 };

inline quint64 mix(quint64 a, quint64 b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return quint64(product) ^ quint64(product >> 64);
}

inline quint64 load64(const char *p)
{
    quint64 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The Czech word of a line, as the lookup panes cut it.
inline QByteArrayView czechWord(QByteArrayView line)
{
    const qsizetype bar = line.indexOf('|');
    return line.first(bar < 0 ? 0 : bar);
}

QString shownPair(QByteArrayView line)
{
    const qsizetype bar = line.indexOf('|');
    if (bar < 0)
        return windows1250::decode(line);
    return windows1250::decode(line.first(bar)) + QStringLiteral(" - ")
        + windows1250::decode(line.sliced(bar + 1));
}

} // namespace

quint64 mergeLineHash(QByteArrayView line, quint64 seed)
{
    const char *p = line.data();
    qsizetype left = line.size();
    quint64 h = seed ^ (quint64(left) * 0x9E3779B97F4A7C15ull);
    while (left >= 8) {
        h = mix(h ^ load64(p), 0xBF58476D1CE4E5B9ull);
        p += 8;
        left -= 8;
    }
    if (left > 0) {
        quint64 tail = 0;
        std::memcpy(&tail, p, size_t(left));
        h = mix(h ^ tail, 0x94D049BB133111EBull);
    }
    return mix(h, 0x2545F4914F6CDD1Dull);
}

struct VersionMerge::Entry
{
    const char *data;
    quint32 length;
    quint32 count[3];
    quint64 hash;

    QByteArrayView line() const { return QByteArrayView(data, length); }
};

namespace {

// The distinct lines of the three inputs: an open table of small slots (a part of the hash to tell
// most strangers apart without touching them, and the entry) over the entries, which lie in the order
// they were met. Growing rebuilds the slots alone, so what the rows point at stays put.
template <typename Entry> class LineTable
{
public:
    LineTable(std::vector<Entry> &entries, qsizetype expected)
        : m_entries(entries)
    {
        size_t capacity = 16;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot {});
        m_mask = capacity - 1;
    }

    void prefetch(quint64 hash) const { __builtin_prefetch(m_slots.data() + (hash & m_mask)); }

    quint32 findOrAdd(QByteArrayView line, quint64 hash)
    {
        const quint32 tag = quint32(hash >> 32);
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            Slot &slot = m_slots[at];
            if (slot.entry == 0) {
                if (m_entries.size() >= size_t(std::numeric_limits<quint32>::max()) - 1)
                    throw StorageError("The dictionary is too large to be held in memory");
                m_entries.push_back(Entry { line.data(), quint32(line.size()), { 0, 0, 0 }, hash });
                slot = Slot { tag, quint32(m_entries.size()) };
                const quint32 added = slot.entry - 1;
                if (m_entries.size() * 10 > m_slots.size() * 7)
                    grow();
                return added;
            }
            if (slot.tag != tag)
                continue;
            const Entry &entry = m_entries[slot.entry - 1];
            if (entry.hash == hash && entry.length == quint32(line.size())
                && (line.isEmpty() || std::memcmp(entry.data, line.data(), size_t(line.size())) == 0))
                return slot.entry - 1;
        }
    }

private:
    struct Slot
    {
        quint32 tag = 0;
        quint32 entry = 0; // the entry's index plus one; 0 for a free slot
    };

    void grow()
    {
        m_slots.assign(m_slots.size() * 2, Slot {});
        m_mask = m_slots.size() - 1;
        for (size_t index = 0; index < m_entries.size(); ++index) {
            const quint64 hash = m_entries[index].hash;
            size_t at = hash & m_mask;
            while (m_slots[at].entry != 0)
                at = (at + 1) & m_mask;
            m_slots[at] = Slot { quint32(hash >> 32), quint32(index + 1) };
        }
    }

    std::vector<Entry> &m_entries;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// Files every row of lines in the table and counts it for source; rows gets the entry of each row.
// The hashes run a few rows ahead of the lookups, so that each slot is on its way from memory while
// the rows before it are filed.
template <typename Entry>
void fileRows(LineTable<Entry> &table, std::vector<Entry> &entries, const DictionaryLines &lines, int source,
    quint64 seed, std::vector<quint32> &rows)
{
    constexpr qsizetype kAhead = 8;
    const qsizetype count = lines.count();
    rows.resize(size_t(count));
    quint64 hashes[kAhead];
    for (qsizetype row = 0; row < std::min(count, kAhead); ++row) {
        hashes[row] = mergeLineHash(lines.at(row), seed);
        table.prefetch(hashes[row]);
    }
    for (qsizetype row = 0; row < count; ++row) {
        const quint64 hash = hashes[row % kAhead];
        if (row + kAhead < count) {
            const quint64 ahead = mergeLineHash(lines.at(row + kAhead), seed);
            hashes[row % kAhead] = ahead;
            table.prefetch(ahead);
        }
        const quint32 entry = table.findOrAdd(lines.at(row), hash);
        ++entries[entry].count[source];
        rows[size_t(row)] = entry;
    }
}

} // namespace

VersionMerge::VersionMerge(
    std::optional<DictionaryLines> base, DictionaryLines user, DictionaryLines newVersion)
    : m_base(std::move(base))
    , m_user(std::move(user))
    , m_new(std::move(newVersion))
    , m_seed(QRandomGenerator::global()->generate64())
{
    countLines();
    if (m_base)
        analyseWords();
    else
        m_counts.keptNotInNewVersion = m_keptNotInNew.count();
}

VersionMerge::~VersionMerge() = default;
VersionMerge::VersionMerge(VersionMerge &&) noexcept = default;
VersionMerge &VersionMerge::operator=(VersionMerge &&) noexcept = default;

void VersionMerge::countLines()
{
    const qsizetype baseCount = m_base ? m_base->count() : 0;
    const qsizetype expected = std::max({ baseCount, m_user.count(), m_new.count() }) + 16;
    m_entries.reserve(size_t(expected));
    LineTable<Entry> table(m_entries, expected);
    if (m_base)
        fileRows(table, m_entries, *m_base, kBase, m_seed, m_baseEntry);
    fileRows(table, m_entries, m_user, kUser, m_seed, m_userEntry);
    fileRows(table, m_entries, m_new, kNew, m_seed, m_newEntry);

    if (m_base)
        return;
    for (const Entry &entry : m_entries) {
        m_settledCount += std::max(entry.count[kUser], entry.count[kNew]);
        if (entry.count[kNew] > entry.count[kUser])
            m_counts.newAdded += entry.count[kNew] - entry.count[kUser];
    }
    // The copies of a line beyond those the new version holds are the ones listed as kept; the later
    // copies in the user's file, as the earlier ones pair up with the new version's.
    std::vector<quint32> seen(m_entries.size(), 0);
    for (size_t row = 0; row < m_userEntry.size(); ++row) {
        const quint32 entry = m_userEntry[row];
        if (seen[entry]++ >= m_entries[entry].count[kNew])
            m_keptNotInNew.append(m_user.at(qsizetype(row)));
    }
}

void VersionMerge::analyseWords()
{
    struct WordChange
    {
        qsizetype userRemoved = 0;
        qsizetype userAdded = 0;
        qsizetype newRemoved = 0;
        qsizetype newAdded = 0;
        bool differ = false;
    };
    // Only the lines that a side changed are looked at by word: a few thousand among a million.
    QHash<QByteArrayView, WordChange> words;
    for (const Entry &entry : m_entries) {
        const qint64 base = entry.count[kBase];
        const qint64 user = qint64(entry.count[kUser]) - base;
        const qint64 fresh = qint64(entry.count[kNew]) - base;
        if (user == 0 && fresh == 0)
            continue;
        WordChange &word = words[czechWord(entry.line())];
        (user < 0 ? word.userRemoved : word.userAdded) += std::abs(user);
        (fresh < 0 ? word.newRemoved : word.newAdded) += std::abs(fresh);
        if (user != fresh)
            word.differ = true;
    }

    std::vector<QByteArrayView> conflicted;
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        const WordChange &word = it.value();
        if (word.userRemoved > 0 && word.newRemoved > 0 && word.differ) {
            conflicted.push_back(it.key());
        } else if (!word.differ) {
            m_counts.sameOnBothSides += std::max(word.userRemoved, word.userAdded);
        } else {
            const qsizetype userEdited = std::min(word.userRemoved, word.userAdded);
            m_counts.userEdited += userEdited;
            m_counts.userDeleted += word.userRemoved - userEdited;
            m_counts.userAdded += word.userAdded - userEdited;
            const qsizetype newEdited = std::min(word.newRemoved, word.newAdded);
            m_counts.newEdited += newEdited;
            m_counts.newDeleted += word.newRemoved - newEdited;
            m_counts.newAdded += word.newAdded - newEdited;
        }
    }
    m_counts.conflicts = qsizetype(conflicted.size());
    m_sides.assign(conflicted.size(), Side::User);

    if (!conflicted.empty()) {
        // Listed in Czech order, the order a reader looks a word up in; the bytes settle what the
        // collation holds equal, so that the list never depends on the table's seed.
        const LineCollation collation;
        std::sort(conflicted.begin(), conflicted.end(), [&collation](QByteArrayView a, QByteArrayView b) {
            const int order = collation.compare(a, b);
            return order != 0 ? order < 0 : a.compare(b) < 0;
        });
        QHash<QByteArrayView, quint32> numbers;
        numbers.reserve(qsizetype(conflicted.size()));
        m_conflicts.resize(conflicted.size());
        for (size_t index = 0; index < conflicted.size(); ++index) {
            numbers.insert(conflicted[index], quint32(index + 1));
            m_conflicts[index].czech = conflicted[index].toByteArray();
        }
        // Every line of a word in conflict belongs to it, unchanged lines too. Most lines belong to no
        // conflict; a bitmap of word hashes turns them away before the table is asked.
        constexpr size_t kBits = size_t(1) << 20;
        std::vector<quint64> bitmap(kBits / 64, 0);
        for (const QByteArrayView word : conflicted) {
            const size_t bit = mergeLineHash(word, m_seed) & (kBits - 1);
            bitmap[bit / 64] |= quint64(1) << (bit % 64);
        }
        m_entryConflict.assign(m_entries.size(), 0);
        for (size_t index = 0; index < m_entries.size(); ++index) {
            const QByteArrayView word = czechWord(m_entries[index].line());
            const size_t bit = mergeLineHash(word, m_seed) & (kBits - 1);
            if (!(bitmap[bit / 64] & (quint64(1) << (bit % 64))))
                continue;
            m_entryConflict[index] = numbers.value(word, 0);
        }
        const auto collect = [this](const DictionaryLines &lines, const std::vector<quint32> &rows,
                                 DictionaryLines Conflict::*side) {
            for (size_t row = 0; row < rows.size(); ++row) {
                if (const quint32 number = m_entryConflict[rows[row]])
                    (m_conflicts[number - 1].*side).append(lines.at(qsizetype(row)));
            }
        };
        collect(*m_base, m_baseEntry, &Conflict::baseLines);
        collect(m_user, m_userEntry, &Conflict::userLines);
        collect(m_new, m_newEntry, &Conflict::newLines);
    }

    for (size_t index = 0; index < m_entries.size(); ++index) {
        if (m_entryConflict.empty() || m_entryConflict[index] == 0)
            m_settledCount += target(quint32(index));
    }
}

quint32 VersionMerge::target(quint32 index) const
{
    const Entry &entry = m_entries[index];
    const quint32 user = entry.count[kUser];
    const quint32 fresh = entry.count[kNew];
    if (!m_entryConflict.empty() && m_entryConflict[index] != 0)
        return m_sides[m_entryConflict[index] - 1] == Side::User ? user : fresh;
    if (!m_base)
        return std::max(user, fresh);
    const quint32 base = entry.count[kBase];
    const quint32 added = std::max(user, fresh);
    return std::min({ base, user, fresh }) + (added > base ? added - base : 0);
}

void VersionMerge::resolve(qsizetype conflict, Side side)
{
    m_sides[size_t(conflict)] = side;
}

void VersionMerge::resolveAll(Side side)
{
    std::fill(m_sides.begin(), m_sides.end(), side);
}

qsizetype VersionMerge::mergedCount() const
{
    qsizetype count = m_settledCount;
    for (size_t index = 0; index < m_conflicts.size(); ++index) {
        const Conflict &conflict = m_conflicts[index];
        count += m_sides[index] == Side::User ? conflict.userLines.count() : conflict.newLines.count();
    }
    return count;
}

bool VersionMerge::changesNothing() const
{
    for (size_t index = 0; index < m_entries.size(); ++index) {
        if (target(quint32(index)) != m_entries[index].count[kUser])
            return false;
    }
    return true;
}

DictionaryLines VersionMerge::mergedLines() const
{
    struct State
    {
        quint32 wanted;
        quint32 taken;
        quint32 anchor; // where in the user's kept lines its first copy stands, plus one; 0 for none
    };
    std::vector<State> states(m_entries.size());
    for (size_t index = 0; index < m_entries.size(); ++index)
        states[index] = State { target(quint32(index)), 0, 0 };

    std::vector<quint32> kept;
    kept.reserve(m_userEntry.size());
    qsizetype bytes = 0;
    for (size_t row = 0; row < m_userEntry.size(); ++row) {
        State &state = states[m_userEntry[row]];
        if (state.taken >= state.wanted)
            continue;
        ++state.taken;
        if (state.anchor == 0)
            state.anchor = quint32(kept.size() + 1);
        kept.push_back(quint32(row));
        bytes += m_user.at(qsizetype(row)).size();
    }

    // The lines the new version brings, each with the place of the user's line it follows: in the
    // new version's order, so that a stable sort by place keeps the maker's order within a place.
    struct Brought
    {
        quint32 place;
        quint32 row;
    };
    std::vector<Brought> brought;
    quint32 place = 0;
    for (size_t row = 0; row < m_newEntry.size(); ++row) {
        State &state = states[m_newEntry[row]];
        if (state.taken < state.wanted) {
            ++state.taken;
            brought.push_back(Brought { place, quint32(row) });
            bytes += m_new.at(qsizetype(row)).size();
        } else if (state.anchor != 0) {
            place = state.anchor;
        }
    }
    std::stable_sort(
        brought.begin(), brought.end(), [](const Brought &a, const Brought &b) { return a.place < b.place; });

    DictionaryLines merged;
    merged.reserve(qsizetype(kept.size() + brought.size()), bytes);
    size_t next = 0;
    for (size_t at = 0; at <= kept.size(); ++at) {
        for (; next < brought.size() && brought[next].place == at; ++next)
            merged.append(m_new.at(brought[next].row));
        if (at < kept.size())
            merged.append(m_user.at(kept[at]));
    }
    return merged;
}

QString VersionMerge::summaryText() const
{
    QString text;
    const auto line = [&text](const QString &label, qsizetype count) {
        text += label + QStringLiteral(": ") + QString::number(count) + QLatin1Char('\n');
    };
    const auto pairs = [&text](const DictionaryLines &lines, const QString &indent) {
        if (lines.isEmpty())
            text += indent + QStringLiteral("(žádná dvojice)\n");
        for (qsizetype row = 0; row < lines.count(); ++row)
            text += indent + shownPair(lines.at(row)) + QLatin1Char('\n');
    };

    if (!m_base) {
        text += QStringLiteral("Dosud nebyla sloučena žádná verze: všechny vaše dvojice zůstávají.\n");
        line(QStringLiteral("Přidáno z nové verze"), m_counts.newAdded);
        line(QStringLiteral("Ponechány, v nové verzi nejsou"), m_counts.keptNotInNewVersion);
        line(QStringLiteral("Dvojic po sloučení"), mergedCount());
        if (!m_keptNotInNew.isEmpty()) {
            text += QStringLiteral("\nPonechány, v nové verzi nejsou:\n");
            pairs(m_keptNotInNew, QStringLiteral("  "));
        }
        return text;
    }

    line(QStringLiteral("Vaše přidané dvojice, ponechány"), m_counts.userAdded);
    line(QStringLiteral("Vaše smazané dvojice, zůstávají smazány"), m_counts.userDeleted);
    line(QStringLiteral("Vaše upravené dvojice, ponechány"), m_counts.userEdited);
    line(QStringLiteral("Přidáno v nové verzi, převzato"), m_counts.newAdded);
    line(QStringLiteral("Smazáno v nové verzi, převzato"), m_counts.newDeleted);
    line(QStringLiteral("Upraveno v nové verzi, převzato"), m_counts.newEdited);
    line(QStringLiteral("Stejné změny na obou stranách"), m_counts.sameOnBothSides);
    line(QStringLiteral("Konflikty"), m_counts.conflicts);
    line(QStringLiteral("Dvojic po sloučení"), mergedCount());
    for (size_t index = 0; index < m_conflicts.size(); ++index) {
        const Conflict &conflict = m_conflicts[index];
        text += QStringLiteral("\nKonflikt %1: „%2“ (platí %3)\n")
                    .arg(index + 1)
                    .arg(windows1250::decode(conflict.czech),
                        m_sides[index] == Side::User ? QStringLiteral("vaše verze")
                                                     : QStringLiteral("nová verze"));
        text += QStringLiteral("  Původně:\n");
        pairs(conflict.baseLines, QStringLiteral("    "));
        text += QStringLiteral("  Vaše verze:\n");
        pairs(conflict.userLines, QStringLiteral("    "));
        text += QStringLiteral("  Nová verze:\n");
        pairs(conflict.newLines, QStringLiteral("    "));
    }
    return text;
}
