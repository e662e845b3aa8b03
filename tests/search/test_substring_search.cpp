#include <random>

#include <QTest>

#include "search/substring_search.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"
#include "support/fake_dictionary.h"

namespace {

QByteArray bytes(const QString &text)
{
    return windows1250::encode(text).value();
}

QList<qsizetype> found(const PairList &pairs, const QString &needle, bool caseSensitive)
{
    const std::vector<qsizetype> indices = findPairsContaining(pairs, bytes(needle), caseSensitive);
    return QList<qsizetype>(indices.begin(), indices.end());
}

// The word as a reader sees it without diacritics: decomposed, the combining marks dropped.
QString withoutMarks(const QString &word)
{
    QString plain;
    for (const QChar c : word.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    return plain;
}

} // namespace

class TestSubstringSearch : public QObject
{
    Q_OBJECT

private slots:
    void findsPairs_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QList<qsizetype>>("expected");

        const QStringList animals { "pes|hafan", "kočka|mňau" };
        QTest::newRow("in the Czech word") << animals << "oč" << false << QList<qsizetype> { 1 };
        QTest::newRow("only in the Rudlec word") << animals << "afa" << false << QList<qsizetype> { 0 };
        QTest::newRow("in both words, one pair")
            << QStringList { "papa|papá" } << "pa" << false << QList<qsizetype> { 0 };
        QTest::newRow("not across the bar")
            << QStringList { "ab|cd" } << "b|c" << false << QList<qsizetype> {};
        QTest::newRow("bar inside the Rudlec word")
            << QStringList { "ab|c|d" } << "c|d" << false << QList<qsizetype> { 0 };
        QTest::newRow("not across a line end")
            << QStringList { "ab|cd", "ef|gh" } << "d\r\ne" << false << QList<qsizetype> {};
        QTest::newRow("line without bar is all Rudlec")
            << QStringList { "bezcary" } << "zc" << false << QList<qsizetype> { 0 };
        QTest::newRow("empty words") << QStringList { "|", "x|", "|x" } << "x" << false
                                     << QList<qsizetype> { 1, 2 };
        QTest::newRow("case-sensitive misses a capital")
            << QStringList { "Praha|Pražák" } << "praha" << true << QList<qsizetype> {};
        QTest::newRow("case-insensitive finds a capital")
            << QStringList { "Praha|Pražák" } << "praha" << false << QList<qsizetype> { 0 };
        QTest::newRow("small č finds capital Č")
            << QStringList { "Čech|Čecháček" } << "čech" << false << QList<qsizetype> { 0 };
        QTest::newRow("capital ŘE finds řeka")
            << QStringList { "řeka|voda" } << "ŘE" << false << QList<qsizetype> { 0 };
        QTest::newRow("case-sensitive Če misses če")
            << QStringList { "čech|x" } << "Če" << true << QList<qsizetype> {};
        QTest::newRow("two blanks") << QStringList { "a  b|c", "a b|c", "d|e  f" } << "  " << false
                                    << QList<qsizetype> { 0, 2 };
        QTest::newRow("file order") << QStringList { "zz|a", "aa|zz", "mm|m", "b|xzzx" } << "zz" << false
                                    << QList<qsizetype> { 0, 1, 3 };
        QTest::newRow("needle longer than any word")
            << animals << "kočka|mňau" << false << QList<qsizetype> {};
        QTest::newRow("empty dictionary") << QStringList {} << "ab" << false << QList<qsizetype> {};
    }

