/*
 * Drives the pair editing dialog through row clicks, typed text and button clicks, and checks what
 * its list, edits and buttons show afterwards. Each test starts with a new folder holding the same
 * seven dictionary lines and a fake main dictionary that records the calls it gets. Selecting a
 * line cuts it into two halves for the edits, applying puts the joined line back into the sorted
 * list, and confirming writes the list to the forward and reverse files. The commit test reads
 * both files back, since the reverse one has its halves swapped and an order of its own.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "editing/edit_dialog.h"
#include "editing/text_input.h"
#include "editing_test_support.h"
#include "support/layout_check.h"
#include "support/test_folder.h"
#include "widgets/application_hint.h"
#include "widgets/lb_speed_button.h"

namespace {

// Nine letters plus 41 give 50 characters, ten over the 40 that can be typed into an edit. The
// checks on shrinking need a word that is still over 40 after one character is removed.
const QString kLongWord = QStringLiteral("přeloženo") + QString(41, QLatin1Char('o'));

// Sorted in the dialog as: "|nalevo nic", "a|b|c", "bez svislice", "cibule|cibet", "hrad|chalupa",
// the long pair, "chata|hnízdo".
const QStringList kFixture = { "hrad|chalupa", "chata|hnízdo", "bez svislice", "cibule|cibet", "a|b|c",
    "|nalevo nic", "hrad|" + kLongWord };

// Finds a row by its text, so the tests need no fixed row numbers. Of several equal lines it gives
// the first, and for a line that is not listed it gives -1, which is no valid row.
int rowOf(QAbstractItemView *view, const QString &line)
{
    return int(listedLines(view).indexOf(line));
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. A test without such a partner runs once.
class TestEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and again before each data row, so no row sees the changes of another.
    // The form comes last because it is built on a plain pointer to m_main and reads the
    // dictionary written here.
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        writeDictionary(kFixture);
        m_main = std::make_unique<FakeDictionary>();
        m_form = std::make_unique<TForm4>(m_main.get());
    }

    void cleanup()
    {
        // Undoes init() backwards: the form was given a raw pointer to m_main, so it has to go
        // before the object behind that pointer.
        m_form.reset();
        m_main.reset();
        m_folder.reset();
    }

    void layout_data()
    {
        // The numbers fit together: the right edge is 8 + 225 = 233 and the lowest button ends at
        // 232 + 23 = 255, which leaves a margin of 8 in the form of 241 by 263. The text column is
        // compared for labels and buttons; for the list and the two edits its empty string is a
        // filler.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        // Plain labels take the size of their text at the given corner.
        QTest::addColumn<bool>("fixedSize");
        QTest::newRow("list") << "ListBox1" << QRect(8, 8, 225, 97) << ""
                              << "Aktuální databáze" << true << true;
        QTest::newRow("Česky") << "Label2" << QRect(8, 116, 32, 13) << "Česky:"
                               << "" << true << false;
        QTest::newRow("Czech edit") << "Edit1" << QRect(72, 112, 161, 21) << ""
                                    << "" << false << true;
        QTest::newRow("Rudlecem") << "Label1" << QRect(8, 144, 52, 13) << "Rudlecem:"
                                  << "" << true << false;
        QTest::newRow("Rudlec edit") << "Edit2" << QRect(72, 140, 161, 21) << ""
                                     << "" << false << true;
        QTest::newRow("apply") << "LbSpeedButton3" << QRect(8, 170, 225, 23) << "Editovat změněnou dvojici"
                               << "Změnit starý text za nový" << false << true;
        QTest::newRow("notice") << "Label3" << QRect(8, 202, 225, 13) << "...dvojice byla editována..."
                                << "" << true << true;
        QTest::newRow("Potvrdit") << "LbSpeedButton1" << QRect(8, 232, 97, 23) << "Potvrdit"
                                  << "Potvrdit všechny změny" << false << true;
        QTest::newRow("Zrušit") << "LbSpeedButton2" << QRect(136, 232, 97, 23) << "Zrušit"
                                << "Zrušit změny a vrátit se" << true << true;
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        QFETCH(bool, fixedSize);
        m_form->show();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Editovat slovíčka"));
        QCOMPARE(m_form->size(), QSize(241, 263));
        checkControlPlace(*m_form, name, geometry, fixedSize, hint);
        // A failed comparison inside the helper returns from the helper alone. Without this check
        // the test would go on and use a widget that may not have been found.
        if (QTest::currentTestFailed())
            return;
        auto *widget = m_form->findChild<QWidget *>(name);
        QCOMPARE(widget->isEnabled(), enabled);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), text);
    }

    // The cut is made at the first bar, so "a|b|c" gives "a" and "b|c". A line with no bar goes
    // whole into the Rudlec half. Applying needs text in both halves, which is why the two rows
    // with an empty Czech half are not applicable.
    void selectingFillsTheEdits_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("rudlec");
        QTest::addColumn<bool>("applicable");
        QTest::newRow("pair") << "chata|hnízdo"
                              << "chata"
                              << "hnízdo" << true;
        QTest::newRow("no bar") << "bez svislice"
                                << ""
                                << "bez svislice" << false;
        QTest::newRow("two bars") << "a|b|c"
                                  << "a"
                                  << "b|c" << true;
        QTest::newRow("empty left") << "|nalevo nic"
                                    << ""
                                    << "nalevo nic" << false;
        QTest::newRow("long half") << "hrad|" + kLongWord << "hrad" << kLongWord << true;
    }

    // Applying without any change removes the pair and adds the same line again.
    void selectingFillsTheEdits()
    {
        QFETCH(QString, line);
        QFETCH(QString, czech);
        QFETCH(QString, rudlec);
        QFETCH(bool, applicable);
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, line));
        QVERIFY(m_form->Edit1->isEnabled());
        QVERIFY(m_form->Edit2->isEnabled());
        QCOMPARE(m_form->Edit1->text(), czech);
        QCOMPARE(m_form->Edit2->text(), rudlec);
        QCOMPARE(m_form->LbSpeedButton3->isEnabled(), applicable);
        if (!applicable)
            return;
        const QStringList before = listedLines(m_form->ListBox1);
        click(m_form->LbSpeedButton3);
        QCOMPARE(listedLines(m_form->ListBox1), before);
        // An apply counts as a change even if the list reads the same as before, so confirming
        // becomes possible.
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
        QVERIFY(!m_form->Label3->isHidden());
    }

    void lineWithoutBarNeedsACzechHalf()
    {
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "bez svislice"));
        QVERIFY(!m_form->LbSpeedButton3->isEnabled());
        // One character is enough to make both halves non-empty. The new line gains a bar, and the
        // old line without one must be gone, not kept beside it.
        typeText(m_form->Edit1, QStringLiteral("s"));
        QVERIFY(m_form->LbSpeedButton3->isEnabled());
        click(m_form->LbSpeedButton3);
        QVERIFY(listedLines(m_form->ListBox1).contains(QStringLiteral("s|bez svislice")));
        QVERIFY(!listedLines(m_form->ListBox1).contains(QStringLiteral("bez svislice")));
    }

    // The Czech edit refuses "|", which would move the cut of the edited pair line; the Rudlec edit
    // keeps it. The refusal is signalled in the status bar's hint.
    void barIsRefusedOnlyInTheCzechEdit()
    {
        ApplicationHintTracker hints;
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "cibule|cibet"));
        // The bar is dropped on its own and the rest of the typing goes on, so "cibule" becomes
        // "cibulex". The hint still tells of the refusal after the accepted "x".
        typeText(m_form->Edit1, QStringLiteral("|x"));
        QCOMPARE(m_form->Edit1->text(), QStringLiteral("cibulex"));
        QCOMPARE(hints.hint(), kSeparatorRefusedHint);
        typeText(m_form->Edit2, QStringLiteral("|y"));
        QCOMPARE(m_form->Edit2->text(), QStringLiteral("cibet|y"));
        click(m_form->LbSpeedButton3);
        // The joined line has two bars, yet a cut at the first one gives back the same halves,
        // "cibulex" and "cibet|y". A bar in the Czech half would break this.
        QVERIFY(listedLines(m_form->ListBox1).contains(QStringLiteral("cibulex|cibet|y")));
    }

    void emptyingAnEditDisablesApply()
    {
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "cibule|cibet"));
        m_form->Edit2->selectAll();
        QTest::keyClick(m_form->Edit2, Qt::Key_Delete);
        QVERIFY(!m_form->LbSpeedButton3->isEnabled());
        // A single space counts as text: the check for an empty half does not trim.
        typeText(m_form->Edit2, QStringLiteral(" "));
        QVERIFY(m_form->LbSpeedButton3->isEnabled());
    }

    void changedPairMovesToItsSortedPlace()
    {
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "cibule|cibet"));
        // With the old text selected, the typing replaces it instead of being added at the cursor.
        m_form->Edit1->selectAll();
        typeText(m_form->Edit1, QStringLiteral("žába"));
        click(m_form->LbSpeedButton3);

        const QStringList lines = listedLines(m_form->ListBox1);
        QCOMPARE(lines.size(), kFixture.size());
        QCOMPARE(lines.last(), QStringLiteral("žába|cibet"));
        QVERIFY(!lines.contains(QStringLiteral("cibule|cibet")));
        // Applying ends the edit: no row stays selected, and the edits are emptied and disabled,
        // so a second click cannot apply the same text again.
        QVERIFY(m_form->ListBox1->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!m_form->Edit1->isEnabled());
        QVERIFY(!m_form->Edit2->isEnabled());
        QVERIFY(m_form->Edit1->text().isEmpty());
        QVERIFY(m_form->Edit2->text().isEmpty());
        QVERIFY(!m_form->LbSpeedButton3->isEnabled());
        QVERIFY(m_form->LbSpeedButton1->isEnabled());

        // A new selection starts the next change.
        clickRow(m_form->ListBox1, 0);
        QVERIFY(m_form->Edit2->isEnabled());
    }

    void selectingAnotherPairDropsUnappliedText()
    {
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "cibule|cibet"));
        typeText(m_form->Edit2, QStringLiteral("xyz"));
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "chata|hnízdo"));
        QCOMPARE(m_form->Edit1->text(), QStringLiteral("chata"));
        QCOMPARE(m_form->Edit2->text(), QStringLiteral("hnízdo"));
        QCOMPARE(listedLines(m_form->ListBox1).size(), kFixture.size());
        // The typed text never reached the list, so there is nothing to confirm.
        QVERIFY(!m_form->LbSpeedButton1->isEnabled());
    }

    void changingIntoAnExistingPairKeepsBoth()
    {
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "chata|hnízdo"));
        m_form->Edit1->selectAll();
        typeText(m_form->Edit1, QStringLiteral("hrad"));
        m_form->Edit2->selectAll();
        typeText(m_form->Edit2, QStringLiteral("chalupa"));
        click(m_form->LbSpeedButton3);
        // One of the two is the original line and the other the edited one: the list does not
        // merge duplicates.
        QCOMPARE(listedLines(m_form->ListBox1).count(QStringLiteral("hrad|chalupa")), 2);
    }

    // A half longer than the typing limit is shown whole; it may be shortened but never grow.
    void longHalfCanShrinkButNotGrow()
    {
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "hrad|" + kLongWord));
        QCOMPARE(m_form->Edit2->text(), kLongWord);
        // Puts the cursor at the end without a selection, as a selection would let the typed
        // character replace text instead of adding to it.
        m_form->Edit2->end(false);
        typeText(m_form->Edit2, QStringLiteral("x"));
        QCOMPARE(m_form->Edit2->text(), kLongWord);
        QTest::keyClick(m_form->Edit2, Qt::Key_Backspace);
        QCOMPARE(m_form->Edit2->text(), kLongWord.chopped(1));
        // At 49 characters the text is still over 40, so even the place freed by the Backspace
        // cannot be filled again.
        typeText(m_form->Edit2, QStringLiteral("x"));
        QCOMPARE(m_form->Edit2->text(), kLongWord.chopped(1));
        // A short half takes up to 40 characters.
        m_form->Edit1->end(false);
        // "hrad" already takes 4 places, so 36 of the 40 characters go in and the last 4 are
        // refused.
        typeText(m_form->Edit1, QString(40, QLatin1Char('y')));
        QCOMPARE(m_form->Edit1->text().size(), 40);
        typeText(m_form->Edit1, QStringLiteral("中"));
        QCOMPARE(m_form->Edit1->text().size(), 40);
    }

    void commitWritesTheSortedList()
    {
        m_form->show();
        clickRow(m_form->ListBox1, rowOf(m_form->ListBox1, "cibule|cibet"));
        m_form->Edit1->selectAll();
        typeText(m_form->Edit1, QStringLiteral("dům"));
        click(m_form->LbSpeedButton3);
        // The answer is set up before the click, because the click does not return while the
        // question box is open.
        answerBoxesInTurn({ "Ano" });
        click(m_form->LbSpeedButton1);

        QCOMPARE(readDictionary(kForwardDictionaryFile),
            QStringList({ "|nalevo nic", "a|b|c", "bez svislice", "dům|cibet", "hrad|chalupa",
                "hrad|" + kLongWord, "chata|hnízdo" }));
        // Each line is cut at its first bar and its halves are swapped: "a|b|c" becomes "b|c|a".
        // With an empty Czech half the bar ends the line, as in "bez svislice|". The swapped lines
        // are then sorted anew, so the order does not mirror the forward file.
        QCOMPARE(readDictionary(kReverseDictionaryFile),
            QStringList({ "b|c|a", "bez svislice|", "cibet|dům", "hnízdo|chata", "chalupa|hrad",
                "nalevo nic|", kLongWord + "|hrad" }));
        // The main dictionary has to be cleared before it is loaded again, so the order of the
        // calls counts.
        QCOMPARE(m_main->calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
        QVERIFY(m_form->isHidden());
    }

private:
    // Members are destroyed in reverse order of declaration, so the form also goes before m_main
    // if cleanup() has not reset them.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<FakeDictionary> m_main;
    std::unique_ptr<TForm4> m_form;
};

// Supplies main() with the application object that widgets need. The moc file is included because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestEditDialog)
#include "test_edit_dialog.moc"
