#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "storage/folder/save_history.h"
#include "storage/text/dictionary_lines.h"
#include "storage/text/distinct_lines.h"

// A new version of the database merged with the user's own pairs, three ways: the base (the version
// last merged in, as it came), the user's dictionary as it is now and the new version, all forward
// lines ("czech|rudlec", windows-1250). Nothing here writes a file; the caller commits the merged
// lines as one save and keeps the new version as the next base.
//
// Lines are compared whole and counted as a multiset: a line held twice is two lines. With b, u and n
// copies of a line in the base, the user's dictionary and the new version, the merge holds
//     min(b, u, n) + max(u - b, n - b, 0)
// copies: a copy of the base stays only while both sides kept it (a deletion on either side is taken),
// and what a side added beyond the base is in the result; when both added the same line, the larger
// of the two additions counts, so the same addition made on both sides comes out once.
//
// The Czech word of a line is its text before the first "|" (empty for a line without one, as the
// main window shows such a line). A word is in conflict when both sides removed lines of it from the
// base (an edit removes the old line and adds the new one) and did not change it in the same way.
// Nothing about a conflict is guessed: the word keeps the user's lines unless the caller resolves it
// to the new version's, and every conflict is listed with both sides.
//
// Without a known base nothing the user has is lost: every current line stays, each line of the new
// version is added unless the user holds it already (copies counted, as above with b = 0), and the
// lines the new version lacks are listed as kept. There are no conflicts then.
//
// The merged lines keep the user's file order. A line the new version brings (one not taken from the
// user's copies) goes right after the nearest line before it in the new version that the merge keeps
// from the user's file, so a pair the maker replaced lands where the old one stood and a run of new pairs
// stays together in the maker's order; lines before any such line open the file.
//
// The cost is one hashing pass over each input (the user's and the new version's on a second thread
// while the base is filed), one more over the base when there are conflicts, and one over the user's
// and the new version's lines for the result: nothing is sorted, and a line is never copied until it
// goes into the result or a conflict.
class VersionMerge
{
public:
    enum class Side {
        User,
        NewVersion,
    };

    // Counts of lines (pairs), except conflicts, which are counted in words. An edit is a line removed
    // and a line added for the same Czech word; what a side removed or added for a word beyond its
    // edits counts as deleted or added. The counts of a side leave out the words in conflict.
    struct Counts
    {
        qsizetype userAdded = 0;
        qsizetype userDeleted = 0;
        qsizetype userEdited = 0;
        qsizetype newAdded = 0;
        qsizetype newDeleted = 0;
        qsizetype newEdited = 0;
        // Changes made the same way on both sides (added, deleted or edited), counted once.
        qsizetype sameOnBothSides = 0;
        qsizetype conflicts = 0;
        // Without a known base: the user's lines that the new version lacks (all kept).
        qsizetype keptNotInNewVersion = 0;
    };

    // Both sides of a word in conflict: every line of the word as each input holds it, in that
    // input's order.
    struct Conflict
    {
        QByteArray czech;
        DictionaryLines baseLines;
        DictionaryLines userLines;
        DictionaryLines newLines;
    };

    // base is nothing when no version has been merged in before. The inputs are taken over: the merge
    // keeps them for the merged lines and the conflicts.
    VersionMerge(std::optional<DictionaryLines> base, DictionaryLines user, DictionaryLines newVersion);
    ~VersionMerge();
    VersionMerge(VersionMerge &&) noexcept;
    VersionMerge &operator=(VersionMerge &&) noexcept;

    bool hasBase() const { return m_hasBase; }
    const Counts &counts() const { return m_counts; }

    // The words in conflict in Czech order of the word.
    const std::vector<Conflict> &conflicts() const { return m_conflicts; }
    Side side(qsizetype conflict) const { return m_sides[size_t(conflict)]; }
    // Gives the word of conflict the lines of side; every conflict starts on the user's side.
    void resolve(qsizetype conflict, Side side);
    void resolveAll(Side side);

