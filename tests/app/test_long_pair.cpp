#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolTip>

#include "app/main_window.h"
#include "dictionary/loaded_dictionary.h"
#include "support/dictionary_fixture.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/shown_text.h"
#include "widgets/simple_combo_box.h"
#include "widgets/uniform_list_view.h"
#include "widgets/visible_focus_style.h"

namespace {

// The program's style, noting the longest text it is given to lay out for a row or a label.
class MeasuringStyle : public VisibleFocusStyle
{
public:
    MeasuringStyle()
        : VisibleFocusStyle(QStringLiteral("Fusion"))
    {
    }

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
        const QString &text, QPalette::ColorRole textRole) const override
    {
        longest = std::max(longest, text.size());
        VisibleFocusStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
            longest = std::max(longest, item->text.size());
        VisibleFocusStyle::drawControl(element, option, painter, widget);
    }

    mutable qsizetype longest = 0;
};

// Words of millions of letters, not all alike, so that a cut shows where it was made.
QString longWord(const QString &start, qsizetype length)
{
    QString word = start;
    word.reserve(length);
    const QString letters = QStringLiteral("abcčdeěfghijklmnopqrřsštuvwxyzž");
    for (qsizetype i = word.size(); i < length; ++i)
        word += letters.at((i * 7 + i / 31) % letters.size());
    return word;
}

} // namespace

// A pair of millions of characters (well inside what a dictionary may hold) draws in the main window
// as fast as any other: rows, labels and tooltips lay out only what can be seen, and the whole pair
// is still there to be copied.
class TestLongPair : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form;
    MeasuringStyle *m_style = nullptr;
    const QString m_czech = longWord(QStringLiteral("dlouhé"), 2'000'000);
    const QString m_rudlec = longWord(QStringLiteral("dlouhatánské"), 2'000'000);

private slots:
    void init()
    {
        m_style = new MeasuringStyle;
        QApplication::setStyle(m_style);
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kos|ptáček", m_czech + QLatin1Char('|') + m_rudlec, "pes|hafan" });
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

    void drawsOnlyWhatCanBeSeen_data()
    {
        QTest::addColumn<bool>("rightPane");
        QTest::newRow("Czech word, left pane") << false;
        QTest::newRow("Rudlec word, right pane") << true;
    }

    void drawsOnlyWhatCanBeSeen()
    {
        QFETCH(bool, rightPane);
        SimpleComboBox *combo = rightPane ? m_form->ComboBox2 : m_form->ComboBox1;
        DoRovuLabel *word = rightPane ? m_form->LabelRUD2 : m_form->LabelCZ1;
        DoRovuLabel *translation = rightPane ? m_form->LabelCZ2 : m_form->LabelRUD1;
        const QString &typedWord = rightPane ? m_rudlec : m_czech;

        typeText(combo->lineEdit(), QStringLiteral("dl"));
        QCOMPARE(word->text(), typedWord);
        QCOMPARE(translation->text(), rightPane ? m_czech : m_rudlec);
        m_style->longest = 0;
        const QImage shown = m_form->grab().toImage();
        QVERIFY(!shown.isNull());
        QVERIFY(m_style->longest > 0);
        QVERIFY2(m_style->longest < 10000, qPrintable(QString::number(m_style->longest)));

        // The edit holds the beginning of the word, which the user may go on typing.
        const QString edited = combo->lineEdit()->text();
        QVERIFY(edited.size() <= kEditCharacters);
        QVERIFY(typedWord.startsWith(edited));
        QVERIFY(edited.size() > 1000);

        // The tooltip of the cut label shows a beginning as wide as any screen.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), word->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(word, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().size() <= kTooltipCharacters + 1);
        QVERIFY(QToolTip::text().startsWith(typedWord.first(1000)));
        QToolTip::hideText();

        // So does the tooltip of its row in the list.
        UniformListView *list = combo->listView();
        const QRect row = list->visualRect(list->model()->index(combo->currentIndex(), 0));
        QHelpEvent rowHelp(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(list->viewport(), &rowHelp);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().size() <= kTooltipCharacters + 1);
        QVERIFY(QToolTip::text().startsWith(typedWord.first(1000)));
        QToolTip::hideText();

        // "Kopírovat" puts the whole pair on the clipboard.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), word->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(word, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *copy = menu->actions().value(0);
        QVERIFY(copy);
        QCOMPARE(copy->text(), QStringLiteral("Kopírovat"));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(copy).center());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(QGuiApplication::clipboard()->text(),
            rightPane ? m_rudlec + QStringLiteral(" - ") + m_czech
                      : m_czech + QStringLiteral(" - ") + m_rudlec);
    }
};

QTEST_MAIN(TestLongPair)
#include "test_long_pair.moc"
