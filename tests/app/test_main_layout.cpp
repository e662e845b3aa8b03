#include <QTest>

#include "app/main_layout.h"

class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void layoutForOuterSize_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QRect>("comboBox1");
        QTest::addColumn<QRect>("comboBox2");
        QTest::addColumn<int>("panel1Left");
        QTest::addColumn<QPoint>("label1");
        QTest::addColumn<QPoint>("label3");
        QTest::addColumn<QPoint>("label4");
        QTest::addColumn<QRect>("labelRUD1");
        QTest::addColumn<QRect>("labelCZ2");
        QTest::addColumn<QRect>("lbSpeedButton5");
        QTest::addColumn<int>("statusPanel0Width");

        // The smallest window is the designed one, with the right pane at 352.
        QTest::newRow("586 x 375") << QSize(586, 375) << QRect(8, 24, 218, 185) << QRect(352, 24, 218, 185)
                                   << 233 << QPoint(8, 214) << QPoint(352, 214) << QPoint(352, 258)
                                   << QRect(12, 278, 218, 13) << QRect(356, 278, 218, 13)
                                   << QRect(244, 290, 89, 25) << 152;
        QTest::newRow("odd width as the even one below")
            << QSize(587, 375) << QRect(8, 24, 218, 185) << QRect(352, 24, 218, 185) << 233 << QPoint(8, 214)
            << QPoint(352, 214) << QPoint(352, 258) << QRect(12, 278, 218, 13) << QRect(356, 278, 218, 13)
            << QRect(244, 290, 89, 25) << 152;
        QTest::newRow("800 x 600") << QSize(800, 600) << QRect(8, 24, 325, 410) << QRect(459, 24, 325, 410)
                                   << 340 << QPoint(8, 439) << QPoint(459, 439) << QPoint(459, 483)
                                   << QRect(12, 503, 325, 13) << QRect(463, 503, 325, 13)
                                   << QRect(351, 515, 89, 25) << 259;
    }

    void layoutForOuterSize()
    {
        QFETCH(QSize, outer);
        const main_layout::Geometry g = main_layout::forOuterSize(outer.width(), outer.height());

        QTEST(g.comboBox1, "comboBox1");
        QTEST(g.comboBox2, "comboBox2");
        QTEST(g.panel1.left(), "panel1Left");
        QCOMPARE(g.panel1.size(), QSize(112, 181));
        QCOMPARE(g.panel1.top(), 24);
        QTEST(g.label1, "label1");
        QTEST(g.label3, "label3");
        QTEST(g.label4, "label4");
        QCOMPARE(g.label2, g.label1 + QPoint(0, 44));
        QCOMPARE(g.labelCZ1, QRect(12, g.label1.y() + 20, g.comboBox1.width(), 13));
        QTEST(g.labelRUD1, "labelRUD1");
        QCOMPARE(g.labelRUD2, QRect(g.comboBox2.left() + 4, g.label1.y() + 20, g.comboBox2.width(), 13));
        QTEST(g.labelCZ2, "labelCZ2");
        QCOMPARE(g.doRovuLabel1, QRect(8, 6, g.comboBox1.width(), 13));
        QCOMPARE(g.doRovuLabel2, QRect(g.comboBox2.left(), 6, g.comboBox2.width(), 13));
        QTEST(g.lbSpeedButton5, "lbSpeedButton5");
        QTEST(g.statusPanel0Width, "statusPanel0Width");
    }

    void outerSizeAddsTheDesignedFrame()
    {
        QCOMPARE(main_layout::outerSize(main_layout::kMinimumClientSize), main_layout::kMinimumOuterSize);
        QCOMPARE(main_layout::outerSize(QSize(792, 566)), QSize(800, 600));
    }
};

QTEST_GUILESS_MAIN(TestMainLayout)
#include "test_main_layout.moc"
