#include "editing/version_merge.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <QHash>
#include <QRandomGenerator>

#include "storage/text/huge_pages.h"
#include "storage/text/line_collation.h"
#include "storage/text/line_hash.h"
#include "storage/text/pair_line.h"
#include "storage/text/side_by_side.h"
#include "storage/text/windows1250.h"

namespace {

enum Source { kBase = 0, kUser = 1, kNew = 2 };

// Below this many lines a merge's inputs and tables sit in the caches, and a pass over them costs
// less than handing half of it to a second thread, which has to fetch what it reads from this one's.
constexpr qsizetype kLargeMergeLines = qsizetype(1) << 18;

// The Czech word of a line, as the lookup panes cut it.
inline QByteArrayView czechWord(QByteArrayView line)
{
    return SplitPairLine(line).left;
}

// The word a save's edit pairs a deleted and an added line by, as the history of saves tells edits:
// the whole line when it has no "|".
inline QByteArrayView editWord(QByteArrayView line)
{
    const PairHalves halves = SplitPairLine(line);
    return halves.hasBar ? halves.left : line;
}

// Appends indent, the pair as "czech - rudlec" (a line without "|" as it stands) and a line break.
void appendShownPair(QString &text, QStringView indent, QByteArrayView line)
{
    const PairHalves halves = SplitPairLine(line);
    const qsizetype at = text.size();
    text.resize(at + indent.size() + line.size() + (halves.hasBar ? 3 : 1));
    QChar *out = std::copy(indent.begin(), indent.end(), text.data() + at);
    if (halves.hasBar) {
        out = windows1250::decodeTo(halves.left, out);
        *out++ = u' ';
        *out++ = u'-';
        *out++ = u' ';
    }
    out = windows1250::decodeTo(halves.right, out);
    *out = u'\n';
}

// The characters the pairs of lines take in a summary, at most.
qsizetype listedCharacters(const DictionaryLines &lines)
{
    qsizetype characters = 0;
    for (qsizetype row = 0; row < lines.count(); ++row)
        characters += lines.at(row).size() + 8;
    return characters;
}

} // namespace

VersionMerge::VersionMerge(
    std::optional<DictionaryLines> base, DictionaryLines user, DictionaryLines newVersion)
    : m_base(std::move(base))
    , m_hasBase(m_base.has_value())
    , m_user(std::move(user))
    , m_new(std::move(newVersion))
    , m_seed(QRandomGenerator::global()->generate64())
{
    countLines();
    if (m_base)
        analyseWords();
    else
        m_counts.keptNotInNewVersion = m_keptNotInNew.count();
    collectTaken();
    // Every base line the merge keeps is a line of the user's or the new version's as well, and the
    // conflicts hold copies of theirs: the base and its rows are done with.
    m_base.reset();
    m_baseEntry = std::vector<quint32>();
}

DictionaryLines VersionMerge::takeMergedLines(SaveChanges *changes)
{
    DictionaryLines merged = mergedLines(changes, &m_entries);
    m_user = DictionaryLines();
    m_new = DictionaryLines();
    m_userEntry = std::vector<quint32>();
    m_newEntry = std::vector<quint32>();
    m_entryConflict = std::vector<quint32>();
    return merged;
}

void VersionMerge::collectTaken()
{
    // What each line out of conflict gains or loses against the user's copies; the first copies in
    // the new version's order are the ones taken, the last ones in the user's the ones deleted.
    std::vector<qint32> change;
    bool any = false;
    for (size_t index = 0; index < m_entries.size(); ++index) {
        if (!m_entryConflict.empty() && m_entryConflict[index] != 0)
            continue;
        const qint64 difference = qint64(target(quint32(index))) - qint64(m_entries[index].count[kUser]);
        if (difference == 0)
            continue;
        if (!any) {
            assignOnHugePages(change, m_entries.size());
            any = true;
        }
        change[index] = qint32(difference);
    }
    if (!any)
        return;
    // A line gains or loses, never both: the two passes below change different lines, side by side
    // (each reads the other's lines too, which it leaves alone whatever it finds there).
    const auto taken = [this, &change] {
        for (size_t row = 0; row < m_newEntry.size(); ++row) {
            std::atomic_ref<qint32> left(change[m_newEntry[row]]);
            if (const qint32 more = left.load(std::memory_order_relaxed); more > 0) {
                left.store(more - 1, std::memory_order_relaxed);
                m_taken.append(m_new.at(qsizetype(row)));
            }
        }
    };
    const auto deleted = [this, &change] {
        for (size_t row = m_userEntry.size(); row-- > 0;) {
            std::atomic_ref<qint32> left(change[m_userEntry[row]]);
            if (const qint32 fewer = left.load(std::memory_order_relaxed); fewer < 0) {
                left.store(fewer + 1, std::memory_order_relaxed);
                m_deleted.append(m_user.at(qsizetype(row)));
            }
        }
    };
    if (m_entries.size() >= size_t(kLargeMergeLines)) {
        runSideBySide(taken, deleted);
    } else {
        taken();
        deleted();
    }
    DictionaryLines inOrder;
    inOrder.reserve(m_deleted.count(), 0);
    for (qsizetype row = m_deleted.count(); row-- > 0;)
        inOrder.append(m_deleted.at(row));
    m_deleted = std::move(inOrder);
}

