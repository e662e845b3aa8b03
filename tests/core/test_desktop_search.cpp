// What the desktop's search gets from the dictionary's indexes, without a bus in between.
#include <memory>

#include <QFile>
#include <QTest>

#include "core/desktop_search.h"
#include "dictionary/completion_index.h"
#include "dictionary/suggestion_index.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

// One direction with the indexes the loaded dictionary builds over it.
struct Direction
{
    // An empty list still rebuilds both indexes, over no pairs, so a Direction without lines can
    // stand for a side that finds nothing.
    explicit Direction(const QStringList &lines = {})
    {
        // The extra line end closes the last line. An empty list is kept out, as it would
        // otherwise append one blank line. Because of value(), the lines of a row may hold only
        // characters windows-1250 has; a foreign one belongs among the terms.
        if (!lines.isEmpty())
            pairs.appendText(windows1250::encode(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).value());
        // The indexes are made from the pairs as they stand now, so the text has to be appended
        // before.
        completion.rebuild(pairs);
        suggestions.rebuild(pairs);
    }
    // The lambda captures this, so the Direction must stay alive and in place for as long as a
    // DesktopSearch made from the result may call it.
    DirectionIndexes indexes() const
    {
        // The return type is spelled out to keep this a reference; without it the lambda would
        // return a copy of the index.
        return { pairs, completion, [this]() -> const SuggestionIndex & { return suggestions; } };
    }

    // Declared before the indexes built over it, so it is destroyed after them.
    PairList pairs;
    CompletionIndex completion;
    SuggestionIndex suggestions;
};

// Callers pass named locals, not temporaries, because the search reaches back into both directions
// while it answers.
DesktopSearch searchOver(const Direction &forward, const Direction &reverse)
{
    return DesktopSearch(forward.indexes(), reverse.indexes());
}

// Each result as "word - translation", the Rudlec ones marked with "<".
QStringList shown(const std::vector<DesktopSearch::Result> &results)
{
    // The id and the exact and suggested flags are left out, so a test that cares about them
    // compares them itself.
    QStringList lines;
    for (const DesktopSearch::Result &result : results)
        lines.append((result.reverse ? QStringLiteral("< ") : QString()) + result.word + QStringLiteral(" - ")
            + result.translation);
    return lines;
}

} // namespace

