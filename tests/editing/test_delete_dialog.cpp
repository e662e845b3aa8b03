#include <QLabel>
#include <QListView>
#include <QTest>

#include "editing/delete_dialog.h"
#include "editing_test_support.h"
#include "support/layout_check.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"

namespace {

// Not sorted: the delete dialog keeps the order of the file.
const QStringList kFixture = { "hrad|chalupa", "chata|hnízdo", "bez svislice", "cibule|cibet", "a|b|c" };

} // namespace

class TestDeleteDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        writeDictionary(kFixture);
        m_main = std::make_unique<FakeDictionary>();
        m_form = std::make_unique<TForm3>(m_main.get());
    }

    void cleanup()
    {
        m_form.reset();
        m_main.reset();
        m_folder.reset();
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        // Plain labels take the size of their text at the given corner.
        QTest::addColumn<bool>("fixedSize");
        QTest::newRow("list") << "ListBox1" << QRect(8, 8, 225, 121) << ""
                              << "Aktuální databáze" << true << true;
        QTest::newRow("delete") << "LbSpeedButton1" << QRect(8, 138, 225, 23)
                                << "Odstranit dvojici ze seznamu"
                                << "Odstranit vybraný text" << false << true;
        QTest::newRow("notice") << "Label1" << QRect(8, 170, 225, 13) << "...dvojice byla odebrána..."
                                << "" << true << true;
        QTest::newRow("Potvrdit") << "LbSpeedButton2" << QRect(8, 200, 97, 23) << "Potvrdit"
                                  << "Potvrdit všechny změny" << false << true;
        QTest::newRow("Zrušit") << "LbSpeedButton3" << QRect(136, 200, 97, 23) << "Zrušit"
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
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Odstranit slovíčka"));
        QCOMPARE(m_form->size(), QSize(241, 231));
        checkControlPlace(*m_form, name, geometry, fixedSize, hint);
        if (QTest::currentTestFailed())
            return;
        auto *widget = m_form->findChild<QWidget *>(name);
        QCOMPARE(widget->isEnabled(), enabled);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), text);
    }

    void listKeepsFileOrderAndHasTheFocus()
    {
        m_form->show();
        QCOMPARE(listedLines(m_form->ListBox1), kFixture);
        QCOMPARE(m_form->focusWidget(), m_form->ListBox1);
        QCOMPARE(m_form->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(m_form->ListBox1->selectionModel()->selectedRows().isEmpty());
    }

    void deleteButtonRemovesTheSelectedPair()
    {
        m_form->show();
        clickRow(m_form->ListBox1, 1);
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
        click(m_form->LbSpeedButton1);

        QCOMPARE(listedLines(m_form->ListBox1),
            QStringList({ "hrad|chalupa", "bez svislice", "cibule|cibet", "a|b|c" }));
        QVERIFY(m_form->ListBox1->selectionModel()->selectedRows().isEmpty());
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
        QVERIFY(m_form->LbSpeedButton2->isEnabled());
        QVERIFY(!m_form->Label1->isHidden());

        // Nothing is selected now: a second press removes nothing.
        click(m_form->LbSpeedButton1);
        QTest::keyClick(m_form->ListBox1, Qt::Key_Delete);
        QCOMPARE(listedLines(m_form->ListBox1).size(), 4);
    }

    void deleteKeyRemovesTheSelectedPair_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("plain") << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
    }

    void deleteKeyRemovesTheSelectedPair()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        m_form->show();
        clickRow(m_form->ListBox1, 2);
        QTest::keyClick(m_form->ListBox1, Qt::Key_Delete, modifiers);
        QCOMPARE(listedLines(m_form->ListBox1),
            QStringList({ "hrad|chalupa", "chata|hnízdo", "cibule|cibet", "a|b|c" }));
        QVERIFY(m_form->LbSpeedButton2->isEnabled());
    }

    void deleteKeyWithoutSelectionDoesNothing()
    {
        m_form->show();
        m_form->ListBox1->setFocus();
        QTest::keyClick(m_form->ListBox1, Qt::Key_Delete);
        QCOMPARE(listedLines(m_form->ListBox1), kFixture);
        QVERIFY(!m_form->LbSpeedButton2->isEnabled());
        QVERIFY(m_form->Label1->isHidden());
    }

    void arrowKeysSelectLikeTheMouse()
    {
        m_form->show();
        m_form->ListBox1->setFocus();
        QTest::keyClick(m_form->ListBox1, Qt::Key_Down);
        QTest::keyClick(m_form->ListBox1, Qt::Key_Down);
        const QModelIndexList selected = m_form->ListBox1->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
        const QString chosen = selected.first().data().toString();
        QTest::keyClick(m_form->ListBox1, Qt::Key_Delete);
        QVERIFY(!listedLines(m_form->ListBox1).contains(chosen));
        QCOMPARE(listedLines(m_form->ListBox1).size(), kFixture.size() - 1);
    }

    void commitKeepsTheFileOrderLessTheRemovedLines()
    {
        m_form->show();
        clickRow(m_form->ListBox1, 0);
        click(m_form->LbSpeedButton1);
        answerBoxesInTurn({ "Ano" });
        click(m_form->LbSpeedButton2);

        QCOMPARE(readDictionary(kForwardDictionaryFile),
            QStringList({ "chata|hnízdo", "bez svislice", "cibule|cibet", "a|b|c" }));
        // A line without "|" turns into itself followed by "|"; a line with two is turned at the first.
        QCOMPARE(readDictionary(kReverseDictionaryFile),
            QStringList({ "b|c|a", "bez svislice|", "cibet|cibule", "hnízdo|chata" }));
        QCOMPARE(m_main->calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
        QCOMPARE(m_main->wordCount(), 4);
        QVERIFY(m_form->isHidden());
    }

    void removingEveryPairCommitsEmptyFiles()
    {
        m_form->show();
        while (m_form->ListBox1->model()->rowCount() > 0) {
            clickRow(m_form->ListBox1, 0);
            QTest::keyClick(m_form->ListBox1, Qt::Key_Delete);
        }
        answerBoxesInTurn({ "Ano" });
        click(m_form->LbSpeedButton2);
        QCOMPARE(fileBytes(kForwardDictionaryFile), QByteArray::fromHex("78da030000000001"));
        QCOMPARE(fileBytes(kReverseDictionaryFile), QByteArray::fromHex("78da030000000001"));
        QCOMPARE(m_main->wordCount(), 0);
        QVERIFY(!m_main->calls.contains(QStringLiteral("load failed")));
    }

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<FakeDictionary> m_main;
    std::unique_ptr<TForm3> m_form;
};

QTEST_MAIN(TestDeleteDialog)
#include "test_delete_dialog.moc"