    // Without a known base, the user's lines that the new version lacks, in the user's order (a line
    // the user holds more often than the new version is listed as often as it is kept beyond it).
    const DictionaryLines &keptNotInNewVersion() const { return m_keptNotInNew; }

    // The lines the merge takes from the new version, the words in conflict left out, in the new
    // version's order: the pairs it adds (an edit's new pair among them), and the user's pairs it
    // deletes (an edit's old pair among them), in the user's order.
    const DictionaryLines &takenFromNewVersion() const { return m_taken; }
    const DictionaryLines &deletedByNewVersion() const { return m_deleted; }

    // How many of the user's pairs the merge deletes, as the conflicts are resolved now: the deletions
    // taken from the new version and what a word settled by the new version holds less. An edit deletes
    // nothing here.
    qsizetype deletedPairs() const;
    // Whether that is more than a small share of the user's pairs: more than kManyDeletedPercent % of
    // them, once more than kFewDeletedPairs go. Such a merge (a wrong folder, a version cut short) is
    // not saved without the user saying so once more.
    static constexpr qsizetype kManyDeletedPercent = 5;
    static constexpr qsizetype kFewDeletedPairs = 10;
    bool deletesManyPairs() const;
    qsizetype userPairs() const { return m_user.count(); }

    // The merged forward lines with the conflicts resolved as they stand now, in the order described
    // above; mergedCount() is how many there are. changes, when given, gets what the merged lines
    // change in the user's dictionary, as diffDictionaryLines would work it out from the two.
    DictionaryLines mergedLines(SaveChanges *changes = nullptr) const;
    // The same for a caller that needs nothing more of the merge than its counts, conflicts and
    // summary: the inputs and the tables are let go once the merged lines are made, so that the commit
    // that follows does not hold them too. mergedLines and changesNothing are not to be asked after.
    DictionaryLines takeMergedLines(SaveChanges *changes);
    qsizetype mergedCount() const;
    // Whether the merge changes nothing in the user's dictionary (the order included).
    bool changesNothing() const;

    // The summary for the program (in Czech) and the tool (in English): the counts of each kind, the
    // pairs taken from the new version and the pairs it deletes, then every conflict with both sides and
    // the side it is settled by, then (without a base) the pairs kept that the new version lacks. Pairs
    // are shown as "czech - rudlec", decoded from windows-1250.
    enum class Language { Czech, English };
    QString summaryText(Language language = Language::Czech) const;

private:
    // A distinct line of the three inputs (base, user's, new version), with the copies each holds. The
    // bytes are read only while the merge is worked out: a line first seen in the base points into the
    // base, which is let go after that.
    using Entry = CountedLine<3>;
    void countLines();
    void analyseWords();
    void collectTaken();
    void collectConflicts(std::vector<QByteArrayView> &conflicted, const std::vector<quint32> &changed);
    quint32 target(quint32 entry) const;
    // mergedLines, letting go of the table of lines (spent) once it is no longer read.
    DictionaryLines mergedLines(SaveChanges *changes, std::vector<Entry> *spent) const;

    // The base is read while the merge is worked out, then let go: nothing after needs its lines.
    std::optional<DictionaryLines> m_base;
    bool m_hasBase = false;
    DictionaryLines m_user;
    DictionaryLines m_new;
    quint64 m_seed = 0;
    // The distinct lines, numbered in the order they were first met.
    std::vector<Entry> m_entries;
    // The number of every row's line, for each input.
    std::vector<quint32> m_baseEntry;
    std::vector<quint32> m_userEntry;
    std::vector<quint32> m_newEntry;
    // For each line the number of its conflict plus one, or 0; empty without conflicts.
    std::vector<quint32> m_entryConflict;
    // What the lines of words out of conflict add up to in the result.
    qsizetype m_settledCount = 0;
    Counts m_counts;
    std::vector<Conflict> m_conflicts;
    std::vector<Side> m_sides;
    DictionaryLines m_keptNotInNew;
    DictionaryLines m_taken;
    DictionaryLines m_deleted;
};
