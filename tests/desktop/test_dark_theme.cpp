/*
 * Draws the program's windows under a dark palette and judges from the pixels of a grabbed picture
 * whether their text can be read. Style and palette are set once, before any window exists, and
 * init() then builds a fresh set of windows for each row, filed by key in m_windows. The test
 * shows one window, brings the control's tab page forward, puts text into it where needed and
 * grabs the part that holds the text. The commonest colour counts as the face and the colour that
 * contrasts with it most as the ink, and their ratio must reach 4.5.
 */
#include <cmath>
#include <memory>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "about/about_window.h"
#include "about/recording_opener.h"
#include "app/main_window.h"
#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "editing/text_input.h"
#include "history/save_history_window.h"
#include "search/search_dialog.h"
#include "support/dictionary_fixture.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"
#include "widgets/simple_combo_box.h"

namespace {

// Relative luminance and contrast ratio as accessibility guidelines define them.
double luminance(QRgb rgb)
{
    // Turns a stored value from 0 to 255 into linear light, since the weights below hold for light
    // and not for stored values. 53 becomes about 0.036 and 230 about 0.79.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The order of the two colours does not matter. The result runs from 1 for equal colours to 21 for
// black on white, and the 0.05 keeps the divisor above zero for black. Text of 230 on a face of 53
// gives about 0.841 / 0.086 = 9.8, while black text left on that face gives only about 1.7.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A desktop with a dark theme: light text on dark faces everywhere the program does not say otherwise.
QPalette darkPalette()
{
    // setColor() without a group sets the active, inactive and disabled colours alike, so the
    // result does not depend on which window is active. Roles not set here keep their defaults.
    QPalette dark;
    const QColor face(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    for (const auto role : { QPalette::Window, QPalette::Button, QPalette::AlternateBase })
        dark.setColor(role, face);
    // Lists and edits get a darker ground than the window around them. The light text reaches
    // about 12.6 on it.
    dark.setColor(QPalette::Base, base);
    for (const auto role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText })
        dark.setColor(role, text);
    // A selected row is drawn in black on this blue, at a ratio of about 5.3. The light text of
    // the other rows would reach only about 3.2 on it.
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::ToolTipBase, face);
    dark.setColor(QPalette::ToolTipText, text);
    return dark;
}

} // namespace

// The windows drawn under a dark desktop theme: each text the user reads stands out from its face.
class TestDarkTheme : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<RecordingOpener> m_opener;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form1;
    // Finds a window by the key in the data rows. It owns none of them, and its pointers are stale
    // from cleanup() until the next init(). An unknown key yields null, so the rows must keep to
    // the keys set there.
    QHash<QString, QWidget *> m_windows;

