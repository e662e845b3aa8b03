/*
 * Checks the arithmetic of main_layout without opening a window: forOuterSize() takes an outer
 * window size, and its result is compared field by field with the expected geometry. Values that
 * change with the size come from the data table; those that are fixed or follow from other fields
 * are compared directly. A last test checks the step from client size to outer size.
 */
#include <QTest>

#include "app/main_layout.h"
#include "support/main_window_geometry.h"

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

        // The stream order must match the columns above, since values are tied to columns by
        // position. Of panel1 just the left edge goes into the table; its size and top are the
        // same in all rows.
        const auto row = [](const char *name, QSize outer, const MainWindowGeometry &g) {
            QTest::newRow(name) << outer << g.comboBox1 << g.comboBox2 << g.panel1.left() << g.label1
                                << g.label3 << g.label4 << g.labelRUD1 << g.labelCZ2 << g.lbSpeedButton5
                                << g.statusPanel0Width;
        };
        // The smallest window is the designed one, with the right pane at 352.
        row("586 x 375", kDesignedMainWindow.outer, kDesignedMainWindow);
        // Half of 587 truncates to 293, the same as half of 586, so the spare pixel moves nothing.
        row("odd width as the even one below", kDesignedMainWindow.outer + QSize(1, 0), kDesignedMainWindow);
        row("800 x 600", kMainWindowAt800x600.outer, kMainWindowAt800x600);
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
        // The frame adds 8 to the width and 34 to the height: 792 + 8 = 800, 566 + 34 = 600.
        QCOMPARE(main_layout::outerSize(QSize(792, 566)), QSize(800, 600));
    }
};

QTEST_GUILESS_MAIN(TestMainLayout)
#include "test_main_layout.moc"
