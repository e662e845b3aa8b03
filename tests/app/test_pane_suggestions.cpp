#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/main_layout.h"
#include "app/main_window.h"
#include "app/pane_suggestions.h"
#include "dictionary/loaded_dictionary.h"
#include "support/dictionary_fixture.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/simple_combo_box.h"

namespace {

// Real words, one of them with two pairs; the reverse dictionary is derived from them.
const QStringList kLines { "kočka|mňaučka", "kočár|hrkadlo", "kos|ptáček", "kost|hnát", "kostel|svatyně",
    "žlutý|zluťák", "pták|opeřenec", "ptáček|opeřeneček", "kočka|micka", "pes|hafan" };

} // namespace

// What a lookup pane offers when its typed text begins no word, driven key by key through the real
// main window.
class TestPaneSuggestions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form;

    struct Pane
    {
        SimpleComboBox *comboBox;
        DoRovuLabel *word;
        DoRovuLabel *translation;
        QLabel *suggestions;
        PaneSuggestions *offer;
    };
    Pane pane(int number) const
    {
        if (number == 1)
            return { m_form->ComboBox1, m_form->LabelCZ1, m_form->LabelRUD1, m_form->suggestionLabel1,
                m_form->suggestions1 };
        return { m_form->ComboBox2, m_form->LabelRUD2, m_form->LabelCZ2, m_form->suggestionLabel2,
            m_form->suggestions2 };
    }

    // The pane shows the pair of a word typed first, then the text typed over it.
    Pane typeOver(int number, const QString &first, const QString &typed)
    {
        const Pane p = pane(number);
        typeText(p.comboBox->lineEdit(), first);
        QTest::keyClick(p.comboBox->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        typeText(p.comboBox->lineEdit(), typed);
        return p;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary(kLines);
        m_form.reset();
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form = std::make_unique<TForm1>(m_dictionary.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        m_form.reset();
        m_folder.reset();
    }

    void saysNotFoundAndEnterTakesTheFirst_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("translation");

        // Enter shows the first pair of a word that has two, as completion would.
        QTest::newRow("no diacritics") << 1 << "kocka"
                                       << "Nenalezeno. Možná: kočka, kočár"
                                       << "kočka" << 0 << "kočka"
                                       << "mňaučka";
        QTest::newRow("no diacritics, a beginning") << 1 << "zlut"
                                                    << "Nenalezeno. Možná: žlutý"
                                                    << "žlutý" << 5 << "žlutý"
                                                    << "zluťák";
        QTest::newRow("a wrong letter") << 1 << "kosrel"
                                        << "Nenalezeno. Možná: kostel"
                                        << "kostel" << 4 << "kostel"
                                        << "svatyně";
        QTest::newRow("two letters swapped") << 1 << "ptka"
                                             << "Nenalezeno. Možná: pták, ptáček"
                                             << "pták" << 6 << "pták"
                                             << "opeřenec";
        // "kočár" begins with "koča", two letters less.
        QTest::newRow("a letter too many") << 1 << "kočkka"
                                           << "Nenalezeno. Možná: kočka, kočár"
                                           << "kočka" << 0 << "kočka"
                                           << "mňaučka";
        // Nothing near: Enter does nothing, the labels keep the pair shown last.
        QTest::newRow("nothing near") << 1 << "xyzq"
                                      << "Nenalezeno"
                                      << "xyzq" << -1 << "pes"
                                      << "hafan";
        // The right pane looks in its own direction.
        QTest::newRow("right pane, no diacritics") << 2 << "mnaucka"
                                                   << "Nenalezeno. Možná: mňaučka"
                                                   << "mňaučka" << 4 << "mňaučka"
                                                   << "kočka";
    }
    void saysNotFoundAndEnterTakesTheFirst()
    {
        QFETCH(int, number);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        const Pane p = typeOver(number, number == 1 ? "pes" : "hafan", typed);
        QCOMPARE(p.comboBox->text(), typed);
        QCOMPARE(p.comboBox->currentIndex(), -1);
        QTRY_COMPARE(p.suggestions->text(), said);
        // A screen reader reads the same text.
        QCOMPARE(QAccessible::queryAccessibleInterface(p.suggestions)->text(QAccessible::Name), said);
        // The other pane says nothing.
        QCOMPARE(pane(3 - number).suggestions->text(), QString());

        QTest::keyClick(p.comboBox->lineEdit(), Qt::Key_Return);
        QTEST(p.comboBox->text(), "text");
        QTEST(p.comboBox->currentIndex(), "current");
        QTEST(p.word->text(), "word");
        QTEST(p.translation->text(), "translation");
        QCOMPARE(p.suggestions->text(), p.comboBox->currentIndex() >= 0 ? QString() : said);
    }

    // A text that completes says nothing, and the designed completion goes on as ever.
    void aTextThatCompletesSaysNothing()
    {
        const Pane p = pane(1);
        typeText(p.comboBox->lineEdit(), "kocx");
        QTRY_VERIFY(p.suggestions->text().startsWith("Nenalezeno"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(p.comboBox->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(p.comboBox->text(), "k");
        QCOMPARE(p.suggestions->text(), QString());
        typeText(p.comboBox->lineEdit(), "os");
        QCOMPARE(p.comboBox->text(), "kos");
        QCOMPARE(p.comboBox->currentIndex(), 2);
        QCOMPARE(p.suggestions->text(), QString());
        QTest::keyClick(p.comboBox->lineEdit(), Qt::Key_Return);
        QCOMPARE(p.comboBox->currentIndex(), 2);
        QCOMPARE(p.translation->text(), "ptáček");
    }

    void theListOffersMoreByKeyboard()
    {
        const Pane p = typeOver(1, "pes", "kosa");
        QTest::keyClick(p.comboBox->lineEdit(), Qt::Key_Space, Qt::ControlModifier);
        QListWidget *list = p.offer->list();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        // The two whole words one edit away, then one word of each beginning one edit away, then the
        // next words of those beginnings.
        QCOMPARE(rows, QStringList({ "kos - ptáček", "kost - hnát", "kočár - hrkadlo", "kostel - svatyně" }));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!p.offer->list());
        QCOMPARE(p.comboBox->text(), "kost");
        QCOMPARE(p.comboBox->currentIndex(), 3);
        QCOMPARE(p.translation->text(), "hnát");
        QTRY_VERIFY(p.comboBox->lineEdit()->hasFocus());

        // Escape closes the list and leaves the pane as it was.
        typeOver(1, "pes", "kosa");
        QTest::keyClick(p.comboBox->lineEdit(), Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(p.offer->list());
        QTest::keyClick(p.offer->list(), Qt::Key_Escape);
        QTRY_VERIFY(!p.offer->list());
        QCOMPARE(p.comboBox->text(), "kosa");
        // The pair shown last: kos, completed on the way to "kosa".
        QCOMPARE(p.translation->text(), "ptáček");
    }

    void theListOffersMoreByMouse()
    {
        const Pane p = typeOver(2, "hafan", "svatyen");
        QTRY_COMPARE(p.suggestions->text(), "Nenalezeno. Možná: svatyně");
        QTest::mouseClick(p.suggestions, Qt::LeftButton);
        QListWidget *list = p.offer->list();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->item(0)->text(), "svatyně - kostel");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTRY_VERIFY(!p.offer->list());
        QCOMPARE(p.comboBox->text(), "svatyně");
        QCOMPARE(p.translation->text(), "kostel");
    }

    // Long suggestions at the window's designed size: the line names the whole ones that fit and ends
    // with "…" inside the label, clear of the button beside it; the tooltip and a screen reader have
    // the whole list.
    void aLongSuggestionLineEndsAtAWholeWord()
    {
        m_form->ClearDictionary();
        fixture::writeDictionary({ "počítačový|mašinový", "počítačová|mašinová", "počítačové|mašinové",
            "počítač|mašina", "pes|hafan" });
        m_form->LoadDictionary();
        QCOMPARE(m_form->size(), main_layout::kMinimumClientSize);
        const Pane p = pane(1);
        typeText(p.comboBox->lineEdit(), "pocitacovy");
        QTRY_VERIFY(!p.suggestions->toolTip().isEmpty());

        const QString full = p.suggestions->toolTip();
        const QString lead = QStringLiteral("Nenalezeno. Možná: ");
        QVERIFY2(full.startsWith(lead), qPrintable(full));
        const QStringList named = full.mid(lead.size()).split(QStringLiteral(", "));
        QCOMPARE(named.size(), qsizetype(PaneSuggestions::kNamed));
        QCOMPARE(QAccessible::queryAccessibleInterface(p.suggestions)->text(QAccessible::Name), full);

        const QString said = p.suggestions->text();
        QVERIFY2(said.startsWith(lead) && said.endsWith(QStringLiteral("…")), qPrintable(said));
        const QStringList shown = said.mid(lead.size()).chopped(1).split(QStringLiteral(", "));
        QVERIFY2(!shown.isEmpty() && shown.size() < named.size(), qPrintable(said));
        QCOMPARE(shown, named.first(shown.size()));
        // It fits in the label, whose place is clear of the button and inside the window.
        const QFontMetrics metrics(p.suggestions->font());
        QVERIFY(metrics.horizontalAdvance(said) <= p.suggestions->contentsRect().width());
        QVERIFY(metrics.horizontalAdvance(full) > p.suggestions->contentsRect().width());
        QVERIFY(!p.suggestions->geometry().intersects(m_form->LbSpeedButton5->geometry()));
        QVERIFY(m_form->rect().contains(p.suggestions->geometry()));
        // The wider window has the room for all of them.
        m_form->resize(m_form->width() + 400, m_form->height());
        QTRY_COMPARE(p.suggestions->text(), full);
        QCOMPARE(p.suggestions->toolTip(), QString());
    }

    void showWordShowsAWordAsTyped_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("translation");

        QTest::newRow("a beginning, completed") << "kost" << false << true << "kost"
                                                << "hnát";
        QTest::newRow("a capital typed") << "Kos" << false << true << "Kos"
                                         << "ptáček";
        QTest::newRow("nothing begins so: the first suggestion") << "ptak" << false << true << "pták"
                                                                 << "opeřenec";
        QTest::newRow("reverse") << "opeřeneč" << true << true << "opeřeneček"
                                 << "ptáček";
        QTest::newRow("nothing near") << "xyzq" << false << false << "xyzq"
                                      << "";
    }
    void showWordShowsAWordAsTyped()
    {
        QFETCH(QString, word);
        QFETCH(bool, reverse);
        const Pane p = pane(reverse ? 2 : 1);
        const bool shown = m_form->showWord(
            word, reverse ? TForm1::LookupDirection::RudlecToCzech : TForm1::LookupDirection::CzechToRudlec);
        QTEST(shown, "shown");
        QTEST(p.comboBox->text(), "text");
        QTEST(p.translation->text(), "translation");
        QVERIFY(p.comboBox->lineEdit()->hasFocus());
    }
};

QTEST_MAIN(TestPaneSuggestions)
#include "test_pane_suggestions.moc"