qsizetype VersionMerge::deletedPairs() const
{
    qsizetype deleted = m_counts.newDeleted;
    for (size_t index = 0; index < m_conflicts.size(); ++index) {
        if (m_sides[index] != Side::NewVersion)
            continue;
        const Conflict &conflict = m_conflicts[index];
        deleted += std::max<qsizetype>(0, conflict.userLines.count() - conflict.newLines.count());
    }
    return deleted;
}

bool VersionMerge::deletesManyPairs() const
{
    const qsizetype deleted = deletedPairs();
    return deleted > kFewDeletedPairs && deleted * 100 > m_user.count() * kManyDeletedPercent;
}

VersionMerge::~VersionMerge() = default;
VersionMerge::VersionMerge(VersionMerge &&) noexcept = default;
VersionMerge &VersionMerge::operator=(VersionMerge &&) noexcept = default;

void VersionMerge::countLines()
{
    const qsizetype baseCount = m_base ? m_base->count() : 0;
    DistinctLines<3> table(
        DistinctLines<3>::expectedLines({ baseCount, m_user.count(), m_new.count() }), m_seed);
    std::vector<quint32> *const rows[] = { &m_baseEntry, &m_userEntry, &m_newEntry };
    // The table takes one line at a time, but the hashing does not: while the base is filed here, the
    // other two inputs are hashed on a second thread; the user's and the new version's rows are then
    // looked up in two halves side by side.
    std::vector<quint64> hashes[3];
    const bool twoThreads = m_user.count() + m_new.count() >= kTwoThreadLines;
    const auto sideBySide = [twoThreads](const auto &here, const auto &there) {
        if (twoThreads) {
            runSideBySide(here, there);
        } else {
            here();
            there();
        }
    };
    // The base brings nearly every line; the other two mostly meet lines filed before them.
    const auto file = [&](const DictionaryLines &lines, int source) {
        if (table.lines().empty())
            table.file(lines, size_t(source), hashes[source], *rows[source]);
        else
            table.fileMostlyKnown(lines, size_t(source), hashes[source], *rows[source], twoThreads);
        hashes[source] = std::vector<quint64>();
    };
    if (m_base)
        hashes[kBase] = lineHashes(*m_base, m_seed, m_base->count() >= kLargeMergeLines);
    sideBySide(
        [&] {
            if (m_base)
                file(*m_base, kBase);
        },
        [&] {
            hashes[kUser] = lineHashes(m_user, m_seed);
            hashes[kNew] = lineHashes(m_new, m_seed);
        });
    file(m_user, kUser);
    file(m_new, kNew);
    m_entries = table.takeLines();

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
    // Only the lines that a side changed are looked at by word: a few thousand among a million, found
    // in two halves side by side.
    const qsizetype entries = qsizetype(m_entries.size());
    const bool twoThreads = entries >= kLargeMergeLines;
    std::vector<quint32> changedHalves[2];
    inTwoHalves(entries, twoThreads, [this, &changedHalves](qsizetype first, qsizetype last) {
        std::vector<quint32> found;
        for (qsizetype index = first; index < last; ++index) {
            const Entry &entry = m_entries[size_t(index)];
            if (entry.count[kUser] != entry.count[kBase] || entry.count[kNew] != entry.count[kBase])
                found.push_back(quint32(index));
        }
        changedHalves[first == 0 ? 0 : 1] = std::move(found);
    });
    std::vector<quint32> changed = std::move(changedHalves[0]);
    changed.insert(changed.end(), changedHalves[1].begin(), changedHalves[1].end());
    QHash<QByteArrayView, WordChange> words;
    for (const quint32 index : changed) {
        const Entry &entry = m_entries[index];
        const qint64 base = entry.count[kBase];
        const qint64 user = qint64(entry.count[kUser]) - base;
        const qint64 fresh = qint64(entry.count[kNew]) - base;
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
    if (!conflicted.empty())
        collectConflicts(conflicted, changed);

    qsizetype settled[2] = { 0, 0 };
    inTwoHalves(entries, twoThreads, [this, &settled](qsizetype first, qsizetype last) {
        qsizetype sum = 0;
        for (qsizetype index = first; index < last; ++index) {
            if (m_entryConflict.empty() || m_entryConflict[size_t(index)] == 0)
                sum += target(quint32(index));
        }
        settled[first == 0 ? 0 : 1] = sum;
    });
    m_settledCount += settled[0] + settled[1];
}

void VersionMerge::collectConflicts(
    std::vector<QByteArrayView> &conflicted, const std::vector<quint32> &changed)
{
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

    // Every line of a word in conflict belongs to it, its unchanged lines too. A changed line is known
    // by its word already; an unchanged one is in the base, which is read in its own order, so that
    // its bytes come from memory one after another. A bitmap of word hashes turns most lines away
    // before the table of words is asked, and one of slots most rows of the other two inputs.
    assignOnHugePages(m_entryConflict, m_entries.size());
    std::vector<quint64> marked((m_entries.size() + 63) / 64, 0);
    const auto mark = [this, &marked](quint32 slot, quint32 number) {
        m_entryConflict[slot] = number;
        marked[slot / 64] |= quint64(1) << (slot % 64);
    };
    for (const quint32 slot : changed) {
        if (const quint32 number = numbers.value(czechWord(m_entries[slot].line()), 0))
            mark(slot, number);
    }
    // The words in conflict by their hashes, for the base's rows: a few thousand, at hand in the cache.
    struct WordNumber
    {
        quint64 hash;
        quint32 number;
        bool operator<(const WordNumber &other) const { return hash < other.hash; }
    };
    constexpr size_t kWordBits = size_t(1) << 20;
    std::vector<quint64> wordBits(kWordBits / 64, 0);
    std::vector<WordNumber> wordNumbers;
    wordNumbers.reserve(conflicted.size());
    for (size_t index = 0; index < conflicted.size(); ++index) {
        const quint64 hash = lineHash(conflicted[index], m_seed);
        const size_t bit = hash & (kWordBits - 1);
        wordBits[bit / 64] |= quint64(1) << (bit % 64);
        wordNumbers.push_back(WordNumber { hash, quint32(index + 1) });
    }
    std::sort(wordNumbers.begin(), wordNumbers.end());
    const auto numberOf = [&wordNumbers, &conflicted](QByteArrayView word, quint64 hash) -> quint32 {
        auto it = std::lower_bound(wordNumbers.begin(), wordNumbers.end(), WordNumber { hash, 0 });
        for (; it != wordNumbers.end() && it->hash == hash; ++it) {
            if (conflicted[it->number - 1] == word)
                return it->number;
        }
        return 0;
    };
    // The words of the base are looked through in two halves side by side (the tables are only read);
    // what each half finds goes to its conflict in the rows' order.
    struct Found
    {
        quint32 row;
        quint32 number;
    };
    std::vector<Found> found[2];
    const qsizetype baseRows = m_base->count();
    const bool twoThreads = qsizetype(m_entries.size()) >= kLargeMergeLines;
    inTwoHalves(baseRows, twoThreads, [&](qsizetype first, qsizetype last) {
        std::vector<Found> hits;
        for (qsizetype row = first; row < last; ++row) {
            const QByteArrayView line = m_base->at(row);
            const void *bar = line.isEmpty() ? nullptr : std::memchr(line.data(), '|', size_t(line.size()));
            const QByteArrayView word(line.data(), bar ? static_cast<const char *>(bar) - line.data() : 0);
            const quint64 hash = lineHash(word, m_seed);
            const size_t bit = hash & (kWordBits - 1);
            if (!(wordBits[bit / 64] & (quint64(1) << (bit % 64))))
                continue;
            if (const quint32 number = numberOf(word, hash))
                hits.push_back(Found { quint32(row), number });
        }
        found[first == 0 ? 0 : 1] = std::move(hits);
    });
    std::vector<qsizetype> lines(m_conflicts.size(), 0);
    std::vector<qsizetype> bytes(m_conflicts.size(), 0);
    for (const std::vector<Found> &hits : found) {
        for (const Found &hit : hits) {
            ++lines[hit.number - 1];
            bytes[hit.number - 1] += m_base->at(hit.row).size();
        }
    }
    for (size_t index = 0; index < m_conflicts.size(); ++index)
        m_conflicts[index].baseLines.reserve(lines[index], bytes[index]);
    for (const std::vector<Found> &hits : found) {
        for (const Found &hit : hits) {
            mark(m_baseEntry[hit.row], hit.number);
            m_conflicts[hit.number - 1].baseLines.append(m_base->at(hit.row));
        }
    }
    // The user's and the new version's lines go to different sides of the conflicts: side by side.
    const auto collect = [this, &marked](const DictionaryLines &lines, const std::vector<quint32> &rows,
                             DictionaryLines Conflict::*side) {
        for (size_t row = 0; row < rows.size(); ++row) {
            const quint32 slot = rows[row];
            if (marked[slot / 64] & (quint64(1) << (slot % 64)))
                (m_conflicts[m_entryConflict[slot] - 1].*side).append(lines.at(qsizetype(row)));
        }
    };
    const auto collectUser = [&] { collect(m_user, m_userEntry, &Conflict::userLines); };
    const auto collectNew = [&] { collect(m_new, m_newEntry, &Conflict::newLines); };
    if (twoThreads) {
        runSideBySide(collectUser, collectNew);
    } else {
        collectUser();
        collectNew();
    }
}

quint32 VersionMerge::target(quint32 index) const
{
    const Entry &entry = m_entries[index];
    const quint32 user = entry.count[kUser];
    const quint32 fresh = entry.count[kNew];
    if (!m_entryConflict.empty() && m_entryConflict[index] != 0)
        return m_sides[m_entryConflict[index] - 1] == Side::User ? user : fresh;
    if (!m_hasBase)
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

DictionaryLines VersionMerge::mergedLines(SaveChanges *changes) const
{
    return mergedLines(changes, nullptr);
}

DictionaryLines VersionMerge::mergedLines(SaveChanges *changes, std::vector<Entry> *spent) const
{
    struct State
    {
        quint32 wanted;
        quint32 taken;
        quint32 anchor; // where in the user's kept lines its first copy stands, plus one; 0 for none
    };
    std::vector<State> states;
    assignOnHugePages(states, m_entries.size());
    inTwoHalves(qsizetype(m_entries.size()), qsizetype(m_entries.size()) >= kLargeMergeLines,
        [this, &states](qsizetype first, qsizetype last) {
            for (qsizetype index = first; index < last; ++index)
                states[size_t(index)] = State { target(quint32(index)), 0, 0 };
        });
    // Nothing below reads the table: a merge that is spent lets it go before the merged lines are made.
    if (spent)
        *spent = std::vector<Entry>();

    std::vector<quint32> kept;
    kept.reserve(m_userEntry.size());
    std::vector<quint32> deletedRows;
    qsizetype bytes = 0;
    // A file in an order of its own (a dialog's save sorts it) meets its lines all over the table:
    // each is fetched a little ahead.
    constexpr size_t kAhead = 16;
    for (size_t row = 0; row < m_userEntry.size(); ++row) {
        if (row + kAhead < m_userEntry.size())
            __builtin_prefetch(states.data() + m_userEntry[row + kAhead], 1);
        State &state = states[m_userEntry[row]];
        if (state.taken >= state.wanted) {
            if (changes)
                deletedRows.push_back(quint32(row));
            continue;
        }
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
        if (row + kAhead < m_newEntry.size())
            __builtin_prefetch(states.data() + m_newEntry[row + kAhead], 1);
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
    // A file in an order of its own (a dialog's save sorts it) has its lines all over its buffer.
    constexpr size_t kLineAhead = 8;
    for (size_t at = 0; at <= kept.size(); ++at) {
        if (at + kLineAhead < kept.size())
            m_user.prefetchLine(kept[at + kLineAhead]);
        for (; next < brought.size() && brought[next].place == at; ++next)
            merged.append(m_new.at(brought[next].row));
        if (at < kept.size())
            merged.append(m_user.at(kept[at]));
    }
    if (changes) {
        // A deleted and an added line of one Czech word make an edit, paired in their order.
        *changes = SaveChanges();
        QHash<QByteArrayView, std::vector<quint32>> deletedByWord;
        for (auto it = deletedRows.rbegin(); it != deletedRows.rend(); ++it)
            deletedByWord[editWord(m_user.at(*it))].push_back(*it);
        std::vector<bool> edited(deletedRows.empty() ? 0 : m_userEntry.size(), false);
        for (const Brought &line : brought) {
            const QByteArrayView added = m_new.at(line.row);
            auto found = deletedByWord.find(editWord(added));
            if (found != deletedByWord.end() && !found->empty()) {
                const quint32 old = found->back();
                found->pop_back();
                edited[old] = true;
                changes->editedOld.append(m_user.at(old));
                changes->editedNew.append(added);
            } else {
                changes->added.append(added);
            }
        }
        for (const quint32 row : deletedRows) {
            if (!edited[row])
                changes->deleted.append(m_user.at(row));
        }
    }
    return merged;
}

QString VersionMerge::summaryText(Language language) const
{
    const bool czech = language == Language::Czech;
    const auto say = [czech](const char *inCzech, const char *inEnglish) {
        return czech ? QString::fromUtf8(inCzech) : QString::fromUtf8(inEnglish);
    };
    QString text;
    // The pairs listed make up nearly all of the text, and the conflicts of a large merge list
    // hundreds of thousands: room for all of them is made at once, and each is decoded in place.
    qsizetype listed
        = listedCharacters(m_taken) + listedCharacters(m_deleted) + listedCharacters(m_keptNotInNew);
    for (const Conflict &conflict : m_conflicts)
        listed += listedCharacters(conflict.baseLines) + listedCharacters(conflict.userLines)
            + listedCharacters(conflict.newLines) + 256;
    text.reserve(listed + 4096);
    const auto line = [&text](const QString &label, qsizetype count) {
        text += label + QStringLiteral(": ") + QString::number(count) + QLatin1Char('\n');
    };
    const auto pairs = [&text, &say](const DictionaryLines &lines, QStringView indent) {
        if (lines.isEmpty()) {
            text += indent;
            text += say("(žádná dvojice)", "(no pair)") + QLatin1Char('\n');
        }
        for (qsizetype row = 0; row < lines.count(); ++row)
            appendShownPair(text, indent, lines.at(row));
    };
    const auto list = [&text, &pairs](const QString &caption, const DictionaryLines &lines) {
        if (lines.isEmpty())
            return;
        text += QLatin1Char('\n') + caption + QStringLiteral(":\n");
        pairs(lines, u"  ");
    };

    if (!m_hasBase) {
        text += say("Dosud nebyla sloučena žádná verze: všechny vaše dvojice zůstávají.\n",
            "No version has been merged before: every pair of yours stays.\n");
        line(say("Přidáno z nové verze", "Added from the new version"), m_counts.newAdded);
        line(say("Ponechány, v nové verzi nejsou", "Kept, not in the new version"),
            m_counts.keptNotInNewVersion);
        line(say("Dvojic po sloučení", "Pairs after the merge"), mergedCount());
        list(say("Převzato z nové verze", "Taken from the new version"), m_taken);
        list(say("Ponechány, v nové verzi nejsou", "Kept, not in the new version"), m_keptNotInNew);
        return text;
    }

    line(say("Vaše přidané dvojice, ponechány", "Your added pairs, kept"), m_counts.userAdded);
    line(say("Vaše smazané dvojice, zůstávají smazány", "Your deleted pairs, stay deleted"),
        m_counts.userDeleted);
    line(say("Vaše upravené dvojice, ponechány", "Your edited pairs, kept"), m_counts.userEdited);
    line(say("Přidáno v nové verzi, převzato", "Added in the new version, taken"), m_counts.newAdded);
    line(say("Smazáno v nové verzi, převzato", "Deleted in the new version, taken"), m_counts.newDeleted);
    line(say("Upraveno v nové verzi, převzato", "Edited in the new version, taken"), m_counts.newEdited);
    line(say("Stejné změny na obou stranách", "Same changes on both sides"), m_counts.sameOnBothSides);
    line(say("Konflikty", "Conflicts"), m_counts.conflicts);
    line(say("Dvojic po sloučení", "Pairs after the merge"), mergedCount());
    list(say("Převzato z nové verze", "Taken from the new version"), m_taken);
    list(say("Smazáno podle nové verze", "Deleted as in the new version"), m_deleted);
    for (size_t index = 0; index < m_conflicts.size(); ++index) {
        const Conflict &conflict = m_conflicts[index];
        const bool user = m_sides[index] == Side::User;
        if (czech)
            text += QStringLiteral("\nKonflikt %1: „%2“ (platí %3)\n")
                        .arg(index + 1)
                        .arg(windows1250::decode(conflict.czech),
                            user ? QStringLiteral("vaše verze") : QStringLiteral("nová verze"));
        else
            text += QStringLiteral("\nConflict %1: \"%2\" (settled by %3)\n")
                        .arg(index + 1)
                        .arg(windows1250::decode(conflict.czech),
                            user ? QStringLiteral("your version") : QStringLiteral("the new version"));
        text += say("  Původně:\n", "  Before:\n");
        pairs(conflict.baseLines, u"    ");
        text += say("  Vaše verze:\n", "  Your version:\n");
        pairs(conflict.userLines, u"    ");
        text += say("  Nová verze:\n", "  New version:\n");
        pairs(conflict.newLines, u"    ");
    }
    return text;
}
