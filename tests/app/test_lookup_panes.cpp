#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "app/main_window.h"
#include "support/dictionary_fixture.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/simple_combo_box.h"
#include "widgets/uniform_list_view.h"

// The panes are driven key by key through the real widgets, as a user types.
class TestLookupPanes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form;

    // The main window over a forward dictionary of these lines (the reverse one derived from them).
    TForm1 &open(const QStringList &forwardLines)
    {
        fixture::writeDictionary(forwardLines);
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form = std::make_unique<TForm1>(m_dictionary.get());
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            QTest::qFail("the main window was not exposed", __FILE__, __LINE__);
        return *m_form;
    }

    QLineEdit *edit1() const { return m_form->ComboBox1->lineEdit(); }
    QLineEdit *edit2() const { return m_form->ComboBox2->lineEdit(); }

    // What the left pane shows: the edit's text with its selected part, the current item, the labels.
    struct Pane
    {
        QString text;
        QString selected;
        int current;
        QString word;
        QString translation;
    };
    Pane leftPane() const
    {
        return { edit1()->text(), edit1()->selectedText(), m_form->ComboBox1->currentIndex(),
            m_form->LabelCZ1->text(), m_form->LabelRUD1->text() };
    }

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup()
    {
        m_form.reset();
        m_dictionary.reset();
        m_folder.reset();
    }

    void workedExample()
    {
        open({ "kos|ptáček", "kost|hnát", "kostel|svatyně" });
        QSignalSpy changes(m_form->ComboBox1, &SimpleComboBox::changed);

        typeText(edit1(), "k");
        Pane pane = leftPane();
        QCOMPARE(pane.text, "kos");
        QCOMPARE(pane.selected, "os");
        QCOMPARE(pane.current, 0);
        QCOMPARE(pane.word, "kos");
        QCOMPARE(pane.translation, "ptáček");
        QCOMPARE(changes.count(), 1);

        // The completion keeps kos current: no change event.
        typeText(edit1(), "o");
        QCOMPARE(edit1()->text(), "kos");
        QCOMPARE(edit1()->selectedText(), "s");
        typeText(edit1(), "s");
        QCOMPARE(edit1()->text(), "kos");
        QVERIFY(!edit1()->hasSelectedText());
        QCOMPARE(edit1()->cursorPosition(), 3);
        QCOMPARE(changes.count(), 1);

        typeText(edit1(), "t");
        QCOMPARE(m_form->ComboBox1->currentIndex(), 1);
        QCOMPARE(m_form->LabelRUD1->text(), "hnát");
        typeText(edit1(), "e");
        pane = leftPane();
        QCOMPARE(pane.text, "kostel");
        QCOMPARE(pane.selected, "l");
        QCOMPARE(pane.current, 2);
        QCOMPARE(pane.translation, "svatyně");
        QCOMPARE(changes.count(), 3);

        // Backspace removes the completed rest; the labels keep the pair shown last.
        QTest::keyClick(edit1(), Qt::Key_Backspace);
        pane = leftPane();
        QCOMPARE(pane.text, "koste");
        QCOMPARE(pane.current, -1);
        QCOMPARE(edit1()->cursorPosition(), 5);
        QCOMPARE(pane.word, "kostel");
        QCOMPARE(pane.translation, "svatyně");
        QCOMPARE(changes.count(), 4);

        typeText(edit1(), "l");
        QCOMPARE(edit1()->text(), "kostel");
        QCOMPARE(m_form->ComboBox1->currentIndex(), 2);
        QCOMPARE(changes.count(), 5);
        QCOMPARE(m_form->LabelRUD1->text(), "svatyně");
    }

    void typedCaseIsKeptAndTheItemShownAsStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");

        QTest::newRow("capital over small") << "K"
                                            << "Kos"
                                            << "kos";
        QTest::newRow("accented capital over small") << "Č"
                                                     << "Čaj"
                                                     << "čaj";
        QTest::newRow("small over accented capital") << "žá"
                                                     << "žába"
                                                     << "Žába";
        QTest::newRow("mixed") << "kO"
                               << "kOs"
                               << "kos";
    }

    void typedCaseIsKeptAndTheItemShownAsStored()
    {
        QFETCH(QString, typed);
        open({ "kos|ptáček", "čaj|brečka", "Žába|skokan" });

        typeText(edit1(), typed);
        QTEST(edit1()->text(), "text");
        QTEST(m_form->LabelCZ1->text(), "word");
        QCOMPARE(edit1()->selectionStart(), typed.size());
    }

    void sameWordTwiceIsTypedToTheFirstAndPickedToTheSecond()
    {
        open({ "auto|plechovka", "auto|kára", "|prázdné" });

        typeText(edit1(), "auto");
        QCOMPARE(m_form->ComboBox1->currentIndex(), 0);
        QCOMPARE(m_form->LabelRUD1->text(), "plechovka");

        QAbstractItemView *list = m_form->ComboBox1->listView();
        const QRect second = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(m_form->ComboBox1->currentIndex(), 1);
        QCOMPARE(edit1()->text(), "auto");
        QCOMPARE(m_form->LabelRUD1->text(), "kára");

        // The empty word can only be picked.
        const QRect third = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(m_form->ComboBox1->currentIndex(), 2);
        QCOMPARE(edit1()->text(), QString());
        QCOMPARE(m_form->LabelCZ1->text(), QString());
        QCOMPARE(m_form->LabelRUD1->text(), "prázdné");
    }

    void upAndDownPickItems()
    {
        open({ "kos|ptáček", "kost|hnát", "kostel|svatyně" });
        QSignalSpy changes(m_form->ComboBox1, &SimpleComboBox::changed);

        QTest::keyClick(edit1(), Qt::Key_Down);
        QCOMPARE(m_form->ComboBox1->currentIndex(), 0);
        QCOMPARE(edit1()->text(), "kos");
        QTest::keyClick(edit1(), Qt::Key_Down);
        QTest::keyClick(edit1(), Qt::Key_Down);
        QCOMPARE(leftPane().current, 2);
        QCOMPARE(leftPane().translation, "svatyně");
        QCOMPARE(changes.count(), 3);

        // At the end of the list nothing moves and nothing changes.
        QTest::keyClick(edit1(), Qt::Key_Down);
        QCOMPARE(changes.count(), 3);

        QTest::keyClick(edit1(), Qt::Key_Up);
        QCOMPARE(leftPane().current, 1);
        QCOMPARE(edit1()->text(), "kost");
        QCOMPARE(leftPane().translation, "hnát");

        // The picked word is selected whole, so typing starts a new search.
        typeText(edit1(), "kos");
        QCOMPARE(leftPane().current, 0);
        QCOMPARE(edit1()->text(), "kos");
    }

    void typingWithTheCaretInsideSearchesTheWholeText()
    {
        open({ "abc|1", "abcd|2" });
        typeText(edit1(), "a");
        QCOMPARE(edit1()->text(), "abc");

        QTest::keyClick(edit1(), Qt::Key_Home);
        typeText(edit1(), "d");
        QCOMPARE(edit1()->text(), "abcd");
        QCOMPARE(leftPane().current, 1);
        QCOMPARE(leftPane().translation, "2");

        // Nothing begins with "abcdx": the character goes in at the caret as in any edit.
        QTest::keyClick(edit1(), Qt::Key_Home);
        typeText(edit1(), "x");
        QCOMPARE(edit1()->text(), "xabcd");
        QCOMPARE(leftPane().current, -1);
        QCOMPARE(leftPane().translation, "2");
    }

    void typingOverASelectionInsideTheText()
    {
        open({ "kosa|1", "kostel|2" });
        QTest::keyClick(edit1(), Qt::Key_Down);
        QTest::keyClick(edit1(), Qt::Key_Down);
        QCOMPARE(edit1()->text(), "kostel");

        // Only "ko" before the selection and the typed "s" are searched; the rest is the item's.
        edit1()->setSelection(2, 2);
        typeText(edit1(), "s");
        QCOMPARE(edit1()->text(), "kosa");
        QCOMPARE(edit1()->selectedText(), "a");
        QCOMPARE(leftPane().current, 0);

        // Without a match the typed character replaces the selection only.
        edit1()->setText("kostel");
        edit1()->setSelection(2, 2);
        typeText(edit1(), "x");
        QCOMPARE(edit1()->text(), "koxel");
        QCOMPARE(leftPane().current, -1);
    }

    void backspaceEdges()
    {
        open({ "kos|ptáček" });
        QSignalSpy changes(m_form->ComboBox1, &SimpleComboBox::changed);

        // Empty text: nothing changes, the change event still runs.
        QTest::keyClick(edit1(), Qt::Key_Backspace);
        QCOMPARE(edit1()->text(), QString());
        QCOMPARE(changes.count(), 1);

        typeText(edit1(), "kos");
        QCOMPARE(leftPane().current, 0);
        QTest::keyClick(edit1(), Qt::Key_Home);
        QTest::keyClick(edit1(), Qt::Key_Backspace);
        QCOMPARE(edit1()->text(), "kos");
        QCOMPARE(edit1()->cursorPosition(), 0);
        QCOMPARE(leftPane().current, -1);
        QCOMPARE(leftPane().word, "kos");

        QTest::keyClick(edit1(), Qt::Key_End);
        QTest::keyClick(edit1(), Qt::Key_Left);
        QTest::keyClick(edit1(), Qt::Key_Backspace);
        QCOMPARE(edit1()->text(), "ks");
        QCOMPARE(edit1()->cursorPosition(), 1);
    }

    void enterEscapeAndShortcutsCompleteNothing()
    {
        open({ "kos|ptáček", "kosa|kosinka" });
        typeText(edit1(), "k");
        QCOMPARE(edit1()->text(), "kos");

        QTest::keyClick(edit1(), Qt::Key_Return);
        QTest::keyClick(edit1(), Qt::Key_Escape);
        QCOMPARE(edit1()->text(), "kos");
        QCOMPARE(edit1()->selectedText(), "os");
        QCOMPARE(leftPane().current, 0);

        // Copy and paste keep working; a paste is an ordinary edit that leaves no item current.
        QTest::keyClick(edit1(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), "os");
        QTest::keyClick(edit1(), Qt::Key_End);
        QTest::keyClick(edit1(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit1()->text(), "kosos");
        QCOMPARE(leftPane().current, -1);
        QCOMPARE(leftPane().word, "kos");

        // A plain edit that makes the text an item's beginning again completes at the next character.
        QTest::keyClick(edit1(), Qt::Key_Backspace);
        QTest::keyClick(edit1(), Qt::Key_Backspace);
        typeText(edit1(), "a");
        QCOMPARE(edit1()->text(), "kosa");
        QCOMPARE(leftPane().translation, "kosinka");
    }

    void textThatMatchesNothingIsTypedAsInAnyEdit_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("typed");

        QTest::newRow("no such beginning") << QStringList { "kos|ptáček" } << "xyz";
        QTest::newRow("empty direction") << QStringList {} << "kos";
        QTest::newRow("letters outside windows-1250") << QStringList { "kos|ptáček" } << "жук";
    }

    void textThatMatchesNothingIsTypedAsInAnyEdit()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, typed);
        open(lines);

        typeText(edit1(), typed);
        QCOMPARE(edit1()->text(), typed);
        QCOMPARE(leftPane().current, -1);
        QCOMPARE(leftPane().word, QString());
        QCOMPARE(leftPane().translation, QString());
    }

    void thePanesAreIndependent()
    {
        open({ "kos|ptáček", "kost|hnát" });

        typeText(edit2(), "hn");
        QCOMPARE(edit2()->text(), "hnát");
        QCOMPARE(m_form->LabelRUD2->text(), "hnát");
        QCOMPARE(m_form->LabelCZ2->text(), "kost");

        typeText(edit1(), "k");
        QCOMPARE(m_form->LabelCZ1->text(), "kos");
        QCOMPARE(edit2()->text(), "hnát");
        QCOMPARE(m_form->ComboBox2->currentIndex(), 0);
        QCOMPARE(m_form->LabelCZ2->text(), "kost");
    }

    // A word longer than its result label shows whole in a tooltip; a word that fits shows none.
    void cutWordsShowWholeInATooltip()
    {
        const QString longWord = QStringLiteral("nejneobhospodařovávatelnějšími").repeated(4);
        open({ "kos|" + longWord, "kost|hnát" });
        typeText(edit1(), "kos");
        QCOMPARE(m_form->LabelRUD1->text(), longWord);
        QVERIFY(m_form->LabelRUD1->isTextCut());
        QVERIFY(!m_form->LabelCZ1->isTextCut());

        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), m_form->LabelRUD1->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(m_form->LabelRUD1, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), longWord);
        QToolTip::hideText();
        // The label still has no hint of its own, so the status bar shows none over it.
        QVERIFY(m_form->LabelRUD1->toolTip().isEmpty());
    }

    void tabMovesBetweenThePanes()
    {
        open({ "kos|ptáček" });
        m_form->activateWindow();
        QTRY_VERIFY(edit1()->hasFocus());
        typeText(edit1(), "k");

        QTest::keyClick(edit1(), Qt::Key_Tab);
        QTRY_VERIFY(edit2()->hasFocus());
        QCOMPARE(edit1()->text(), "kos");
        QCOMPARE(leftPane().current, 0);
    }

    void reloadStartsBothPanesAfresh()
    {
        open({ "kos|ptáček" });
        typeText(edit1(), "k");
        typeText(edit2(), "p");
        QCOMPARE(m_form->LabelCZ2->text(), "kos");

        fixture::writeDictionary({ "kos|ptáček", "čáp|dlouhán" });
        m_form->ClearDictionary();
        m_form->LoadDictionary();

        for (SimpleComboBox *combo : { m_form->ComboBox1, m_form->ComboBox2 }) {
            QCOMPARE(combo->text(), QString());
            QCOMPARE(combo->currentIndex(), -1);
        }
        for (DoRovuLabel *label :
            { m_form->LabelCZ1, m_form->LabelRUD1, m_form->LabelRUD2, m_form->LabelCZ2 })
            QCOMPARE(label->text(), QString());

        typeText(edit1(), "Č");
        QCOMPARE(edit1()->text(), "Čáp");
        QCOMPARE(m_form->LabelRUD1->text(), "dlouhán");
    }
};

QTEST_MAIN(TestLookupPanes)
#include "test_lookup_panes.moc"
