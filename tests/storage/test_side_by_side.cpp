#include <atomic>
#include <stdexcept>
#include <vector>

#include <QTest>
#include <QThread>

#include "storage/text/side_by_side.h"

class TestSideBySide : public QObject
{
    Q_OBJECT

private slots:
    // Each side is waited for whatever the other does, and a failure comes back as it was thrown,
    // this thread's first: even both sides failing at once ends in an exception, not a terminated
    // process.
    void bothSidesFinishAndFailuresComeBack()
    {
        std::atomic<bool> asideDone = false;
        const auto slowAside = [&asideDone](bool fail) {
            QThread::msleep(50);
            asideDone = true;
            if (fail)
                throw std::out_of_range("aside");
        };

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            runSideBySide([] { throw std::runtime_error("here"); }, [&] { slowAside(true); }));
        QVERIFY(asideDone);

        asideDone = false;
        bool hereDone = false;
        QVERIFY_THROWS_EXCEPTION(
            std::out_of_range, runSideBySide([&hereDone] { hereDone = true; }, [&] { slowAside(true); }));
        QVERIFY(hereDone && asideDone);

        asideDone = false;
        runSideBySide([] {}, [&] { slowAside(false); });
        QVERIFY(asideDone);
    }

    void halvesCoverTheRangeOnce_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<bool>("split");
        QTest::newRow("split") << qsizetype(1001) << true;
        QTest::newRow("one item") << qsizetype(1) << true;
        QTest::newRow("nothing") << qsizetype(0) << true;
        QTest::newRow("not split") << qsizetype(1000) << false;
    }

    void halvesCoverTheRangeOnce()
    {
        QFETCH(qsizetype, count);
        QFETCH(bool, split);
        std::vector<int> visits(size_t(count), 0);
        std::atomic<int> parts = 0;
        inTwoHalves(count, split, [&](qsizetype first, qsizetype last) {
            ++parts;
            for (qsizetype i = first; i < last; ++i)
                ++visits[size_t(i)];
        });
        QCOMPARE(visits, std::vector<int>(size_t(count), 1));
        QCOMPARE(parts.load(), split && count >= 2 ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(TestSideBySide)
#include "test_side_by_side.moc"
