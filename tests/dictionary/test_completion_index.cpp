#include <memory>

#include <QRandomGenerator>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include "dictionary/completion_index.h"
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

// What a plain list does: look at every word in order.
qsizetype scanForPrefix(const PairList &pairs, const QString &prefix)
{
    const std::optional<QByteArray> bytes = windows1250::encode(prefix);
    if (!bytes || bytes->isEmpty())
        return -1;
    const QByteArray folded = windows1250::toLower(*bytes);
    for (qsizetype i = 0; i < pairs.count(); ++i) {
        if (windows1250::toLower(pairs.left(i)).startsWith(folded))
            return i;
    }
    return -1;
}

} // namespace

class TestCompletionIndex : public QObject
{
    Q_OBJECT

private slots:
    void findsFirstItemInListOrder_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qsizetype>("expected");

        const QStringList kostel { "kostel", "kos", "kost" };
        QTest::newRow("earliest of several") << kostel << "kos" << qsizetype(0);
        QTest::newRow("longer prefix, same earliest") << kostel << "koste" << qsizetype(0);
        QTest::newRow("prefix longer than every word") << kostel << "kostely" << qsizetype(-1);
        QTest::newRow("only a later word begins so")
            << QStringList { "kos", "kost" } << "kost" << qsizetype(1);
        QTest::newRow("capital typed, small stored") << QStringList { "čaj", "Čáp" } << "ČA" << qsizetype(0);
        QTest::newRow("accent decides") << QStringList { "čaj", "Čáp" } << "čá" << qsizetype(1);
        QTest::newRow("small typed, capital stored") << QStringList { "Žena" } << "že" << qsizetype(0);
        QTest::newRow("no such beginning") << QStringList { "kos" } << "x" << qsizetype(-1);
        QTest::newRow("same word twice") << QStringList { "auto", "auto" } << "auto" << qsizetype(0);
        QTest::newRow("empty word is never completed") << QStringList { "", "a" } << "a" << qsizetype(1);
        QTest::newRow("empty text matches nothing") << QStringList { "", "a" } << "" << qsizetype(-1);
        QTest::newRow("text outside windows-1250") << QStringList { "žába" } << "жа" << qsizetype(-1);
        QTest::newRow("long common beginning")
            << QStringList { "abcdefghij", "abcdefghia", "abcdefgh" } << "abcdefghia" << qsizetype(1);
        QTest::newRow("long common beginning, shortest word")
            << QStringList { "abcdefghij", "abcdefghia", "abcdefgh" } << "ABCDEFGH" << qsizetype(0);
        QTest::newRow("empty dictionary") << QStringList {} << "a" << qsizetype(-1);
        // A word never holds a NUL, so a typed one matches nothing, the end of a shorter word included.
        QTest::newRow("NUL after a whole word")
            << QStringList { "a" } << QString::fromUtf8("a\0", 2) << qsizetype(-1);
        QTest::newRow("NUL alone, empty word")
            << QStringList { "", "a" } << QString(QChar(0)) << qsizetype(-1);
        QTest::newRow("NUL inside a longer word's beginning")
            << QStringList { "abcdefghijk" } << QString::fromUtf8("abc\0", 4) << qsizetype(-1);
        QTest::newRow("NUL past the eighth letter")
            << QStringList { "abcdefghi" } << QString::fromUtf8("abcdefghi\0", 10) << qsizetype(-1);
    }

    void findsFirstItemInListOrder()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, typed);
        QFETCH(qsizetype, expected);

        const PairList pairs = pairsOf(words);
        CompletionIndex index;
        index.rebuild(pairs);
        QCOMPARE(index.firstItemWithPrefix(typed), expected);
    }

    void agreesWithScanningTheList_data()
    {
        QTest::addColumn<QStringList>("stems");
        // Few letters, both cases and accents, and long shared beginnings (some past sixteen letters),
        // so that words repeat and differ only late.
        QTest::newRow("beginnings up to sixteen letters")
            << QStringList { "", "", "nejnebezpečnějš", "NEJNEBEZPEČNĚJŠÍ", "nejnebezpečnější" };
        // Beginnings far longer than what the sort carries of each word at once.
        const QString longStem = QStringLiteral("přeskakovaný").repeated(8);
        QTest::newRow("beginnings of a hundred letters")
            << QStringList { "", longStem, longStem.toUpper(), longStem + "a", longStem.left(70) };
    }

    void agreesWithScanningTheList()
    {
        QFETCH(QStringList, stems);
        const QString letters = QStringLiteral("aAbčČšŠ");
        QRandomGenerator random(20261215);
        const auto randomWord = [&](int maxLength) {
            QString word = stems.at(random.bounded(int(stems.size())));
            const int length = random.bounded(maxLength + 1);
            for (int i = 0; i < length; ++i)
                word += letters.at(random.bounded(int(letters.size())));
            return word;
        };
        QStringList words;
        for (int i = 0; i < 3000; ++i)
            words << randomWord(8);
        const PairList pairs = pairsOf(words);
        CompletionIndex index;
        index.rebuild(pairs);

        for (int i = 0; i < 5000; ++i) {
            QString typed = randomWord(6);
            typed.truncate(random.bounded(int(typed.size()) + 1));
            QCOMPARE(index.firstItemWithPrefix(typed), scanForPrefix(pairs, typed));
        }
    }

    void followsTheListAfterRebuild()
    {
        PairList pairs = pairsOf({ "kos" });
        CompletionIndex index;
        index.rebuild(pairs);
        pairs.appendText(QByteArray("kostel|x\r\n"));
        index.rebuild(pairs);
        QCOMPARE(index.firstItemWithPrefix(u"kost"), qsizetype(1));

        index.clear();
        QCOMPARE(index.firstItemWithPrefix(u"kos"), qsizetype(-1));
    }

    // The two directions of a load are indexed at once on two threads, then moved with their pairs
    // into the dictionary that shows them; each index answers for its own list wherever it lives.
    void indexesBuiltOnTwoThreadsFollowTheirMovedPairs()
    {
        QStringList forwardWords;
        QStringList reverseWords;
        for (int i = 0; i < 4000; ++i) {
            forwardWords << QStringLiteral("slovo%1").arg((i * 7919) % 4000);
            if (i % 3 == 0)
                reverseWords << QStringLiteral("SLOVO%1").arg(i % 50);
        }
        struct Indexed
        {
            PairList pairs;
            CompletionIndex index;
        };
        const auto indexOnAThread = [](const QStringList &words) {
            return QtConcurrent::run([words] {
                auto indexed = std::make_shared<Indexed>();
                indexed->pairs = pairsOf(words);
                indexed->index.rebuild(indexed->pairs);
                return indexed;
            });
        };
        QFuture<std::shared_ptr<Indexed>> forwardBuild = indexOnAThread(forwardWords);
        QFuture<std::shared_ptr<Indexed>> reverseBuild = indexOnAThread(reverseWords);
        Indexed forward;
        Indexed reverse;
        for (auto [into, build] :
            { std::pair(&forward, &forwardBuild), std::pair(&reverse, &reverseBuild) }) {
            const std::shared_ptr<Indexed> built = build->result();
            into->pairs = std::move(built->pairs);
            into->index = std::move(built->index);
            into->index.followMovedPairs(into->pairs);
        }
        for (const QString typed : { "slovo1", "Slovo12", "SLOVO39", "slovo3999", "slovo4", "x" }) {
            QCOMPARE(forward.index.firstItemWithPrefix(typed), scanForPrefix(forward.pairs, typed));
            QCOMPARE(reverse.index.firstItemWithPrefix(typed), scanForPrefix(reverse.pairs, typed));
        }
    }
};

QTEST_GUILESS_MAIN(TestCompletionIndex)
#include "test_completion_index.moc"