private slots:
    void initTestCase()
    {
        // Fusion paints from the palette, where a native style may use colours of its own. The
        // palette is set after the style so that it has the last word.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }

    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kos|ptáček", "pes|hafan", "rock&roll|rokenrol" });
        m_opener = std::make_unique<RecordingOpener>();
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form1 = std::make_unique<TForm1>(m_dictionary.get());
        auto *add = new TForm2(&m_form1->dictionary(), m_form1.get());
        auto *remove = new TForm3(&m_form1->dictionary(), m_form1.get());
        auto *edit = new TForm4(&m_form1->dictionary(), m_form1.get());
        auto *search = new TForm5(&m_form1->dictionary(), m_form1.get());
        auto *about = new TAboutForm(&m_form1->dictionary(), m_opener.get(), m_form1.get());
        // No window is shown here: the test shows only the one it measures.
        m_form1->setDialogs(add, remove, edit, search, about);
        auto *history = new SaveHistoryWindow(&m_form1->dictionary(), m_form1.get());
        m_form1->setHistoryWindow(history);
        m_windows = { { "main", m_form1.get() }, { "add", add }, { "delete", remove }, { "edit", edit },
            { "search", search }, { "about", about }, { "history", history } };
    }

    void cleanup()
    {
        // The main window takes its child windows with it, and they use the dictionary and the
        // opener, so those two must still exist at this point.
        m_form1.reset();
        m_dictionary.reset();
        m_opener.reset();
        m_folder.reset();
    }

    void textsStandOutFromTheirFaces_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        // Put into an edit, or searched for in the search dialog.
        QTest::addColumn<QString>("text");

        // An empty text marks a control that already shows something to measure, or gets its text
        // in the test itself. These strings are ASCII, as fromLatin1() below requires.
        const struct
        {
            const char *window;
            const char *control;
            const char *text;
        } rows[] = {
            { "main", "LbSpeedButton1", "" },
            { "main", "LbSpeedButton5", "" },
            { "main", "Label1", "" },
            { "main", "ComboBox1/edit", "pes" },
            { "main", "ComboBox2/list", "" },
            { "add", "ListBox1", "" },
            { "add", "Edit1", "pes" },
            { "add", "LbSpeedButton2", "" },
            { "add", "PageControl1", "" },
            { "delete", "ListBox1", "" },
            { "delete", "LbSpeedButton3", "" },
            { "edit", "ListBox1", "" },
            { "edit", "LbSpeedButton2", "" },
            { "search", "Edit1", "es" },
            { "search", "Memo1", "es" },
            { "search", "LbSpeedButton2", "" },
            { "about", "TreeView1", "" },
            { "about", "LbSpeedButton1", "" },
            { "about", "mergeButton", "" },
            { "history", "savesCaption", "" },
            { "history", "saveList", "" },
            { "history", "closeButton", "" },
        };
        for (const auto &row : rows)
            QTest::addRow("%s %s", row.window, row.control)
                << QString::fromLatin1(row.window) << QString::fromLatin1(row.control)
                << QString::fromLatin1(row.text);
        // Added apart from the table because its Czech letters would be garbled by fromLatin1().
        QTest::newRow("add Memo1") << "add"
                                   << "Memo1" << QStringLiteral("kočka*mňaumňau");
    }

    void textsStandOutFromTheirFaces()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QWidget *shown = m_windows.value(window);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QWidget *widget = shown;
        for (const QString &name : control.split(QLatin1Char('/')))
            widget = widget ? widget->findChild<QWidget *>(name) : nullptr;
        QVERIFY2(widget, qPrintable(control));
        // The page that holds the control is brought to the front.
        for (QWidget *page = widget; page->parentWidget() && page->parentWidget()->parentWidget();
             page = page->parentWidget()) {
            // A page lies in the inner stack of its QTabWidget, hence the two parents. The loop
            // tries every ancestor, so the control itself need not be the page.
            if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
                tabs->setCurrentWidget(page);
        }

        // What is measured is the text alone: the picture of a button and the frame of an edit are not.
        QRect area = widget->rect();
        // Controls that match no branch below, such as a label, are measured whole. The order of
        // the branches matters: memo and tree are scroll areas too and must be recognised before
        // the general case at the end.
        QWidget *drawn = widget;
        if (auto *button = qobject_cast<LbSpeedButton *>(widget)) {
            button->setIcon(QIcon());
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(text);
            // Two pixels are cut from each side to keep the frame out, since its colour could pass
            // for ink.
            area = edit->contentsRect().adjusted(2, 2, -2, -2);
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
            // The results memo is filled by running a real search, so the text is measured as the
            // program puts it there. The cast relies on "search" standing for a TForm5 in
            // m_windows.
            if (window == QLatin1String("search")) {
                auto *search = static_cast<TForm5 *>(shown);
                search->Edit1->setText(text);
                QTest::keyClick(search->Edit1, Qt::Key_Return);
            } else {
                memo->setPlainText(text);
            }
            drawn = memo->viewport();
            area = drawn->rect();
        } else if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
            // Gives the tree a row of text to measure. The tree owns the item.
            new QTreeWidgetItem(tree, { QStringLiteral("Verze 3.1") });
            drawn = tree->viewport();
            area = drawn->rect();
        } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            // Only the tab titles are wanted, not the page below them.
            drawn = tabs->tabBar();
            area = drawn->rect();
        } else if (auto *scrollArea = qobject_cast<QAbstractScrollArea *>(widget)) {
            drawn = scrollArea->viewport();
            area = drawn->rect();
        }
        // One fixed format without transparency makes equal colours equal as hash keys.
        const QImage image = drawn->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());

        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        // The background covers more pixels than the thin strokes of the letters, so the commonest
        // colour is taken for it.
        QRgb face = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most)
                most = it.value(), face = it.key();
        // Smoothed letter edges give many shades between face and ink, and the strongest contrast
        // picks the full ink colour. If nothing is visible, the ink stays equal to the face and
        // the ratio stays 1, which fails below. Anything else drawn in the area would count as ink
        // too, which is why icons and frames are kept out.
        double best = 1;
        QRgb ink = face;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (const double ratio = contrast(it.key(), face); ratio > best)
                best = ratio, ink = it.key();
        // 4.5 is the usual accessibility minimum for text of normal size. The message names both
        // colours, so a failure shows which one did not follow the theme.
        QVERIFY2(best >= 4.5,
            qPrintable(QStringLiteral("text %1 on face %2: contrast %3")
                           .arg(QColor(ink).name(), QColor(face).name())
                           .arg(best, 0, 'f', 2)));
    }
};

QTEST_MAIN(TestDarkTheme)
#include "test_dark_theme.moc"