class TestDesktopSearch : public QObject
{
    Q_OBJECT

private slots:
    void findsWordsOfBothDirections_data()
    {
        QTest::addColumn<QStringList>("forward");
        QTest::addColumn<QStringList>("reverse");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QStringList>("expected");

        // Pes stands after pesan here, so the expected pes, Pes, pesan is not the order of the
        // lines: both exact words have to be moved ahead of the longer one.
        const QStringList forward
            = { "kos|ptáček", "pes|hafan", "pesan|čokl", "Pes|hafík", "žlutý|zlaťák", "bez|nic" };
        // Not a plain mirror of the forward list: pesík has no forward pair, and gives "pes" a
        // match in this direction too.
        const QStringList reverse
            = { "čokl|pesan", "hafan|pes", "hafík|Pes", "nic|bez", "pesík|pejsek", "zlaťák|žlutý" };
        QTest::newRow("exact ones first, both cases")
            << forward << reverse << QStringList { "pes" }
            << QStringList { "pes - hafan", "Pes - hafík", "pesan - čokl", "< pesík - pejsek" };
        QTest::newRow("without diacritics")
            << forward << reverse << QStringList { "ZLUT" } << QStringList { "žlutý - zlaťák" };
        QTest::newRow("with diacritics where the word has none")
            << forward << reverse << QStringList { "běz" } << QStringList { "bez - nic" };
        // The terms count together as one beginning: "dobry" and "de" reach dobrý den, while
        // dobrý, which fits the first term alone, stays out.
        QTest::newRow("terms as GNOME Shell splits them")
            << QStringList { "dobrý den|čus", "dobrý|fajn" } << QStringList() << QStringList { "dobry", "de" }
            << QStringList { "dobrý den - čus" };
        // hafan and pesan end in "an", which must not count, and the term brings no suggestions
        // either.
        QTest::newRow("only the start of a word")
            << forward << reverse << QStringList { "an" } << QStringList();
        QTest::newRow("blanks around")
            << forward << reverse << QStringList { " kos " } << QStringList { "kos - ptáček" };
        QTest::newRow("a word of two pairs, both")
            << QStringList { "kos|ptáček", "kosa|sekáč", "Kos|Kosák", "kos|zpěvák" } << QStringList()
            << QStringList { "kos" }
            << QStringList { "kos - ptáček", "Kos - Kosák", "kos - zpěvák", "kosa - sekáč" };
        // One empty term, not an empty list: it must not pass for the beginning of every word.
        QTest::newRow("nothing typed") << forward << reverse << QStringList { "" } << QStringList();
        // The bar divides word from translation in the stored text, so "pes|h" must not match
        // across it into pes|hafan.
        QTest::newRow("a bar is in no word")
            << forward << reverse << QStringList { "pes|h" } << QStringList();
        QTest::newRow("a character windows-1250 lacks")
            << forward << reverse << QStringList { "日本" } << QStringList();
        // The bare pes would be the exact match but has no translation, so only pesan is shown.
        QTest::newRow("a line without a bar") << QStringList { "pes", "pesan|čokl" } << QStringList()
                                              << QStringList { "pes" } << QStringList { "pesan - čokl" };

        QStringList many;
        QStringList manyReverse;
        // Twelve pairs a direction are more than an answer holds, so either could fill it alone.
        // The padded digits make sorted order and line order the same.
        for (int i = 0; i < 12; ++i) {
            many.append(QStringLiteral("ab%1|x%1").arg(i, 2, 10, QLatin1Char('0')));
            manyReverse.append(QStringLiteral("abr%1|y%1").arg(i, 2, 10, QLatin1Char('0')));
        }
        QTest::newRow("ten at most, both directions in turn")
            << many << manyReverse << QStringList { "ab" }
            << QStringList { "ab00 - x00", "< abr00 - y00", "ab01 - x01", "< abr01 - y01", "ab02 - x02",
                   "< abr02 - y02", "ab03 - x03", "< abr03 - y03", "ab04 - x04", "< abr04 - y04" };
        // The reverse direction runs out after its one word, and the forward one gives the other
        // nine, ab00 to ab08.
        QTest::newRow("one direction fills the rest")
            << many << QStringList { "abr|y" } << QStringList { "ab" }
            << QStringList { "ab00 - x00", "< abr - y", "ab01 - x01", "ab02 - x02", "ab03 - x03",
                   "ab04 - x04", "ab05 - x05", "ab06 - x06", "ab07 - x07", "ab08 - x08" };
    }

    void findsWordsOfBothDirections()
    {
        QFETCH(QStringList, forward);
        QFETCH(QStringList, reverse);
        QFETCH(QStringList, terms);
        QFETCH(QStringList, expected);
        // Named, so that both outlive the search below.
        const Direction forwardPairs(forward);
        const Direction reversePairs(reverse);
        const DesktopSearch search = searchOver(forwardPairs, reversePairs);

        const std::vector<DesktopSearch::Result> results = search.find(terms);
        QCOMPARE(shown(results), expected);
        // Every id names its own pair again.
        for (const DesktopSearch::Result &result : results) {
            // Goes through the same search object, so the id is resolved against unchanged pairs;
            // anIdOutlivesAReload covers changed ones.
            const std::optional<DesktopSearch::Result> again = search.resultFor(result.id);
            QVERIFY(again);
            QCOMPARE(again->word, result.word);
            QCOMPARE(again->translation, result.translation);
            QCOMPARE(again->reverse, result.reverse);
        }
    }

