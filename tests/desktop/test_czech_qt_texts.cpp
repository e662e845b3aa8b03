#include <memory>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTranslator>

#include "app/application.h"
#include "app/main_window.h"
#include "editing/add_dialog.h"
#include "editing/text_input.h"
#include "search/search_dialog.h"
#include "support/dictionary_fixture.h"
#include "support/test_folder.h"
#include "widgets/simple_combo_box.h"

// Runs under a Czech locale (set in main before the application starts), as a Czech desktop starts
// the program: the texts that Qt draws itself are Czech too.
class TestCzechQtTexts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form1;

    // What a menu offers, as the user reads it: no mnemonic marks, no shortcuts, no separators.
    static QStringList menuTexts(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        }
        return texts;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kos|ptáček", "pes|hafan" });
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form1 = std::make_unique<TForm1>(m_dictionary.get());
        m_form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    }

    void cleanup()
    {
        m_form1.reset();
        m_dictionary.reset();
        m_folder.reset();
    }

    // The context menu that the menu key opens in an edit of each kind.
    void contextMenusAreCzech_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("texts");

        const QStringList editable
            = { "Zpět", "Znovu", "Vyjmout", "Kopírovat", "Vložit", "Smazat", "Vybrat vše" };
        QTest::newRow("lookup pane") << "ComboBox1" << editable;
        QTest::newRow("pairs to add") << "Memo1 of TForm2" << editable;
        QTest::newRow("search results, read only")
            << "Memo1 of TForm5" << QStringList { "Kopírovat", "Vybrat vše" };
    }

    void contextMenusAreCzech()
    {
        QFETCH(QString, control);
        QWidget *target = nullptr;
        QWidget *dialog = nullptr;
        if (control == QLatin1String("ComboBox1")) {
            target = m_form1->ComboBox1->lineEdit();
        } else if (control.endsWith(QLatin1String("TForm2"))) {
            auto *add = new TForm2(&m_form1->dictionary(), m_form1.get());
            dialog = add;
            target = add->Memo1;
        } else {
            auto *search = new TForm5(&m_form1->dictionary(), m_form1.get());
            dialog = search;
            target = search->Memo1;
        }
        if (dialog) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
        }
        target->setFocus();
        QContextMenuEvent menuKey(
            QContextMenuEvent::Keyboard, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &menuKey);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        const QStringList texts = menuTexts(menu);
        menu->close();
        QTEST(texts, "texts");
    }

    // Only Czech is loaded: every other language keeps Qt's English, as the program's texts are Czech.
    void onlyCzechIsLoaded_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("installed");
        QTest::newRow("cs") << QLocale(QLocale::Czech) << true;
        QTest::newRow("cs_CZ") << QLocale(QLocale::Czech, QLocale::CzechRepublic) << true;
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << false;
        QTest::newRow("de_DE, translated by Qt") << QLocale(QLocale::German, QLocale::Germany) << false;
        QTest::newRow("C") << QLocale::c() << false;
    }

    void onlyCzechIsLoaded()
    {
        QFETCH(QLocale, locale);
        const qsizetype before = qApp->findChildren<QTranslator *>().size();
        QTEST(installQtTranslation(locale), "installed");
        const QList<QTranslator *> translators = qApp->findChildren<QTranslator *>();
        QCOMPARE(translators.size() - before, qsizetype(locale.language() == QLocale::Czech));
        // The one installed at start stays; a second one goes again.
        if (translators.size() > before)
            delete translators.last();
    }
};

int main(int argc, char *argv[])
{
    qputenv("LC_ALL", "cs_CZ.UTF-8");
    qputenv("LANG", "cs_CZ.UTF-8");
    Application application(argc, argv);
    TestCzechQtTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_czech_qt_texts.moc"
