/*
 * Checks VersionMerge, the three-way merge of a base, the user's lines and a new version's lines,
 * by holding its results against a second, simpler merge computed on sorted multisets. Small
 * tables of Czech pairs pin down conflicts, line order, summary text and repeated resolving, while
 * seeded random and large inputs go through the same comparison. A typical test builds the three
 * inputs, works out the expected answer with reference(), runs VersionMerge, settles some
 * conflicts and compares counts, conflict words and merged lines. Multisets forget the order of
 * rows but keep the number of copies, so order is tested apart, on plain lists. The reference has
 * to be told which words were resolved to the new version, or it keeps the user's lines for them.
 */
#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>

#include <QRandomGenerator>
#include <QTest>

#include "editing/version_merge.h"
#include "storage/text/windows1250.h"
#include "support/file_bytes.h"

namespace {

// The merge worked out from its rules on plain multisets of whole lines, word by word: slow and
// obviously right, for the real merge to be held against.
using Bag = std::multiset<QByteArray>;

// Takes the text before the first bar. A line with no bar gives the empty word, so "bez svislice"
// and "|prázdné" are grouped together and can conflict with each other, and "kos||3" still belongs
// to "kos".
QByteArray wordOf(const QByteArray &line)
{
    const qsizetype bar = line.indexOf('|');
    return line.first(bar < 0 ? 0 : bar);
}

// Drops the row order but keeps each copy of a repeated line, so two results compare equal when
// they hold the same lines the same number of times.
Bag bagOf(const DictionaryLines &lines)
{
    Bag bag;
    for (qsizetype row = 0; row < lines.count(); ++row)
        bag.insert(lines.at(row).toByteArray());
    return bag;
}

// Copies count: a line held m times in a and n times in b comes out max(m - n, 0) times. The std
// set algorithms need both ranges sorted the same way, which the multisets give by their iteration
// order.
Bag minus(const Bag &a, const Bag &b)
{
    Bag out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// Keeps the smaller number of copies: 2 in a and 1 in b give 1.
Bag intersection(const Bag &a, const Bag &b)
{
    Bag out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// Keeps the larger number of copies, not the total: 2 in a and 1 in b give 2. This is what lets
// the same addition made on both sides come out once.
Bag unite(const Bag &a, const Bag &b)
{
    Bag out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// Adds the copies up, unlike unite(): 2 in a and 1 in b give 3. It joins groups that were counted
// separately, such as kept base lines and added ones.
Bag sum(const Bag &a, const Bag &b)
{
    Bag out = a;
    out.insert(b.begin(), b.end());
    return out;
}

// The expected answer for one merge, in the form the tests compare: lines as a multiset, conflicts
// as a set of words in byte order.
struct Reference
{
    Bag merged;
    std::set<QByteArray> conflicts;
    VersionMerge::Counts counts;
    // Filled only when there is no base. With a base it stays empty, and the tests then expect
    // keptNotInNewVersion() of the merge to be empty too.
    Bag keptNotInNew;
};

// The lines of a single word on the three sides. A side that lacks the word has an empty bag, so a
// deleted word and a brand new one need no special case.
struct Sides
{
    Bag base, user, fresh;
};

// words resolvedToNew take the new version's lines; every other conflict keeps the user's.
Reference reference(const std::optional<Bag> &base, const Bag &user, const Bag &fresh,
    const std::set<QByteArray> &resolvedToNew)
{
    // Without a base nothing can be called a deletion, so the result is the union of both sides
    // and no conflict arises. For example, two copies of "pes|čokl" in user and one in fresh leave
    // two in the result, and the surplus copy is listed in keptNotInNew.
    Reference answer;
    if (!base) {
        answer.merged = unite(user, fresh);
        answer.keptNotInNew = minus(user, fresh);
        answer.counts.keptNotInNewVersion = qsizetype(answer.keptNotInNew.size());
        answer.counts.newAdded = qsizetype(minus(fresh, user).size());
        return answer;
    }
    // Conflicts are decided per word, not per line, so the lines are first grouped by word. A word
    // enters the map when at least one of the three sides holds it.
    std::map<QByteArray, Sides> words;
    for (const QByteArray &line : *base)
        words[wordOf(line)].base.insert(line);
    for (const QByteArray &line : user)
        words[wordOf(line)].user.insert(line);
    for (const QByteArray &line : fresh)
        words[wordOf(line)].fresh.insert(line);
    // Pairs removed lines with added ones of the same word as edits, and counts only the remainder
    // as deletions or additions. One line removed and two added give 1 edit, 0 deletions and 1
    // addition.
    const auto tally = [](const Bag &removed, const Bag &added, qsizetype &deleted, qsizetype &edited,
                           qsizetype &addedCount) {
        const qsizetype edits = qsizetype(std::min(removed.size(), added.size()));
        edited += edits;
        deleted += qsizetype(removed.size()) - edits;
        addedCount += qsizetype(added.size()) - edits;
    };
    for (const auto &[word, sides] : words) {
        // The four differences respect copies: with two copies of "kos|pták" in the base and one
        // with the user, userRemoved holds one copy.
        const Bag userRemoved = minus(sides.base, sides.user);
        const Bag userAdded = minus(sides.user, sides.base);
        const Bag newRemoved = minus(sides.base, sides.fresh);
        const Bag newAdded = minus(sides.fresh, sides.base);
        const bool same = userRemoved == newRemoved && userAdded == newAdded;
        // A conflict needs a removal on both sides and a difference between the two changes. If
        // both delete "pes|hafan" but only the new version adds "pes|punťa", the removals agree
        // and the additions do not, so the whole word conflicts. Additions on one side against
        // removals on the other pass through.
        if (!userRemoved.empty() && !newRemoved.empty() && !same) {
            answer.conflicts.insert(word);
            // A conflict is settled for the whole word: one side's lines are taken as they are,
            // including those the other side never touched. The early continue keeps the word out
            // of the added, deleted and edited counts, so it shows only in the conflict count.
            const Bag &chosen = resolvedToNew.count(word) ? sides.fresh : sides.user;
            answer.merged.insert(chosen.begin(), chosen.end());
            continue;
        }
        // A base line stays when both kept it; a line out of the base is in when either side has it.
        const Bag kept = intersection(intersection(sides.base, sides.user), sides.fresh);
        // Additions are joined by unite(), so a line both sides added is not doubled, then put on
        // top of the kept copies by sum(). With base "pes|hafan", user "pes|hafan" and "pes|čokl",
        // and fresh "pes|punťa", kept is empty and the result is "pes|čokl" and "pes|punťa".
        const Bag merged = sum(kept, unite(userAdded, newAdded));
        answer.merged.insert(merged.begin(), merged.end());
        if (same) {
            // One line removed and one added within a word count as a single shared change, hence
            // the larger of the two sizes and not their sum. An untouched word also gets here,
            // with both sizes 0, and adds nothing.
            answer.counts.sameOnBothSides += qsizetype(std::max(userRemoved.size(), userAdded.size()));
        } else {
            tally(userRemoved, userAdded, answer.counts.userDeleted, answer.counts.userEdited,
                answer.counts.userAdded);
            tally(newRemoved, newAdded, answer.counts.newDeleted, answer.counts.newEdited,
                answer.counts.newAdded);
        }
    }
    answer.counts.conflicts = qsizetype(answer.conflicts.size());
    return answer;
}

// Compares field by field, so a failure names the count that differs. A failed QCOMPARE returns
// from this helper only; the calling test goes on, already marked as failed.
void compareCounts(const VersionMerge::Counts &actual, const VersionMerge::Counts &expected)
{
    QCOMPARE(actual.userAdded, expected.userAdded);
    QCOMPARE(actual.userDeleted, expected.userDeleted);
    QCOMPARE(actual.userEdited, expected.userEdited);
    QCOMPARE(actual.newAdded, expected.newAdded);
    QCOMPARE(actual.newDeleted, expected.newDeleted);
    QCOMPARE(actual.newEdited, expected.newEdited);
    QCOMPARE(actual.sameOnBothSides, expected.sameOnBothSides);
    QCOMPARE(actual.conflicts, expected.conflicts);
    QCOMPARE(actual.keptNotInNewVersion, expected.keptNotInNewVersion);
}

// Keeps the rows in their order, for tests where order matters. Decoded strings let QCOMPARE print
// the first differing element as readable Czech.
QStringList decoded(const DictionaryLines &lines)
{
    QStringList out;
    for (qsizetype row = 0; row < lines.count(); ++row)
        out << windows1250::decode(lines.at(row));
    return out;
}

// The lines come out in the byte order of the multiset, so decoded(bagOf(x)) gives equal lists for
// equal contents however the rows of x were arranged.
QStringList decoded(const Bag &bag)
{
    QStringList out;
    for (const QByteArray &line : bag)
        out << windows1250::decode(line);
    return out;
}

// Byte order again, which is not the Czech order: "chata" comes before "cibule" here.
QStringList decoded(const std::set<QByteArray> &words)
{
    QStringList out;
    for (const QByteArray &word : words)
        out << windows1250::decode(word);
    return out;
}

// A line of the table's "no base" rows.
const QStringList kNoBase = { QStringLiteral("<žádný základ>") };

// Tells a missing base from an empty one. The marker list becomes nullopt, while an empty
// QStringList becomes a base with no lines, against which each user line counts as an addition.
std::optional<DictionaryLines> baseOf(const QStringList &lines)
{
    if (lines == kNoBase)
        return std::nullopt;
    return cp1250Lines(lines);
}

} // namespace

// Qt Test runs each slot once for each row its _data partner adds, and a slot without a partner
// once. The slots share no members, so each run builds its own merge from its own inputs.
class TestVersionMerge : public QObject
{
    Q_OBJECT

private slots:
    // The conflicts column is compared both with the reference, which sorts by bytes, and with the
    // merge, which sorts in Czech order. A row with several conflicts therefore needs words that
    // both orders agree on, as with "f" and "h".
    void mergeFollowsTheRules_data()
    {
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("fresh");
        // Words in conflict that the caller settles by the new version's lines.
        QTest::addColumn<QStringList>("toNew");
        // The words in conflict, as a reader of the rules sees them.
        QTest::addColumn<QStringList>("conflicts");

        const QStringList base = { "kos|pták", "pes|hafan", "dům|barák", "řeka|čůra" };
        QTest::newRow("user adds") << base
                                   << QStringList { "kos|pták", "pes|hafan", "dům|barák", "řeka|čůra",
                                          "žába|kvák" }
                                   << base << QStringList() << QStringList();
        QTest::newRow("user deletes") << base << QStringList { "kos|pták", "dům|barák", "řeka|čůra" } << base
                                      << QStringList() << QStringList();
        QTest::newRow("user edits") << base
                                    << QStringList { "kos|pták", "pes|čokl", "dům|barák", "řeka|čůra" }
                                    << base << QStringList() << QStringList();
        QTest::newRow("new adds") << base << base
                                  << QStringList { "kos|pták", "pes|hafan", "ďas|čert", "dům|barák",
                                         "řeka|čůra" }
                                  << QStringList() << QStringList();
        QTest::newRow("new deletes") << base << base << QStringList { "kos|pták", "pes|hafan", "řeka|čůra" }
                                     << QStringList() << QStringList();
        QTest::newRow("new edits") << base << base
                                   << QStringList { "kos|pták", "pes|hafan", "dům|kvartýr", "řeka|čůra" }
                                   << QStringList() << QStringList();
        // The changes touch separate words, so both sets go in: the user edits "kos", deletes
        // "pes" and adds "nový", the new version edits "dům", deletes "řeka" and adds "ďas". Four
        // lines remain: "kos|ptáček", "dům|kvartýr", "nový|nováček" and "ďas|čert".
        QTest::newRow("both change other words")
            << base << QStringList { "kos|ptáček", "dům|barák", "řeka|čůra", "nový|nováček" }
            << QStringList { "kos|pták", "pes|hafan", "dům|kvartýr", "ďas|čert" } << QStringList()
            << QStringList();

        const QStringList dog = { "pes|hafan", "kos|pták" };
        QTest::newRow("edited both ways")
            << dog << QStringList { "pes|čokl", "kos|pták" } << QStringList { "pes|punťa", "kos|pták" }
            << QStringList() << QStringList { "pes" };
        QTest::newRow("edited both ways, new side")
            << dog << QStringList { "pes|čokl", "kos|pták" } << QStringList { "pes|punťa", "kos|pták" }
            << QStringList { "pes" } << QStringList { "pes" };
        // A deletion against an edit conflicts just as two edits do, since both sides removed
        // "pes|hafan". The chosen side may have no lines for the word at all, as in the rows below
        // where the user deleted it.
        QTest::newRow("user edits, new deletes")
            << dog << QStringList { "pes|čokl", "kos|pták" } << QStringList { "kos|pták" } << QStringList()
            << QStringList { "pes" };
        QTest::newRow("user deletes, new edits")
            << dog << QStringList { "kos|pták" } << QStringList { "pes|punťa", "kos|pták" } << QStringList()
            << QStringList { "pes" };
        QTest::newRow("user deletes, new edits, new side")
            << dog << QStringList { "kos|pták" } << QStringList { "pes|punťa", "kos|pták" }
            << QStringList { "pes" } << QStringList { "pes" };
        const QStringList twoDogs = { "pes|hafan", "pes|čokl", "kos|pták" };
        // The user removed "pes|hafan" and the new version "pes|čokl". Taken line by line, both
        // would vanish and the word with them; as the removals differ, the word goes to conflict
        // instead.
        QTest::newRow("each side deletes another line of a word")
            << twoDogs << QStringList { "pes|čokl", "kos|pták" } << QStringList { "pes|hafan", "kos|pták" }
            << QStringList() << QStringList { "pes" };
        QTest::newRow("both delete a line, the new version adds one")
            << twoDogs << QStringList { "pes|čokl", "kos|pták" }
            << QStringList { "pes|čokl", "pes|punťa", "kos|pták" } << QStringList() << QStringList { "pes" };
        // Seen word by word, the user's edit is a deletion under "pes" and an addition under
        // "psík". Only "pes" conflicts; "psík|hafan" is added whichever side wins.
        QTest::newRow("an edit that changes the Czech word against an edit")
            << dog << QStringList { "psík|hafan", "kos|pták" } << QStringList { "pes|punťa", "kos|pták" }
            << QStringList() << QStringList { "pes" };
        // Additions alone never conflict: the user's addition stays beside the new version's change.
        QTest::newRow("user adds to a word the new version edits")
            << dog << QStringList { "pes|hafan", "pes|čokl", "kos|pták" }
            << QStringList { "pes|punťa", "kos|pták" } << QStringList() << QStringList();
        // The new version removed nothing here, so there is no conflict. The user's removal of
        // "pes|hafan" holds, and "pes|čokl" and "pes|punťa" both end up in the result.
        QTest::newRow("user edits a word the new version adds to")
            << dog << QStringList { "pes|čokl", "kos|pták" }
            << QStringList { "pes|hafan", "pes|punťa", "kos|pták" } << QStringList() << QStringList();

        // The new version lists the edited pair in another place. A move within the file is no
        // change, so the two edits still count as the same.
        QTest::newRow("the same edit on both sides")
            << dog << QStringList { "pes|čokl", "kos|pták" } << QStringList { "kos|pták", "pes|čokl" }
            << QStringList() << QStringList();
        QTest::newRow("the same deletion on both sides")
            << dog << QStringList { "kos|pták" } << QStringList { "kos|pták" } << QStringList()
            << QStringList();
        QTest::newRow("the same addition on both sides")
            << dog << QStringList { "pes|hafan", "kos|pták", "žába|kvák" }
            << QStringList { "žába|kvák", "pes|hafan", "kos|pták" } << QStringList() << QStringList();

        // These rows check that copies are counted, not just presence. The user's third copy gives
        // two kept plus one added; one copy dropped by the user leaves min(2, 1, 2) = 1.
        const QStringList doubled = { "kos|pták", "kos|pták", "pes|hafan" };
        QTest::newRow("user adds a third copy")
            << doubled << QStringList { "kos|pták", "kos|pták", "pes|hafan", "kos|pták" } << doubled
            << QStringList() << QStringList();
        QTest::newRow("user drops one copy") << doubled << QStringList { "kos|pták", "pes|hafan" } << doubled
                                             << QStringList() << QStringList();
        QTest::newRow("both drop one copy")
            << doubled << QStringList { "kos|pták", "pes|hafan" } << QStringList { "pes|hafan", "kos|pták" }
            << QStringList() << QStringList();
        // Both sides removed the same line but a different number of copies, one against two, so
        // the changes are not equal and "kos" conflicts.
        QTest::newRow("user drops one copy, new drops both")
            << doubled << QStringList { "kos|pták", "pes|hafan" } << QStringList { "pes|hafan" }
            << QStringList() << QStringList { "kos" };
        // The word is new on both sides, with two copies against one. The result takes the larger
        // number, 2, not 3.
        QTest::newRow("both add the same line twice and once")
            << dog << QStringList { "pes|hafan", "kos|pták", "ryba|žbluňk", "ryba|žbluňk" }
            << QStringList { "pes|hafan", "ryba|žbluňk", "kos|pták" } << QStringList() << QStringList();

        // The lines "bez svislice", "|prázdné" and "|jiné" all fall under the empty word. The user
        // removed the first, the new version the second, so the empty word itself is in conflict.
        QTest::newRow("lines without a bar and empty words")
            << QStringList { "bez svislice", "|prázdné", "kos|pták" }
            << QStringList { "|prázdné", "kos|pták" } << QStringList { "bez svislice", "|jiné", "kos|pták" }
            << QStringList() << QStringList { "" };

        // The user edits b, deletes c and adds x; the new version edits d and e and adds z; both
        // add y. The words f and h conflict, f goes to "f|67" and h keeps the user's "h|8". With
        // the untouched a and g the result has ten lines.
        QTest::newRow("every kind at once, one conflict to the new side")
            << QStringList { "a|1", "b|2", "c|3", "d|4", "e|5", "f|6", "g|7", "h|8", "h|9" }
            << QStringList { "a|1", "b|22", "d|4", "e|5", "f|66", "g|7", "h|8", "x|0", "y|0" }
            << QStringList { "a|1", "b|2", "c|3", "d|44", "e|55", "f|67", "g|7", "h|9", "y|0", "z|0" }
            << QStringList { "f" } << QStringList { "f", "h" };

        // The union has six lines, because the user's second "pes|čokl" survives. That copy and
        // "dům|barák" are the two lines kept though not in the new version, and "pes|hafan" and
        // "ďas|čert" are the two added.
        QTest::newRow("no base") << kNoBase << QStringList { "kos|pták", "pes|čokl", "pes|čokl", "dům|barák" }
                                 << QStringList { "kos|pták", "pes|hafan", "pes|čokl", "ďas|čert" }
                                 << QStringList() << QStringList();
        QTest::newRow("no base, nothing of the user's yet")
            << kNoBase << QStringList() << QStringList { "kos|pták", "pes|hafan", "kos|pták" }
            << QStringList() << QStringList();
        QTest::newRow("no base, an empty new version") << kNoBase << QStringList { "kos|pták", "kos|pták" }
                                                       << QStringList() << QStringList() << QStringList();
        // Differs from having no base: "pes|čokl" is an addition made on both sides and counts as
        // the same change, while "kos" counts as the user's addition and "ďas" as the new
        // version's.
        QTest::newRow("an empty base")
            << QStringList() << QStringList { "kos|pták", "pes|čokl" }
            << QStringList { "pes|čokl", "ďas|čert" } << QStringList() << QStringList();
    }

    // Runs one table row through the reference and through the merge, then checks the lists, the
    // merged lines and the changes reported for the history. Merged lines are compared as
    // multisets here; their order belongs to mergedLinesKeepTheUsersOrder().
    void mergeFollowsTheRules()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, user);
        QFETCH(QStringList, fresh);
        QFETCH(QStringList, toNew);
        QFETCH(QStringList, conflicts);

        const std::optional<DictionaryLines> baseLines = baseOf(base);
        std::set<QByteArray> resolvedToNew;
        for (const QString &word : toNew)
            resolvedToNew.insert(cp1250(word));
        std::optional<Bag> baseBag;
        if (baseLines)
            baseBag = bagOf(*baseLines);
        const Reference expected
            = reference(baseBag, bagOf(cp1250Lines(user)), bagOf(cp1250Lines(fresh)), resolvedToNew);
        // Checks the reference itself against the handwritten column before the merge is looked
        // at, so a mistake in the model cannot pass as a rule.
        QCOMPARE(decoded(expected.conflicts), conflicts);

        VersionMerge merge(baseLines, cp1250Lines(user), cp1250Lines(fresh));
        QCOMPARE(merge.hasBase(), baseLines.has_value());
        compareCounts(merge.counts(), expected.counts);
        QStringList listed;
        for (const VersionMerge::Conflict &conflict : merge.conflicts())
            listed << windows1250::decode(conflict.czech);
        QCOMPARE(listed, conflicts);
        QCOMPARE(decoded(bagOf(merge.keptNotInNewVersion())), decoded(expected.keptNotInNew));

        for (qsizetype index = 0; index < qsizetype(merge.conflicts().size()); ++index) {
            // Each conflict must start on the user's side, which is why only the words listed in
            // toNew are resolved. The index given to side() and resolve() is the position in
            // conflicts().
            QCOMPARE(merge.side(index), VersionMerge::Side::User);
            if (resolvedToNew.count(merge.conflicts()[size_t(index)].czech))
                merge.resolve(index, VersionMerge::Side::NewVersion);
        }
        const DictionaryLines merged = merge.mergedLines();
        QCOMPARE(decoded(bagOf(merged)), decoded(expected.merged));
        QCOMPARE(merge.mergedCount(), merged.count());
        QCOMPARE(merge.changesNothing(), merged == cp1250Lines(user));

        // What the merge hands the history is what the history would find between the two dictionaries,
        // and the pairs it lists as taken and deleted (out of conflict) are those changes.
        SaveChanges changes;
        // Asking for the changes as well must not alter the lines returned.
        QCOMPARE(merge.mergedLines(&changes), merged);
        const SaveChanges diffed = diffDictionaryLines(cp1250Lines(user), merged);
        QCOMPARE(decoded(bagOf(changes.added)), decoded(bagOf(diffed.added)));
        QCOMPARE(decoded(bagOf(changes.deleted)), decoded(bagOf(diffed.deleted)));
        QCOMPARE(decoded(bagOf(changes.editedOld)), decoded(bagOf(diffed.editedOld)));
        QCOMPARE(decoded(bagOf(changes.editedNew)), decoded(bagOf(diffed.editedNew)));
        // A conflict settled by the new version also changes the user's lines, but the taken and
        // deleted lists leave conflicts out. The lists can be held against the changes only when
        // there is no conflict.
        if (merge.conflicts().empty()) {
            // An edit is listed as two lines, its new text as taken and its old text as deleted,
            // so the edited halves are appended before comparing.
            DictionaryLines added = changes.added;
            added.appendLines(changes.editedNew);
            DictionaryLines deleted = changes.deleted;
            deleted.appendLines(changes.editedOld);
            QCOMPARE(decoded(bagOf(merge.takenFromNewVersion())), decoded(bagOf(added)));
            QCOMPARE(decoded(bagOf(merge.deletedByNewVersion())), decoded(bagOf(deleted)));
        }
    }

    // Each conflict shows every line of its word on the three sides, in each one's order.
    void conflictShowsBothSidesOfTheWord()
    {
        // The user drops "pes|hafan" and adds "pes|punťa" while the new version drops "pes|čokl",
        // so "pes" conflicts. The expected lists also hold lines only one side touched, and
        // "kos|pták" stays out of them.
        VersionMerge merge(cp1250Lines({ "pes|hafan", "kos|pták", "pes|čokl" }),
            cp1250Lines({ "pes|čokl", "kos|pták", "pes|punťa" }), cp1250Lines({ "kos|pták", "pes|hafan" }));
        QCOMPARE(merge.conflicts().size(), size_t(1));
        const VersionMerge::Conflict &conflict = merge.conflicts().front();
        QCOMPARE(conflict.czech, cp1250(QStringLiteral("pes")));
        QCOMPARE(decoded(conflict.baseLines), QStringList({ "pes|hafan", "pes|čokl" }));
        QCOMPARE(decoded(conflict.userLines), QStringList({ "pes|čokl", "pes|punťa" }));
        QCOMPARE(decoded(conflict.newLines), QStringList({ "pes|hafan" }));
    }

    // All four words are edited differently on both sides, so each one conflicts. Czech sorts "č"
    // after "c" and "ch" after "h"; plain byte order would give "chata", "cibule", "hrad", "čáp".
    void conflictsComeInCzechOrder()
    {
        VersionMerge merge(cp1250Lines({ "chata|a", "hrad|a", "cibule|a", "čáp|a" }),
            cp1250Lines({ "chata|b", "hrad|b", "cibule|b", "čáp|b" }),
            cp1250Lines({ "chata|c", "hrad|c", "cibule|c", "čáp|c" }));
        QStringList words;
        for (const VersionMerge::Conflict &conflict : merge.conflicts())
            words << windows1250::decode(conflict.czech);
        QCOMPARE(words, QStringList({ "cibule", "čáp", "hrad", "chata" }));
    }

    void mergedLinesKeepTheUsersOrder_data()
    {
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("fresh");
        QTest::addColumn<bool>("toNew");
        QTest::addColumn<QStringList>("merged");

        const QStringList base = { "a|1", "b|2", "c|3", "d|4" };
        // The user's file is in an order of its own (as a dialog sorts it); a replaced pair lands where
        // the old one stood, a new pair after the one it follows in the new version.
        QTest::newRow("replaced and added in place")
            << base << QStringList { "d|4", "c|3", "a|1", "b|2", "x|9" }
            << QStringList { "a|1", "b|22", "c|3", "n|5", "d|4" } << false
            << QStringList { "d|4", "c|3", "n|5", "a|1", "b|22", "x|9" };
        // "0|0" has no line before it in the new version, so it goes to the very start. Each of
        // the m lines follows the one before it, which keeps the run in sequence after "b|2".
        QTest::newRow("a run of new pairs in the maker's order, and one before everything")
            << base << base << QStringList { "0|0", "a|1", "b|2", "m|1", "m|2", "m|3", "c|3", "d|4" } << false
            << QStringList { "0|0", "a|1", "b|2", "m|1", "m|2", "m|3", "c|3", "d|4" };
        QTest::newRow("a conflict on the user's side keeps the user's line in place")
            << base << QStringList { "b|x", "a|1", "c|3", "d|4" }
            << QStringList { "a|1", "b|y", "c|3", "d|4" } << false
            << QStringList { "b|x", "a|1", "c|3", "d|4" };
        // The user's "b|x" stood first, but its replacement does not inherit that place: "b|y"
        // follows "a|1" in the new version and so lands after "a|1".
        QTest::newRow("a conflict on the new side puts the new line where the maker has it")
            << base << QStringList { "b|x", "a|1", "c|3", "d|4" }
            << QStringList { "a|1", "b|y", "c|3", "d|4" } << true
            << QStringList { "a|1", "b|y", "c|3", "d|4" };
        // The user has "c|3" before "a|1". "d|4" follows "c|3" and "b|2" follows "a|1", each
        // beside its neighbour from the new version, and "u|0", which only the user has, stays
        // last.
        QTest::newRow("no base: the new version's pairs after their neighbours")
            << kNoBase << QStringList { "c|3", "a|1", "u|0" } << QStringList { "a|1", "b|2", "c|3", "d|4" }
            << false << QStringList { "c|3", "d|4", "a|1", "b|2", "u|0" };
    }

    // Compares plain lists without bagOf(), so a line in the wrong place fails. Conflicts must be
    // settled before mergedLines() is called, as the result follows the sides chosen at that
    // moment.
    void mergedLinesKeepTheUsersOrder()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, user);
        QFETCH(QStringList, fresh);
        QFETCH(bool, toNew);
        QFETCH(QStringList, merged);
        VersionMerge merge(baseOf(base), cp1250Lines(user), cp1250Lines(fresh));
        if (toNew)
            merge.resolveAll(VersionMerge::Side::NewVersion);
        QCOMPARE(decoded(merge.mergedLines()), merged);
    }

    // A conflict can be settled one way and then the other; the merged lines follow each choice.
    void resolvingAgainGivesTheLinesOfTheSideChosen()
    {
        VersionMerge merge(cp1250Lines({ "pes|hafan", "kos|pták" }), cp1250Lines({ "pes|čokl", "kos|pták" }),
            cp1250Lines({ "pes|punťa", "kos|pták" }));
        QCOMPARE(decoded(merge.mergedLines()), QStringList({ "pes|čokl", "kos|pták" }));
        merge.resolve(0, VersionMerge::Side::NewVersion);
        QCOMPARE(decoded(merge.mergedLines()), QStringList({ "pes|punťa", "kos|pták" }));
        merge.resolve(0, VersionMerge::Side::User);
        QCOMPARE(decoded(merge.mergedLines()), QStringList({ "pes|čokl", "kos|pták" }));
        // Back on the user's side the result is the user's own dictionary again, so the earlier
        // switch to the new version must leave no trace.
        QVERIFY(merge.changesNothing());
    }

    // The expected texts are compared whole, including blank lines, indents and the final line
    // break. In the first row the user's edit of "pes" is counted as a conflict and not among the
    // edited pairs, and the three pairs left are "pes|čokl", "žába|kvák" and "ďas|čert".
    void summaryTextInCzech_data()
    {
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("fresh");
        QTest::addColumn<bool>("toNew");
        QTest::addColumn<QString>("summary");

        QTest::newRow("with a base") << QStringList { "pes|hafan", "kos|pták", "dům|barák" }
                                     << QStringList { "pes|čokl", "kos|pták", "žába|kvák" }
                                     << QStringList { "pes|punťa", "dům|barák", "ďas|čert" } << false
                                     << QStringLiteral("Vaše přidané dvojice, ponechány: 1\n"
                                                       "Vaše smazané dvojice, zůstávají smazány: 1\n"
                                                       "Vaše upravené dvojice, ponechány: 0\n"
                                                       "Přidáno v nové verzi, převzato: 1\n"
                                                       "Smazáno v nové verzi, převzato: 1\n"
                                                       "Upraveno v nové verzi, převzato: 0\n"
                                                       "Stejné změny na obou stranách: 0\n"
                                                       "Konflikty: 1\n"
                                                       "Dvojic po sloučení: 3\n"
                                                       "\n"
                                                       "Převzato z nové verze:\n"
                                                       "  ďas - čert\n"
                                                       "\n"
                                                       "Smazáno podle nové verze:\n"
                                                       "  kos - pták\n"
                                                       "\n"
                                                       "Konflikt 1: „pes“ (platí vaše verze)\n"
                                                       "  Původně:\n"
                                                       "    pes - hafan\n"
                                                       "  Vaše verze:\n"
                                                       "    pes - čokl\n"
                                                       "  Nová verze:\n"
                                                       "    pes - punťa\n");
        // The two lines taken for "pes" appear only under the conflict, so the added count stays 0
        // and the sections for taken and deleted pairs are left out. A side without lines for the
        // word prints a placeholder.
        QTest::newRow("a conflict settled by the new version, a word deleted")
            << QStringList { "pes|hafan" } << QStringList() << QStringList { "pes|punťa", "pes|čokl" } << true
            << QStringLiteral("Vaše přidané dvojice, ponechány: 0\n"
                              "Vaše smazané dvojice, zůstávají smazány: 0\n"
                              "Vaše upravené dvojice, ponechány: 0\n"
                              "Přidáno v nové verzi, převzato: 0\n"
                              "Smazáno v nové verzi, převzato: 0\n"
                              "Upraveno v nové verzi, převzato: 0\n"
                              "Stejné změny na obou stranách: 0\n"
                              "Konflikty: 1\n"
                              "Dvojic po sloučení: 2\n"
                              "\n"
                              "Konflikt 1: „pes“ (platí nová verze)\n"
                              "  Původně:\n"
                              "    pes - hafan\n"
                              "  Vaše verze:\n"
                              "    (žádná dvojice)\n"
                              "  Nová verze:\n"
                              "    pes - punťa\n"
                              "    pes - čokl\n");
        // The user's three lines plus "ďas|čert" make four. A line without a bar is printed as it
        // stands, with no dash put in.
        QTest::newRow("no base") << kNoBase << QStringList { "kos|pták", "bez svislice", "pes|čokl" }
                                 << QStringList { "pes|čokl", "ďas|čert" } << false
                                 << QStringLiteral("Dosud nebyla sloučena žádná verze: všechny vaše dvojice "
                                                   "zůstávají.\n"
                                                   "Přidáno z nové verze: 1\n"
                                                   "Ponechány, v nové verzi nejsou: 2\n"
                                                   "Dvojic po sloučení: 4\n"
                                                   "\n"
                                                   "Převzato z nové verze:\n"
                                                   "  ďas - čert\n"
                                                   "\n"
                                                   "Ponechány, v nové verzi nejsou:\n"
                                                   "  kos - pták\n"
                                                   "  bez svislice\n");
    }

    void summaryTextInCzech()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, user);
        QFETCH(QStringList, fresh);
        QFETCH(bool, toNew);
        QFETCH(QString, summary);
        VersionMerge merge(baseOf(base), cp1250Lines(user), cp1250Lines(fresh));
        if (toNew)
            merge.resolveAll(VersionMerge::Side::NewVersion);
        QCOMPARE(merge.summaryText(), summary);
    }

    // Three inputs that share few lines hold many more distinct lines than any one of them: the merge
    // must keep count of all of them, however it files them.
    void inputsThatShareLittle_data()
    {
        QTest::addColumn<bool>("withBase");
        QTest::newRow("with a base") << true;
        QTest::newRow("no base") << false;
    }

    // Base, user and fresh hold 3000, 3300 and 7000 lines but nearly 12000 distinct ones between
    // them, so space reckoned from the largest input alone would not hold them.
    void inputsThatShareLittle()
    {
        QFETCH(bool, withBase);
        // Spreads the lines over 97 words, about 31 to a word at 3000 lines. The number after the
        // bar grows with i, so no line repeats within one call; a different step gives mostly
        // different lines for the same words.
        const auto lines = [](const char *word, int count, int step) {
            QByteArrayList list;
            for (int i = 0; i < count; ++i)
                list.append(
                    QByteArray(word) + QByteArray::number(i % 97) + '|' + QByteArray::number(i * step));
            return DictionaryLines::fromList(list);
        };
        DictionaryLines base = lines("kos", 3000, 1);
        DictionaryLines user = lines("kos", 300, 1);
        user.appendLines(lines("pes", 3000, 2));
        // Only 11 of these 3000 lines also occur in the base, those where i is a multiple of 97
        // and i * 3 is below 3000. With the base in use, each of the 97 "kos" words is cut down
        // differently by both sides and so conflicts.
        DictionaryLines fresh = lines("kos", 3000, 3);
        fresh.appendLines(lines("pes", 1000, 2));
        fresh.appendLines(lines("ďas", 3000, 1));
        std::optional<Bag> baseBag;
        if (withBase)
            baseBag = bagOf(base);
        // No word is resolved to the new version, matching the merge below, where the conflicts
        // stay on the user's side.
        const Reference expected = reference(baseBag, bagOf(user), bagOf(fresh), {});
        VersionMerge merge(withBase ? std::optional<DictionaryLines>(base) : std::nullopt, user, fresh);
        compareCounts(merge.counts(), expected.counts);
        QVERIFY(bagOf(merge.mergedLines()) == expected.merged);
        QVERIFY(bagOf(merge.keptNotInNewVersion()) == expected.keptNotInNew);
    }

    // Many small merges drawn at random from a few words and meanings, so that lines are held many
    // times over, words share lines on every side and some lines have no "|" or nothing at all: the
    // merge, however it files the lines, gives what the rules give, and hands the history what the
    // history would find. One large merge draws from so many words and meanings that the table of
    // lines outgrows the caches and is looked up by two threads at once: lines held in both halves of
    // a version, lines the base lacks in both halves, conflicts all over the base.
    void randomMergesFollowTheRules_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("moreWords");
        QTest::addColumn<int>("meanings");
        // Each seed is run with and without a base, for 200 rounds of fewer than 40 lines. Five
        // words with six meanings each make repeated lines and clashing changes frequent.
        for (quint32 seed = 1; seed <= 6; ++seed) {
            QTest::addRow("seed %u, with a base", seed) << seed << true << 200 << 40 << 0 << 6;
            QTest::addRow("seed %u, no base", seed) << seed << false << 200 << 40 << 0 << 6;
        }
        QTest::addRow("large, with a base") << quint32(7) << true << 1 << 400000 << 2000 << 1000;
        QTest::addRow("large, no base") << quint32(8) << false << 1 << 400000 << 2000 << 1000;
    }

    // In each round it draws a base, derives the user's and the new version's lines from it
    // separately, settles random conflicts and compares the outcome with the reference.
    void randomMergesFollowTheRules()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, withBase);
        QFETCH(int, rounds);
        QFETCH(int, largest);
        QFETCH(int, moreWords);
        QFETCH(int, meanings);
        // The fixed seed makes the draws repeatable. Each draw moves the generator on, so adding
        // or reordering one changes the inputs of what follows in that row.
        QRandomGenerator random(seed);
        // The last two entries make awkward lines: the empty word gives "|3" or an empty line, and
        // "kos|" gives "kos||3", which still counts under "kos".
        QByteArrayList words = { "kos", "pes", cp1250(QStringLiteral("dům")), "", "kos|" };
        for (int more = 0; more < moreWords; ++more)
            words.append(cp1250(QStringLiteral("slovo%1").arg(more)));
        const auto line = [&random, &words, meanings]() -> QByteArray {
            const int roll = random.bounded(20);
            const QByteArray word = words[random.bounded(int(words.size()))];
            if (roll == 0)
                return word; // no "|", or nothing at all
            return word + '|' + QByteArray::number(random.bounded(meanings));
        };
        // Of ten equal rolls, 0 drops the line, 1 replaces it with a random one, 2 keeps it and
        // adds another, and the rest keep it. The shuffle at the end shows that the contents of
        // the merge do not depend on the order of rows.
        const auto changedFrom = [&random, &line](const QByteArrayList &from) {
            QByteArrayList out;
            for (const QByteArray &kept : from) {
                const int roll = random.bounded(10);
                if (roll == 0)
                    continue;
                out.append(roll == 1 ? line() : kept);
                if (roll == 2)
                    out.append(line());
            }
            std::shuffle(out.begin(), out.end(), std::mt19937(random.generate()));
            return out;
        };
        for (int round = 0; round < rounds; ++round) {
            QByteArrayList base;
            // A single round uses the full size; many rounds draw it from 0 up to largest - 1, so
            // an empty base comes up too.
            const int size = rounds == 1 ? largest : random.bounded(largest);
            for (int i = 0; i < size; ++i)
                base.append(line());
            const DictionaryLines user = DictionaryLines::fromList(changedFrom(base));
            const DictionaryLines fresh = DictionaryLines::fromList(changedFrom(base));
            // The base is drawn even when the row runs without one. It is then only withheld from
            // both the merge and the reference, so the two versions still have plenty in common.
            std::optional<Bag> baseBag;
            if (withBase)
                baseBag = bagOf(DictionaryLines::fromList(base));

            VersionMerge merge(
                withBase ? std::optional(DictionaryLines::fromList(base)) : std::nullopt, user, fresh);
            std::set<QByteArray> toNew;
            for (qsizetype index = 0; index < qsizetype(merge.conflicts().size()); ++index) {
                // Settles about half the conflicts for the new version and notes their words, so
                // that the reference can make the same choice.
                if (random.bounded(2)) {
                    merge.resolve(index, VersionMerge::Side::NewVersion);
                    toNew.insert(merge.conflicts()[size_t(index)].czech);
                }
            }
            const Reference expected = reference(baseBag, bagOf(user), bagOf(fresh), toNew);
            // Checked after resolving, unlike in the table test: the counts must stay the same
            // whichever side a conflict is given to.
            compareCounts(merge.counts(), expected.counts);
            // Collected into a set because the merge lists conflicts in Czech order and the
            // reference in byte order.
            std::set<QByteArray> listed;
            for (const VersionMerge::Conflict &conflict : merge.conflicts())
                listed.insert(conflict.czech);
            QCOMPARE(decoded(listed), decoded(expected.conflicts));
            QCOMPARE(decoded(bagOf(merge.keptNotInNewVersion())), decoded(expected.keptNotInNew));
            SaveChanges changes;
            const DictionaryLines merged = merge.mergedLines(&changes);
            QCOMPARE(decoded(bagOf(merged)), decoded(expected.merged));
            QCOMPARE(merge.mergedCount(), merged.count());
            QCOMPARE(merge.changesNothing(), merged == user);
            // The lines added and deleted, and how many of them pair up as edits, are the history's;
            // which copy of a line held twice pairs with which is not told apart here.
            const SaveChanges diffed = diffDictionaryLines(user, merged);
            QCOMPARE(decoded(sum(bagOf(changes.added), bagOf(changes.editedNew))),
                decoded(sum(bagOf(diffed.added), bagOf(diffed.editedNew))));
            QCOMPARE(decoded(sum(bagOf(changes.deleted), bagOf(changes.editedOld))),
                decoded(sum(bagOf(diffed.deleted), bagOf(diffed.editedOld))));
            QCOMPARE(changes.editedOld.count(), diffed.editedOld.count());
            // Edits are stored as two lists of equal length, one with the old lines and one with
            // the new.
            QCOMPARE(changes.editedNew.count(), changes.editedOld.count());
        }
    }

    // Real size: a dictionary of 150 000 pairs, the user's 1 000 changes and a new version with 5 000,
    // some of them the user's own changes again and some against them. Whatever the merge settles,
    // nothing the user made is lost unless the user gives a conflict to the new version.
    void nothingOfTheUsersIsLostAtRealSize_data()
    {
        QTest::addColumn<bool>("halfToNew");
        QTest::newRow("conflicts on the user's side") << false;
        QTest::newRow("every other conflict to the new version") << true;
    }

    // Builds a base, applies two partly overlapping lists of changes to it, merges, and checks the
    // result twice: against the reference, and by counting copies of each line straight from the
    // inputs.
    void nothingOfTheUsersIsLostAtRealSize()
    {
        QFETCH(bool, halfToNew);
        QRandomGenerator random(20240611);
        // In windows-1250 each letter is one byte, so picking a random byte gives a whole letter,
        // accented or not.
        const QByteArray letters = cp1250(QStringLiteral("abcdeéěfghiíjklmnňoóprřsštťuúůvyýzž"));
        const auto word = [&random, &letters](int length) {
            QByteArray text;
            for (int i = 0; i < length; ++i)
                text += letters[random.bounded(int(letters.size()))];
            return text;
        };
        const auto pair
            = [&word, &random] { return word(3 + random.bounded(8)) + '|' + word(3 + random.bounded(8)); };

        QByteArrayList base;
        base.reserve(150000);
        while (base.size() < 150000) {
            // Rolls 0 to 2 give an existing word another meaning, roll 3 repeats a whole pair, and
            // the others make a fresh pair. The base must not be empty for the first two, as they
            // copy from it.
            const int roll = random.bounded(100);
            if (roll < 3 && !base.isEmpty()) // another meaning of a word already there
                base.append(wordOf(base[random.bounded(int(base.size()))]) + '|' + word(5));
            else if (roll < 4 && !base.isEmpty()) // a pair held twice
                base.append(base[random.bounded(int(base.size()))]);
            else
                base.append(pair());
        }

        // One change to a list: a pair added, one deleted or one edited (in its right or its Czech word).
        struct Change
        {
            qsizetype row; // -1 for an addition
            QByteArray line; // empty for a deletion
        };
        // Draws one of four kinds with equal chance. Rows always refer to the list passed in, so
        // changes drawn together can be applied later in one go.
        const auto changeOf = [&](const QByteArrayList &lines) {
            const int kind = random.bounded(4);
            if (kind == 0)
                return Change { -1, pair() };
            const qsizetype row = random.bounded(int(lines.size()));
            if (kind == 1)
                return Change { row, QByteArray() };
            if (kind == 2)
                return Change { row, wordOf(lines[row]) + '|' + word(6) };
            // mid() starts at the bar, so only the Czech word is replaced: "pes|hafan" keeps
            // "|hafan" behind seven new letters.
            return Change { row, word(7) + lines[row].mid(wordOf(lines[row]).size()) };
        };
        // Works on its own copy of the lines. Edits go in while the row numbers still hold,
        // deletions are gathered for later, and additions are appended last so that they shift
        // nothing.
        const auto applied = [](QByteArrayList lines, const std::vector<Change> &changes) {
            QByteArrayList added;
            std::set<qsizetype> deleted;
            for (const Change &change : changes) {
                if (change.row < 0)
                    added.append(change.line);
                else if (change.line.isEmpty())
                    deleted.insert(change.row);
                else
                    lines[change.row] = change.line;
            }
            // Deletes from the highest row down, because removing a row renumbers those after it.
            // With rows 2 and 5 to go, taking out 5 first leaves 2 where it was.
            for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
                lines.removeAt(*it);
            return lines + added;
        };

        std::vector<Change> userChanges;
        std::set<qsizetype> touched;
        while (userChanges.size() < 1000) {
            const Change change = changeOf(base);
            // Allows at most one change to a base row and draws again on a repeat; otherwise an
            // edit of a row could be lost to its deletion. Additions have row -1 and skip the
            // check.
            if (change.row >= 0 && !touched.insert(change.row).second)
                continue;
            userChanges.push_back(change);
        }
        std::vector<Change> newChanges;
        std::set<qsizetype> newTouched;
        for (size_t index = 0; index < 300; ++index) { // the user's own changes, made again by the maker
            if (userChanges[index].row < 0 || newTouched.insert(userChanges[index].row).second)
                newChanges.push_back(userChanges[index]);
        }
        for (size_t index = 300; index < 500; ++index) { // against the user's: another edit of the same pair
            const Change &mine = userChanges[index];
            // Additions have no base row to contradict and are passed over. For the others the new
            // version puts a nine-letter meaning where the user deleted the pair or edited it
            // otherwise, so both sides remove the same line with different results.
            if (mine.row >= 0 && newTouched.insert(mine.row).second)
                newChanges.push_back(Change { mine.row, wordOf(base[mine.row]) + '|' + word(9) });
        }
        // Fills up with independent changes. Rows the new version has already changed are skipped,
        // but rows the user changed are not, so more conflicts can arise by chance.
        while (newChanges.size() < 5000) {
            const Change change = changeOf(base);
            if (change.row >= 0 && !newTouched.insert(change.row).second)
                continue;
            newChanges.push_back(change);
        }
        QByteArrayList user = applied(base, userChanges);
        // A dialog's save leaves the user's file in an order of its own.
        std::sort(user.begin(), user.end());
        const QByteArrayList fresh = applied(base, newChanges);

        VersionMerge merge(DictionaryLines::fromList(base), DictionaryLines::fromList(user),
            DictionaryLines::fromList(fresh));
        std::set<QByteArray> toNew;
        if (halfToNew) {
            // Conflicts 0, 2, 4 and so on go to the new version, the others stay with the user.
            for (qsizetype index = 0; index < qsizetype(merge.conflicts().size()); index += 2) {
                merge.resolve(index, VersionMerge::Side::NewVersion);
                toNew.insert(merge.conflicts()[size_t(index)].czech);
            }
        }
        const DictionaryLines merged = merge.mergedLines();

        const Bag baseBag = bagOf(DictionaryLines::fromList(base));
        const Bag userBag = bagOf(DictionaryLines::fromList(user));
        const Bag freshBag = bagOf(DictionaryLines::fromList(fresh));
        const Reference expected = reference(baseBag, userBag, freshBag, toNew);
        // Makes sure the drawn data really holds enough conflicts and shared changes, so the
        // comparisons below cannot pass on inputs that hardly test them. About three quarters of
        // the 200 opposing changes are not additions, which gives some 150 conflicts.
        QVERIFY(expected.conflicts.size() >= 100);
        QVERIFY(expected.counts.sameOnBothSides >= 200);
        compareCounts(merge.counts(), expected.counts);
        const Bag mergedBag = bagOf(merged);
        QVERIFY(mergedBag == expected.merged);
        QCOMPARE(merge.mergedCount(), merged.count());

        // What the user added or edited in is there; what the user deleted stays out, unless the new
        // version added it again on its own.
        std::map<QByteArray, std::array<qsizetype, 4>> counts; // base, user, new, merged
        // The map creates a missing entry with four zeros, so a line absent from one side simply
        // counts 0 there.
        const auto tally = [&counts](const Bag &bag, size_t side) {
            for (const QByteArray &line : bag)
                ++counts[line][side];
        };
        tally(baseBag, 0);
        tally(userBag, 1);
        tally(freshBag, 2);
        tally(mergedBag, 3);
        qsizetype userAdditions = 0;
        qsizetype userDeletions = 0;
        for (const auto &[line, count] : counts) {
            // For a word given to the new version the user's lines are meant to give way, so the
            // promise below does not cover it.
            if (toNew.count(wordOf(line)))
                continue;
            if (count[1] > count[0]) {
                ++userAdditions;
                // Only the user's surplus over the base is demanded, since the new version may
                // have removed the base copies. With 1 in the base and 2 with the user, at least 1
                // must remain.
                QVERIFY2(count[3] >= count[1] - count[0], line.constData());
            }
            if (count[1] < count[0]) {
                ++userDeletions;
                // The merge may exceed the user's number only by copies the new version added
                // itself. With 2 in the base, 1 with the user and 3 in the new version, the limit
                // is 1 + 1 = 2.
                QVERIFY2(
                    count[3] <= count[1] + std::max<qsizetype>(count[2] - count[0], 0), line.constData());
            }
        }
        // An edit counts as both an addition and a deletion here, so 1000 changes of four equal
        // kinds give about 750 of each before the skipped words. The limits prove that the loop
        // checked a good number of lines.
        QVERIFY(userAdditions >= 500);
        QVERIFY(userDeletions >= 500);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVersionMerge)
#include "test_version_merge.moc"
