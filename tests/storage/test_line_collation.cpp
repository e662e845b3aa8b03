#include <random>

#include <QCollator>
#include <QTest>

#include "storage/text/dictionary_lines.h"
#include "storage/text/line_collation.h"
#include "storage/text/windows1250.h"

namespace {

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareKeys(const QByteArray &a, const QByteArray &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Random lines over the whole code page, with the letters and the letter groups that collations
// treat specially (Czech "ch", Hungarian "dzs", "cs", "ly", Polish, German and Slovak letters) far
// more often than the rest, so that lines often share long beginnings and differ in case only.
QByteArrayList randomLines(int count, std::mt19937 &random)
{
    static const QStringList pieces = { "a", "á", "A", "Á", "c", "C", "č", "Č", "ch", "Ch", "CH", "cH", "h",
        "H", "d", "dz", "dzs", "Dzs", "cs", "ly", "ny", "sz", "zs", "l·l", "ł", "Ł", "ż", "ß", "ss", "ä", "ö",
        "ü", "ŕ", "ľ", "ô", "e", "é", "ě", "i", "í", "o", "ó", "r", "ř", "s", "š", "u", "ú", "ů", "z", "ž",
        "|", " ", "-", "'", "…", "™", "\u00ad", "1", "10", "2", "x" };
    std::uniform_int_distribution<int> piece(0, int(pieces.size()) - 1);
    std::uniform_int_distribution<int> anyByte(1, 255);
    std::uniform_int_distribution<int> length(0, 7);
    std::uniform_int_distribution<int> percent(0, 99);
    QByteArrayList lines;
    for (int i = 0; i < count; ++i) {
        QByteArray line;
        const int parts = length(random);
        for (int p = 0; p < parts; ++p) {
            if (percent(random) < 15) {
                const char byte = char(anyByte(random));
                if (byte != '\r' && byte != '\n')
                    line += byte;
            } else {
                line += windows1250::encode(pieces.at(piece(random))).value();
            }
        }
        lines.append(line);
    }
    return lines;
}

} // namespace

class TestLineCollation : public QObject
{
    Q_OBJECT

private slots:
    void sortKeysOrderAsComparisonDoes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Czech") << QLocale(QLocale::Czech);
        QTest::newRow("Slovak") << QLocale(QLocale::Slovak);
        QTest::newRow("Hungarian") << QLocale(QLocale::Hungarian);
        QTest::newRow("Polish") << QLocale(QLocale::Polish);
        QTest::newRow("German") << QLocale(QLocale::German);
        // Accents weighed from the end of the text, and Cyrillic put before Latin: orders that are
        // sorted by ICU's own keys.
        QTest::newRow("Canadian French") << QLocale(QLocale::French, QLocale::Canada);
        QTest::newRow("Russian") << QLocale(QLocale::Russian);
        QTest::newRow("C") << QLocale::c();
    }

    void sortKeysOrderAsComparisonDoes()
    {
        QFETCH(QLocale, locale);
        const LineCollation collation(locale);
        std::mt19937 random(1250);
        const QByteArrayList lines = randomLines(3000, random);
        QList<QByteArray> keys;
        for (const QByteArray &line : lines) {
            keys.append(collation.sortKey(line));
            QVERIFY(!keys.last().contains('\0'));
        }
        std::uniform_int_distribution<int> pick(0, int(lines.size()) - 1);
        for (int i = 0; i < 30000; ++i) {
            const int a = pick(random);
            // Every other pair shares a beginning, where late differences decide.
            int b = pick(random);
            if (i % 2 && !lines[a].isEmpty())
                b = int(std::find_if(lines.begin(), lines.end(), [&](const QByteArray &line) {
                    return line.startsWith(lines[a].left(2));
                }) - lines.begin());
            QVERIFY2(sign(compareKeys(keys[a], keys[b])) == sign(collation.compare(lines[a], lines[b])),
                qPrintable(windows1250::decode(lines[a]) + " / " + windows1250::decode(lines[b])));
        }
    }

    void sortingMatchesComparison_data() { sortKeysOrderAsComparisonDoes_data(); }

    void sortingMatchesComparison()
    {
        QFETCH(QLocale, locale);
        const LineCollation collation(locale);
        std::mt19937 random(20261215);
        // Enough lines for the radix passes, and duplicates.
        QByteArrayList lines = randomLines(4000, random);
        lines += lines.mid(0, 500);
        DictionaryLines sorted = DictionaryLines::fromList(lines);
        collation.sort(sorted);
        QVERIFY(collation.isSorted(sorted));
        QByteArrayList before = lines;
        QByteArrayList after = sorted.toList();
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        QCOMPARE(after, before);
    }

    // A large list is sorted with a second thread (keys, buckets, the check against ICU): the order
    // is the same as ever, and the check finds a misplaced line wherever it lies, at the cut between
    // the halves too.
    void largeSortSharesTheWorkAndItsCheckMissesNothing()
    {
        const LineCollation collation(QLocale(QLocale::Czech));
        std::mt19937 random(1415);
        QByteArrayList list = randomLines(150000, random);
        list += list.mid(0, 5000);
        const DictionaryLines lines = DictionaryLines::fromList(list);
        const std::vector<quint32> order = collation.sortedOrder(lines);
        QVERIFY(collation.orderHolds(lines, order));
        DictionaryLines sorted = lines;
        sorted.reorder(order);
        QVERIFY(collation.isSorted(sorted));
        std::vector<quint32> rows = order;
        std::sort(rows.begin(), rows.end());
        for (size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i], quint32(i));

        const qsizetype n = lines.count();
        for (const qsizetype at : { qsizetype(0), n / 2 - 1, n / 2, n - 100 }) {
            // The nearest neighbours from there on that differ, swapped.
            qsizetype i = at;
            while (i + 2 < n
                && collation.compare(lines.at(order[size_t(i)]), lines.at(order[size_t(i + 1)])) == 0)
                ++i;
            QVERIFY(collation.compare(lines.at(order[size_t(i)]), lines.at(order[size_t(i + 1)])) < 0);
            std::vector<quint32> swapped = order;
            std::swap(swapped[size_t(i)], swapped[size_t(i + 1)]);
            QVERIFY2(!collation.orderHolds(lines, swapped), qPrintable(QString::number(i)));
        }
    }

    // The comparison is ICU's, set up as QCollator sets up a case-insensitive collator, except that it
    // leaves text unnormalised: for text from the code page that must change nothing.
    void comparesAsQCollatorDoes()
    {
        const QLocale czech(QLocale::Czech);
        const LineCollation collation(czech);
        QCollator collator(czech);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QByteArrayList texts;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte == '\r' || byte == '\n')
                continue;
            texts.append(QByteArray(1, char(byte)));
            texts.append(QByteArray("c") + char(byte));
        }
        for (const QByteArray &a : texts) {
            for (const QByteArray &b : texts) {
                const int expected = sign(collator.compare(windows1250::decode(a), windows1250::decode(b)));
                if (sign(collation.compare(a, b)) != expected)
                    QFAIL(qPrintable(windows1250::decode(a) + " / " + windows1250::decode(b)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLineCollation)
#include "test_line_collation.moc"
