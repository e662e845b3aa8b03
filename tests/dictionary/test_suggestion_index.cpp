#include <algorithm>
#include <map>
#include <random>

#include <QTest>

#include "dictionary/suggestion_index.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"

namespace {

PairList pairsOf(const QStringList &leftWords)
{
    QByteArray text;
    for (const QString &word : leftWords)
        text += *windows1250::encode(word) + "|x\r\n";
    PairList pairs;
    pairs.appendText(text);
    return pairs;
}

// Letters without diacritics and in small letters, by Qt's own Unicode rules.
QString folded(const QString &word)
{
    QString plain;
    for (const QChar c : word.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c.toLower();
    }
    return plain;
}

// Edits between a and b: insertions, deletions, substitutions and swaps of two neighbours, each
// letter edited once at most.
int editDistance(const QString &a, const QString &b)
{
    std::vector<std::vector<int>> d(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1)));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            int best = std::min({ d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                d[size_t(i - 1)][size_t(j - 1)] + (a[i - 1] != b[j - 1]) });
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    }
    return d[size_t(a.size())][size_t(b.size())];
}

QStringList wordsOf(const PairList &pairs, const std::vector<SuggestionIndex::Suggestion> &suggestions)
{
    QStringList words;
    for (const SuggestionIndex::Suggestion &s : suggestions)
        words << pairs.leftText(s.item);
    return words;
}

const QStringList kWords { "kočka", "kočár", "kos", "kost", "kostel", "koš", "Kos", "žlutý", "žluťoučký",
    "pták", "ptáček", "kočka", "pes", "zlato", "" };

} // namespace

class TestSuggestionIndex : public QObject
{
    Q_OBJECT

private slots:
    void suggestsInRankOrder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("firstEdits");

        // "kočár" begins with "koca", one letter less.
        QTest::newRow("no diacritics, whole word") << "kocka" << QStringList { "kočka", "kočár" } << 0;
        // Both words that begin so, in alphabetical order, before the word one letter away.
        QTest::newRow("no diacritics, a beginning")
            << "zlut" << QStringList { "žluťoučký", "žlutý", "zlato" } << 0;
        QTest::newRow("capitals, no diacritics") << "ZLUTY" << QStringList { "žlutý", "žluťoučký" } << 0;
        // "pta" (one letter less) begins both words; the whole word one swap away comes first.
        QTest::newRow("two letters swapped") << "ptka" << QStringList { "pták", "ptáček" } << 1;
        QTest::newRow("a wrong letter") << "koxka" << QStringList { "kočka" } << 1;
        QTest::newRow("a letter missing") << "kcka" << QStringList { "kočka" } << 1;
        // "kost" is one edit away, and with it every word that begins so.
        QTest::newRow("a letter too many") << "kosst" << QStringList { "kost", "kostel" } << 1;
        // Two whole words one edit away: alphabetical order decides.
        QTest::newRow("swap or wrong letter") << "kocak" << QStringList { "kočár", "kočka" } << 1;
        QTest::newRow("two edits in a longer text") << "ptacxxk" << QStringList { "ptáček" } << 2;
        // Words that fold alike come in the order of their first pairs, before longer words.
        QTest::newRow("spellings that fold alike")
            << "kos" << QStringList { "kos", "koš", "Kos", "kost", "kostel", "kočár", "kočka" } << 0;
        QTest::newRow("nothing near") << "qqqq" << QStringList {} << 0;
        QTest::newRow("two letters are matched only without diacritics") << "kx" << QStringList {} << 0;
        QTest::newRow("a letter windows-1250 lacks") << "кот" << QStringList {} << 0;
        QTest::newRow("empty text") << "" << QStringList {} << 0;
    }
    void suggestsInRankOrder()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QFETCH(int, firstEdits);
        const PairList pairs = pairsOf(kWords);
        SuggestionIndex index;
        QVERIFY(index.rebuild(pairs));
        const std::vector<SuggestionIndex::Suggestion> suggestions = index.suggestionsFor(typed, 20);
        QCOMPARE(wordsOf(pairs, suggestions), expected);
        if (!suggestions.empty())
            QCOMPARE(suggestions.front().edits, firstEdits);
    }

    void aWordOfSeveralPairsIsItsFirstPair()
    {
        const PairList pairs = pairsOf(kWords);
        SuggestionIndex index;
        QVERIFY(index.rebuild(pairs));
        const auto suggestions = index.suggestionsFor(u"kocka", 5);
        QCOMPARE(suggestions.front().item, qsizetype(0));
        for (const SuggestionIndex::Suggestion &s : suggestions)
            QVERIFY(s.item != 11);
    }

    void countLimitsTheSuggestions()
    {
        const PairList pairs = pairsOf(kWords);
        SuggestionIndex index;
        QVERIFY(index.rebuild(pairs));
        QCOMPARE(wordsOf(pairs, index.suggestionsFor(u"kos", 2)), QStringList({ "kos", "koš" }));
        QVERIFY(index.suggestionsFor(u"kos", 0).empty());
    }

    // Every distinct word whose best beginning is close enough, with its edits, against a look at every
    // beginning of every word.
    void findsWhatAFullComparisonFinds()
    {
        std::mt19937 random(20260117);
        const QString letters = QStringLiteral("abcčdeéř");
        const auto randomWord = [&](int shortest, int longest) {
            QString word;
            const int length = std::uniform_int_distribution<int>(shortest, longest)(random);
            for (int i = 0; i < length; ++i)
                word += letters[std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(random)];
            return word;
        };
        QStringList words;
        for (int i = 0; i < 400; ++i)
            words << randomWord(1, 7);
        // A capital now and then, which folds like its small letter.
        for (int i = 0; i < 400; i += 7)
            words[i] = words[i].left(1).toUpper() + words[i].mid(1);
        const PairList pairs = pairsOf(words);
        SuggestionIndex index;
        QVERIFY(index.rebuild(pairs));

        for (int round = 0; round < 300; ++round) {
            const QString typed = randomWord(1, 8);
            const QString plainTyped = folded(typed);
            std::map<qsizetype, int> expected;
            for (qsizetype item = 0; item < words.size(); ++item) {
                if (words.indexOf(words[item]) != item || words[item].isEmpty())
                    continue;
                const QString word = folded(words[item]);
                int best = 1000;
                for (qsizetype length = 1; length <= word.size(); ++length)
                    best = std::min(best, editDistance(plainTyped, word.left(length)));
                if (best <= SuggestionIndex::allowedEdits(plainTyped.size()))
                    expected[item] = best;
            }
            std::map<qsizetype, int> found;
            int lastEdits = 0;
            for (const SuggestionIndex::Suggestion &s : index.suggestionsFor(typed, 100000)) {
                QVERIFY2(found.emplace(s.item, s.edits).second, qPrintable(typed));
                QVERIFY2(s.edits >= lastEdits, qPrintable(typed));
                lastEdits = s.edits;
            }
            QVERIFY2(found == expected, qPrintable(typed));
        }
    }

    void aBuildNoLongerWantedStopsEmpty()
    {
        const PairList pairs = pairsOf(kWords);
        SuggestionIndex index;
        QVERIFY(!index.rebuild(pairs, [] { return true; }));
        QVERIFY(index.isEmpty());
        QVERIFY(index.suggestionsFor(u"kocka", 5).empty());
    }
};

QTEST_GUILESS_MAIN(TestSuggestionIndex)
#include "test_suggestion_index.moc"
