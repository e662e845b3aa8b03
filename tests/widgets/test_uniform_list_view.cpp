/*
 * Drives a shown UniformListView over a string model of 100,000 rows and checks its geometry, its
 * input handling and its scroll bar against each other. A new model and view are made before each
 * test and each data row, so no scroll position or current row carries over. Positions are taken
 * from visualRect and fed back through indexAt, mouse clicks and help events, which keeps the
 * tests free of any fixed font or row height.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QToolTip>

#include "widgets/uniform_list_view.h"

namespace {

// The text of a row is its own number, counted from 0.
QStringList numberedRows(int count)
{
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << QString::number(i);
    return rows;
}

} // namespace

// The view places rows by their numbers alone; what a user sees and does must still be what a list
// view gives: the right row under the pointer, scrolling that shows the row asked for, keys that move
// the current row, and a range that follows rows coming and going.
class TestUniformListView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_model = std::make_unique<QStringListModel>(numberedRows(100'000));
        m_view = std::make_unique<UniformListView>();
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setModel(m_model.get());
        m_view->resize(200, 150);
        m_view->show();
        // Sizes and the scroll range are read only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup()
    {
        m_view.reset();
        m_model.reset();
    }

    // A row too wide for the list shows whole in a tooltip; a row that fits shows none, so the
    // list's own hint stays.
    void wideRowShowsWholeInATooltip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooltip");
        QTest::newRow("fits") << QStringLiteral("kos") << false;
        // The word has 30 letters, so the row holds 90, far more than a view 200 pixels wide can
        // show.
        QTest::newRow("too wide") << QStringLiteral("nejneobhospodařovávatelnějšími").repeated(3) << true;
    }

    void wideRowShowsWholeInATooltip()
    {
        QFETCH(QString, text);
        QFETCH(bool, tooltip);
        // With a hint on the view itself a tooltip appears in both cases, and only its text tells
        // them apart.
        m_view->setToolTip(QStringLiteral("Seznam"));
        QVERIFY(m_model->setData(m_model->index(1), text));
        const QPoint inRow = m_view->visualRect(m_model->index(1)).center();

        // Sent straight to the viewport, so the test does not wait for the hover delay. The first
        // position is in viewport coordinates, the second in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, inRow, m_view->viewport()->mapToGlobal(inRow));
        QApplication::sendEvent(m_view->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tooltip ? text : QStringLiteral("Seznam"));
        // A tooltip left open would satisfy the visibility check of the next data row too early.
        QToolTip::hideText();
    }

    void scrollsTheAskedRowIntoView_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("hint");
        QTest::newRow("far below") << 70'000 << int(QAbstractItemView::EnsureVisible);
        QTest::newRow("last row") << 99'999 << int(QAbstractItemView::EnsureVisible);
        QTest::newRow("to the top") << 50'000 << int(QAbstractItemView::PositionAtTop);
        QTest::newRow("to the middle") << 50'000 << int(QAbstractItemView::PositionAtCenter);
        QTest::newRow("to the bottom") << 50'000 << int(QAbstractItemView::PositionAtBottom);
        QTest::newRow("first row") << 0 << int(QAbstractItemView::EnsureVisible);
    }

    void scrollsTheAskedRowIntoView()
    {
        QFETCH(int, row);
        QFETCH(int, hint);
        // Starting at row 5,000 makes every case scroll: row 0 has to move the view up and the
        // others down. From the top, row 0 would pass without any scrolling.
        m_view->scrollTo(m_model->index(5'000), QAbstractItemView::PositionAtTop);
        const QModelIndex index = m_model->index(row);
        m_view->scrollTo(index, QAbstractItemView::ScrollHint(hint));

        const QRect rect = m_view->visualRect(index);
        // The whole row must be visible, not just part of it, and its middle must map back to the
        // same index. Only the top position is also checked to the exact pixel.
        QVERIFY(m_view->viewport()->rect().contains(rect));
        QCOMPARE(m_view->indexAt(rect.center()), index);
        if (hint == QAbstractItemView::PositionAtTop)
            QCOMPARE(rect.top(), 0);
    }

    void clickPicksTheRowUnderThePointer()
    {
        m_view->scrollTo(m_model->index(42'000), QAbstractItemView::PositionAtTop);
        // Three rows below the top one, so a click that ignored the scroll offset would pick row 3
        // instead.
        const QModelIndex target = m_model->index(42'003);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->visualRect(target).center());
        QCOMPARE(m_view->currentIndex(), target);
        QCOMPARE(m_view->selectionModel()->selectedRows(), QModelIndexList { target });
    }

    void keysMoveTheCurrentRow()
    {
        // Taking the focus makes the first row current, as in any item view.
        m_view->setFocus();
        QTRY_COMPARE(m_view->currentIndex().row(), 0);
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QCOMPARE(m_view->currentIndex().row(), 1);
        QTest::keyClick(m_view.get(), Qt::Key_End);
        QCOMPARE(m_view->currentIndex().row(), 99'999);
        QVERIFY(m_view->viewport()->rect().contains(m_view->visualRect(m_view->currentIndex())));
        QTest::keyClick(m_view.get(), Qt::Key_PageUp);
        // The number of rows moved up from the last one. More than 1 shows that the key moves by a
        // page and not like the Up key.
        const int page = 99'999 - m_view->currentIndex().row();
        QVERIFY(page > 1);
        QTest::keyClick(m_view.get(), Qt::Key_Home);
        QCOMPARE(m_view->currentIndex().row(), 0);
        // At the first row Up must stay put, neither wrapping to the end nor clearing the current
        // row.
        QTest::keyClick(m_view.get(), Qt::Key_Up);
        QCOMPARE(m_view->currentIndex().row(), 0);
    }

    // The bar counts in rows: its maximum is the number of rows less those that fit on a page. If
    // 7 fit, 100,000 rows give 99,993, and the 1,000 left after the removal give 993. The view is
    // never resized here, so the page size read at the start holds throughout.
    void rangeFollowsTheRows()
    {
        QScrollBar *bar = m_view->verticalScrollBar();
        const int shown = bar->pageStep();
        QCOMPARE(bar->maximum(), 100'000 - shown);

        m_model->removeRows(0, 99'000);
        QCOMPARE(bar->maximum(), 1'000 - shown);
        m_model->insertRows(0, 500);
        QCOMPARE(bar->maximum(), 1'500 - shown);
        m_view->scrollTo(m_model->index(1'499));
        QCOMPARE(bar->value(), 1'500 - shown);

        m_model->setStringList(numberedRows(3));
        // Three rows fit on the page, so the maximum is 0 and not a negative number. Replacing the
        // whole list may take effect in a later event loop pass, hence the wait; the removal and
        // insertion above must count at once.
        QTRY_COMPARE(bar->maximum(), 0);
        QCOMPARE(m_view->indexAt(m_view->visualRect(m_model->index(2)).center()), m_model->index(2));
        // A point just below the last row belongs to no row.
        QVERIFY(!m_view->indexAt(QPoint(5, m_view->visualRect(m_model->index(2)).bottom() + 5)).isValid());
    }

private:
    // The view does not own its model, so both are held here. The model is declared first and so
    // outlives the view, the same order that cleanup keeps.
    std::unique_ptr<QStringListModel> m_model;
    std::unique_ptr<UniformListView> m_view;
};

QTEST_MAIN(TestUniformListView)
#include "test_uniform_list_view.moc"
