// The popup as its user meets it: the keys, the button, what a screen reader gets.
#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "popup/lookup_popup.h"

namespace {

// The smallest answer that lets the keys differ: two Czech pairs, so Down has somewhere to go, and
// one on the Rudlec side for Tab to reach. Pairs are written with the word of their own side
// first.
PopupAnswer answerOfBothSides()
{
    PopupAnswer answer;
    answer.kind = PopupAnswer::Kind::Found;
    answer.text = QStringLiteral("kos");
    answer.sections = { { PopupLookup::Side::Czech, { { "kos", "ptáček" }, { "kost", "hnát" } } },
        { PopupLookup::Side::Rudlec, { { "kosák", "kos" } } } };
    return answer;
}

} // namespace

// Lets Side travel in a QVariant, both as a column of test data and as a signal argument read back
// from the spy.
Q_DECLARE_METATYPE(PopupLookup::Side)

class TestLookupPopup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Created without an owner, because the popup deletes itself once it has been closed by
        // Enter.
        m_popup = new LookupPopup();
        m_popup->setAnswer(answerOfBothSides());
        // The answer is set before the popup is shown, and the wait lets the window appear before
        // any key is sent to the focus widget.
        m_popup->showNearPointer();
        QVERIFY(QTest::qWaitForWindowExposed(m_popup));
    }

    // The QPointer turns null when the popup has deleted itself, and deleting null does nothing,
    // so this serves both ends of a test.
    void cleanup() { delete m_popup.data(); }

    void enterOpensTheCurrentRowsWord_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("word");
        QTest::addColumn<PopupLookup::Side>("side");
        QTest::newRow("at once: the first pair") << QList<int> {} << "kos" << PopupLookup::Side::Czech;
        QTest::newRow("a row down") << QList<int> { Qt::Key_Down } << "kost" << PopupLookup::Side::Czech;
        QTest::newRow("Tab to the Rudlec side")
            << QList<int> { Qt::Key_Tab } << "kosák" << PopupLookup::Side::Rudlec;
        // The second Tab moves on from the Rudlec list to the button, and Enter there still opens
        // the word of the list that had the focus last.
        QTest::newRow("on the button, the side walked last")
            << QList<int> { Qt::Key_Tab, Qt::Key_Tab } << "kosák" << PopupLookup::Side::Rudlec;
    }

    void enterOpensTheCurrentRowsWord()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, word);
        QFETCH(PopupLookup::Side, side);
        // The spies have to exist before the keys are sent, as they record only what is emitted
        // after they are made.
        QSignalSpy opened(m_popup.data(), &LookupPopup::openRequested);
        QSignalSpy closed(m_popup.data(), &LookupPopup::closed);
        for (const int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The focus widget is asked for again with each key, since a Tab before it may have moved
        // the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), word);
        QCOMPARE(opened.at(0).at(1).value<PopupLookup::Side>(), side);
        QCOMPARE(closed.count(), 1);
        // The popup is still there when closed is emitted; polling runs the event loop until it
        // has gone.
        QTRY_VERIFY(m_popup.isNull());
    }

    void escapeClosesWithoutOpening()
    {
        QSignalSpy opened(m_popup.data(), &LookupPopup::openRequested);
        QSignalSpy closed(m_popup.data(), &LookupPopup::closed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(opened.count(), 0);
    }

    void theButtonOpensTheWordAndNothingSelectedOpensTheWindow()
    {
        // A default answer replaces the one from init in the open popup. Both lists go away, and
        // the button has to take the focus over so that the keyboard still works.
        PopupAnswer nothing;
        m_popup->setAnswer(nothing);
        QCOMPARE(m_popup->headingLabel()->text(), QStringLiteral("Nic není vybráno"));
        QVERIFY(m_popup->sideLists().isEmpty());
        QVERIFY(m_popup->openButton()->hasFocus());
        QSignalSpy opened(m_popup.data(), &LookupPopup::openRequested);
        m_popup->openButton()->click();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QString());
    }

    void aScreenReaderReadsTheSidesRowByRow()
    {
        // Goes through Qt's accessibility interface, the same way a screen reader asks, so it
        // checks what is announced and not just what is painted.
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_popup.data());
        QCOMPARE(window->text(QAccessible::Name), LookupPopup::kTitle);
        QCOMPARE(window->text(QAccessible::Description), answerOfBothSides().spokenText());
        const QList<QListWidget *> lists = m_popup->sideLists();
        QCOMPARE(lists.size(), 2);
        QAccessibleInterface *czech = QAccessible::queryAccessibleInterface(lists.at(0));
        QCOMPARE(czech->text(QAccessible::Name), QStringLiteral("Česko - Rudlecký"));
        QStringList rows;
        for (int i = 0; i < czech->childCount(); ++i)
            rows.append(czech->child(i)->text(QAccessible::Name));
        // The list stands in its own parentheses because the preprocessor would otherwise split
        // the macro's arguments at the comma inside the braces.
        QCOMPARE(rows, (QStringList { "kos - ptáček", "kost - hnát" }));
        QCOMPARE(QAccessible::queryAccessibleInterface(lists.at(1))->text(QAccessible::Name),
            QStringLiteral("Rudlecko - Český"));
        // The keyboard starts on the first pair, which a screen reader reads as it gets the focus.
        QCOMPARE(QApplication::focusWidget(), lists.at(0));
    }

private:
    // Not a unique_ptr, since the popup may delete itself and only a QPointer notices that.
    QPointer<LookupPopup> m_popup;
};

// The popup is a widget, so this test needs a full QApplication.
QTEST_MAIN(TestLookupPopup)
#include "test_lookup_popup.moc"