    void findsPairs()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, needle);
        QFETCH(bool, caseSensitive);
        QFETCH(QList<qsizetype>, expected);

        const FakeDictionary dictionary(lines);
        QCOMPARE(found(dictionary.forwardPairs(), needle, caseSensitive), expected);
    }

    void keepsWordsOfAppendedTextsApart()
    {
        // The second text follows the first without a line end in between.
        PairList pairs;
        pairs.appendText("ab|c");
        pairs.appendText("d|ef");
        QCOMPARE(found(pairs, "cd", true), QList<qsizetype> {});
        QCOMPARE(found(pairs, "ef", true), QList<qsizetype> { 1 });
    }

    void ignoresTextAfterNul()
    {
        PairList pairs;
        pairs.appendText(QByteArray("ab|cd\0xy|cd", 11));
        QCOMPARE(pairs.count(), 1);
        QCOMPARE(found(pairs, "xy", true), QList<qsizetype> {});
        QCOMPARE(found(pairs, "cd", true), QList<qsizetype> { 0 });
    }

    // The one-pass search over the whole text against the plain word-by-word reading of the rules, on
    // random words of a small alphabet in which bars, blanks and Czech capitals are frequent.
    void agreesWithWordByWordSearch()
    {
        const QByteArray alphabet = bytes("ab|Cc čČ");
        std::mt19937 random(1250);
        std::uniform_int_distribution<int> letter(0, int(alphabet.size()) - 1);
        auto randomText = [&](int maxLength) {
            QByteArray text;
            const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
            for (int i = 0; i < length; ++i)
                text += alphabet[letter(random)];
            return text;
        };
        QByteArray text;
        for (int i = 0; i < 400; ++i)
            text += randomText(9) + "\r\n";
        PairList pairs;
        pairs.appendText(text);

        for (int round = 0; round < 400; ++round) {
            QByteArray needle = randomText(3);
            if (needle.isEmpty())
                needle = "a";
            for (const bool caseSensitive : { true, false }) {
                const QByteArray wanted = caseSensitive ? needle : windows1250::toLower(needle);
                std::vector<qsizetype> expected;
                for (qsizetype i = 0; i < pairs.count(); ++i) {
                    const QByteArray left
                        = caseSensitive ? pairs.left(i).toByteArray() : windows1250::toLower(pairs.left(i));
                    const QByteArray right
                        = caseSensitive ? pairs.right(i).toByteArray() : windows1250::toLower(pairs.right(i));
                    if (left.contains(wanted) || right.contains(wanted))
                        expected.push_back(i);
                }
                QVERIFY2(findPairsContaining(pairs, needle, caseSensitive) == expected, needle.constData());
                // The same list searched in two halves at once.
                QVERIFY2(
                    findPairsContaining(pairs, needle, caseSensitive, 0) == expected, needle.constData());
            }
        }
    }

    // Letters with and without diacritics agree, in either direction, combined with either case rule;
    // the SIMD scan (needles starting with a letter that has many accented forms) is checked against a
    // word-by-word reference built on Unicode decomposition, not on the program's table.
    void ignoresDiacriticsAsAReaderDoes()
    {
        const QString alphabet = QStringLiteral("aáäAÁcčČzžŽuůúÚ|eěÉ ");
        std::mt19937 random(1992);
        std::uniform_int_distribution<int> letter(0, int(alphabet.size()) - 1);
        auto randomText = [&](int minLength, int maxLength) {
            QString text;
            const int length = std::uniform_int_distribution<int>(minLength, maxLength)(random);
            for (int i = 0; i < length; ++i)
                text += alphabet[letter(random)];
            return text;
        };
        QStringList lines;
        // Long enough lines that the scan runs over full blocks of sixteen bytes.
        for (int i = 0; i < 300; ++i)
            lines << randomText(0, 40);
        const FakeDictionary dictionary(lines);
        const PairList &pairs = dictionary.forwardPairs();

        for (int round = 0; round < 300; ++round) {
            const QString needle = randomText(1, 3);
            for (const bool caseSensitive : { true, false }) {
                const auto plain = [caseSensitive](const QString &text) {
                    return caseSensitive ? withoutMarks(text) : withoutMarks(text).toLower();
                };
                std::vector<qsizetype> expected;
                for (qsizetype i = 0; i < pairs.count(); ++i) {
                    if (plain(pairs.leftText(i)).contains(plain(needle))
                        || plain(pairs.rightText(i)).contains(plain(needle)))
                        expected.push_back(i);
                }
                const QByteArray encoded = bytes(needle);
                QVERIFY2(findPairsContaining(pairs, encoded, caseSensitive, kTwoThreadSearchBytes, true)
                        == expected,
                    qPrintable(needle));
                QVERIFY2(findPairsContaining(pairs, encoded, caseSensitive, 0, true) == expected,
                    qPrintable(needle));
            }
        }
    }

    void foldsEveryAccentedLetterOfTheCodePage()
    {
        const unsigned char *base = windows1250::baseLetterTable();
        const unsigned char *lowerBase = windows1250::lowerBaseLetterTable();
        for (int byte = 0; byte < 256; ++byte) {
            const QChar c = windows1250::decodeByte(static_cast<unsigned char>(byte));
            QString expected = withoutMarks(QString(c));
            if (c == u'Ł' || c == u'ł' || c == u'Đ' || c == u'đ')
                expected = QString(QChar(c == u'Ł' ? u'L' : c == u'ł' ? u'l' : c == u'Đ' ? u'D' : u'd'));
            if (expected.size() != 1 || !c.isLetter())
                expected = QString(c);
            const QString message = QStringLiteral("byte %1 (%2)").arg(byte).arg(QString(c));
            QVERIFY2(windows1250::decodeByte(base[byte]) == expected.at(0), qPrintable(message));
            QVERIFY2(windows1250::decodeByte(lowerBase[byte])
                    == windows1250::decodeByte(
                        base[windows1250::toLowerByte(static_cast<unsigned char>(byte))]),
                qPrintable(message));
        }
        // The letters the users type most, spelled out.
        QCOMPARE(windows1250::decode(windows1250::mapBytes(bytes("áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ"), base)),
            QStringLiteral("acdeeinorstuuyzACDEEINORSTUUYZ"));
        QCOMPARE(windows1250::decode(windows1250::mapBytes(bytes("ŁÓDŹ ĄĘ ŐŰ ÄÖÜ ß"), lowerBase)),
            QStringLiteral("lodz ae ou aou ß"));
    }

    void buildsResultLines_data()
    {
        QTest::addColumn<bool>("czechFirst");
        QTest::addColumn<QString>("lines");

        QTest::newRow("Czech first") << true << "pes - hafan\nkočka - mňau";
        QTest::newRow("Rudlec first") << false << "hafan - pes\nmňau - kočka";
    }

    void buildsResultLines()
    {
        QFETCH(bool, czechFirst);
        QFETCH(QString, lines);

        const FakeDictionary dictionary({ "pes|hafan", "myš|pípí", "kočka|mňau" });
        const SubstringSearchResult result
            = searchPairs(dictionary.forwardPairs(), u"a", SubstringSearchOptions { false, czechFirst });
        QCOMPARE(result.lines, lines);
        QCOMPARE(result.count, 2);
    }

    void groupsLargeResultsIntoParagraphs_data()
    {
        QTest::addColumn<qsizetype>("twoThreadsFrom");
        QTest::newRow("built in one piece") << kTwoThreadSearchBytes;
        QTest::newRow("built in two halves") << qsizetype(0);
    }

    void groupsLargeResultsIntoParagraphs()
    {
        QFETCH(qsizetype, twoThreadsFrom);
        const FakeDictionary dictionary({ "a1|x", "a2|x", "a3|x", "a4|x", "a5|x" });
        SubstringSearchOptions options;
        options.twoThreadsFrom = twoThreadsFrom;
        options.singleLinesUpTo = 4;
        options.linesPerParagraph = 2;
        const QString lineSeparator(QChar::LineSeparator);
        const SubstringSearchResult grouped = searchPairs(dictionary.forwardPairs(), u"x", options);
        QCOMPARE(grouped.count, 5);
        QCOMPARE(
            grouped.lines, "a1 - x" + lineSeparator + "a2 - x\na3 - x" + lineSeparator + "a4 - x\na5 - x");

        options.singleLinesUpTo = 5;
        QCOMPARE(searchPairs(dictionary.forwardPairs(), u"x", options).lines,
            QStringLiteral("a1 - x\na2 - x\na3 - x\na4 - x\na5 - x"));
    }

    void textOutsideTheCodePageFindsNothing()
    {
        const FakeDictionary dictionary({ "pes|hafan" });
        const SubstringSearchResult result = searchPairs(dictionary.forwardPairs(), u"жa", {});
        QCOMPARE(result.count, 0);
        QVERIFY(result.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSubstringSearch)
#include "test_substring_search.moc"