    // The demo dictionary as the desktop meets it: a word typed without its diacritics, or misspelt so
    // that it begins no word, finds the pair meant first.
    void theDemoAnswersWhatWasMeant_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("first");
        // Whether the results come from the search for similar words and not from words that begin
        // with what was typed.
        QTest::addColumn<bool>("suggested");
        // Not a suggestion: without its diacritics kočka begins with "kocka".
        QTest::newRow("without diacritics") << "kocka"
                                            << "kočka - čičina" << false;
        QTest::newRow("two letters swapped, a Rudlec word") << "hafna"
                                                            << "< hafan - pes" << true;
        QTest::newRow("a letter missing") << "zlty"
                                          << "žlutý - kanárkový" << true;
    }

    void theDemoAnswersWhatWasMeant()
    {
        QFETCH(QString, typed);
        QFETCH(QString, first);
        QFETCH(bool, suggested);
        QFile demo(QStringLiteral(VUVEDIDA_SAMPLE_TEXT));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        const QStringList lines
            = QString::fromUtf8(demo.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList swapped;
        // kos|ptáček becomes ptáček|kos. Everything after the first bar moves to the front.
        for (const QString &line : lines)
            swapped.append(
                line.section(QLatin1Char('|'), 1) + QLatin1Char('|') + line.section(QLatin1Char('|'), 0, 0));
        const Direction forward(lines);
        const Direction reverse(swapped);

        const std::vector<DesktopSearch::Result> results = searchOver(forward, reverse).find(typed);
        QVERIFY(!results.empty());
        QVERIFY(results.size() <= size_t(DesktopSearch::kMaxResults));
        QCOMPARE(shown(results).first(), first);
        // One flag is expected of the whole answer: suggestions are not mixed with words that
        // begin as typed.
        for (const DesktopSearch::Result &result : results)
            QCOMPARE(result.suggested, suggested);
    }

    void anIdOutlivesAReload_data()
    {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("expected"); // empty: the id names nothing any more

        QTest::newRow("same place") << QStringList { "kos|ptáček", "pes|hafan" } << "pes - hafan";
        // Position 1 now holds kos and pes stands at 3 with another translation. The id still
        // finds it, since it carries the word but not the translation.
        QTest::newRow("moved") << QStringList { "ahoj|čau", "kos|ptáček", "les|hvozd", "pes|štěkna" }
                               << "pes - štěkna";
        QTest::newRow("deleted") << QStringList { "kos|ptáček" } << "";
        // Position 1 now holds pesan, which merely begins with the word of the id; that is not
        // enough.
        QTest::newRow("another word in its place") << QStringList { "kos|ptáček", "pesan|čokl" } << "";
    }

    void anIdOutlivesAReload()
    {
        QFETCH(QStringList, after);
        QFETCH(QString, expected);
        const Direction before({ "kos|ptáček", "pes|hafan" });
        const Direction none;
        const QString id = searchOver(before, none).find(QStringLiteral("pes")).at(0).id;

        const Direction reloaded(after);
        const std::optional<DesktopSearch::Result> result = searchOver(reloaded, none).resultFor(id);
        // No result becomes a null string, which compares equal to the empty one in the rows.
        QCOMPARE(result ? result->word + QStringLiteral(" - ") + result->translation : QString(), expected);
    }

    void foreignIdsNameNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("no direction") << "x1:pes";
        QTest::newRow("no position") << "f:pes";
        QTest::newRow("no word") << "f1";
        QTest::newRow("position out of range, word absent") << "f99:lev";
    }

    void foreignIdsNameNothing()
    {
        QFETCH(QString, id);
        // pes is at position 1 here, so "x1:pes" and "f:pes" would name a pair if the word alone
        // were enough.
        const Direction forward({ "kos|ptáček", "pes|hafan" });
        const Direction reverse({ "hafan|pes", "ptáček|kos" });
        QVERIFY(!searchOver(forward, reverse).resultFor(id));
    }
};

QTEST_GUILESS_MAIN(TestDesktopSearch)
#include "test_desktop_search.moc"
