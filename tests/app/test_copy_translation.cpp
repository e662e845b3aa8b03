#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "support/dictionary_fixture.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/simple_combo_box.h"

// "Kopírovat" in the context menu of a result label puts the pair the pane shows on the clipboard.
class TestCopyTranslation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form;

    // Opens the label's context menu as a right click does and returns its "Kopírovat" entry.
    QAction *copyEntry(QLabel *label)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        const QList<QAction *> actions = menu->actions();
        return actions.size() == 1 && actions.first()->text() == QStringLiteral("Kopírovat") ? actions.first()
                                                                                             : nullptr;
    }

    void choose(QAction *entry)
    {
        auto *menu = qobject_cast<QMenu *>(entry->parent());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kočka|mňaučka", "pes|hafan", "žába|kuňka" });
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form = std::make_unique<TForm1>(m_dictionary.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        m_form.reset();
        m_dictionary.reset();
        m_folder.reset();
    }

    void copiesThePairShown_data()
    {
        QTest::addColumn<bool>("rightPane");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Czech word, left pane") << false << "ž"
                                               << "žába - kuňka";
        QTest::newRow("Rudlec word, right pane") << true << "ha"
                                                 << "hafan - pes";
    }

    void copiesThePairShown()
    {
        QFETCH(bool, rightPane);
        QFETCH(QString, typed);
        QFETCH(QString, expected);

        SimpleComboBox *combo = rightPane ? m_form->ComboBox2 : m_form->ComboBox1;
        typeText(combo->lineEdit(), typed);
        const QList<QLabel *> labels = rightPane ? QList<QLabel *> { m_form->LabelRUD2, m_form->LabelCZ2 }
                                                 : QList<QLabel *> { m_form->LabelCZ1, m_form->LabelRUD1 };
        // Either label of the pane copies the whole pair.
        for (QLabel *label : labels) {
            QApplication::clipboard()->setText(QStringLiteral("nic"));
            QAction *entry = copyEntry(label);
            QVERIFY(entry);
            QVERIFY(entry->isEnabled());
            choose(entry);
            QCOMPARE(QApplication::clipboard()->text(), expected);
        }
    }

    void nothingToCopyBeforeALookup()
    {
        QApplication::clipboard()->setText(QStringLiteral("nic"));
        QAction *entry = copyEntry(m_form->LabelCZ1);
        QVERIFY(entry);
        QVERIFY(!entry->isEnabled());
        qobject_cast<QMenu *>(entry->parent())->close();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("nic"));
    }
};

QTEST_MAIN(TestCopyTranslation)
#include "test_copy_translation.moc"
