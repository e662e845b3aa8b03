#include <memory>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "about/about_window.h"
#include "about/recording_opener.h"
#include "app/main_window.h"
#include "dictionary/loaded_dictionary.h"
#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "history/save_history_window.h"
#include "search/search_dialog.h"
#include "support/dictionary_fixture.h"
#include "support/test_folder.h"
#include "widgets/simple_combo_box.h"

namespace {

QPalette darkPalette()
{
    QPalette dark;
    const QColor face(53, 53, 53);
    const QColor text(230, 230, 230);
    for (const auto role : { QPalette::Window, QPalette::Button, QPalette::AlternateBase })
        dark.setColor(role, face);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(role, text);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

// True when the pixels that differ between the two pictures frame something: the smallest rectangle
// holding them all is more than a line, and some of them lie on each of its four sides (a caret, a
// dot or a changed letter does not).
bool differInAFrame(const QImage &before, const QImage &after, QString *found)
{
    if (before.size() != after.size()) {
        *found = QStringLiteral("the pictures differ in size");
        return false;
    }
    QRect changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    *found = QStringLiteral("changed pixels within %1,%2 %3x%4")
                 .arg(changed.x())
                 .arg(changed.y())
                 .arg(changed.width())
                 .arg(changed.height());
    if (changed.width() < 6 || changed.height() < 6)
        return false;
    const auto differs = [&](int x, int y) { return before.pixel(x, y) != after.pixel(x, y); };
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = changed.left(); x <= changed.right(); ++x) {
        top += differs(x, changed.top());
        bottom += differs(x, changed.bottom());
    }
    for (int y = changed.top(); y <= changed.bottom(); ++y) {
        left += differs(changed.left(), y);
        right += differs(changed.right(), y);
    }
    // A frame runs along most of each side (a dotted one along half of it).
    return top * 3 >= changed.width() && bottom * 3 >= changed.width() && left * 3 >= changed.height()
        && right * 3 >= changed.height();
}

} // namespace

// Wherever the keyboard focus is, a frame shows it, however it got there, in a light and in a dark
// desktop theme.
class TestVisibleFocus : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<RecordingOpener> m_opener;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form1;
    QHash<QString, QWidget *> m_windows;

    void openWindows()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kos|ptáček", "pes|hafan" });
        m_opener = std::make_unique<RecordingOpener>();
        m_form1.reset();
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form1 = std::make_unique<TForm1>(m_dictionary.get());
        auto *add = new TForm2(&m_form1->dictionary(), m_form1.get());
        auto *remove = new TForm3(&m_form1->dictionary(), m_form1.get());
        auto *edit = new TForm4(&m_form1->dictionary(), m_form1.get());
        auto *search = new TForm5(&m_form1->dictionary(), m_form1.get());
        auto *about = new TAboutForm(&m_form1->dictionary(), m_opener.get(), m_form1.get());
        m_form1->setDialogs(add, remove, edit, search, about);
        auto *history = new SaveHistoryWindow(&m_form1->dictionary(), m_form1.get());
        m_form1->setHistoryWindow(history);
        m_windows = { { "main", m_form1.get() }, { "add", add }, { "delete", remove }, { "edit", edit },
            { "search", search }, { "about", about }, { "history", history } };
    }

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void cleanup()
    {
        m_form1.reset();
        m_opener.reset();
        m_folder.reset();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void focusShowsAsAFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");

        const struct
        {
            const char *window;
            const char *control;
        } rows[] = {
            { "add", "PageControl1" }, // where the add dialog opens with the focus
            { "add", "ListBox1" },
            { "add", "Edit1" },
            { "add", "Memo1" },
            { "main", "ComboBox1" },
            { "delete", "ListBox1" },
            { "edit", "ListBox1" },
            { "search", "Edit1" },
            { "search", "CheckBox1" },
            { "search", "RadioButton1" },
            { "search", "Memo1" },
            { "about", "PageControl1" },
            { "about", "AsUrlLabel1" },
            { "about", "AsUrlLabel2" },
            { "about", "Memo2" },
            { "about", "TreeView1" },
            { "history", "saveList" },
            { "history", "changesView" },
            { "history", "undoButton" },
            { "history", "closeButton" },
        };
        for (const bool dark : { false, true }) {
            for (const auto &row : rows)
                QTest::addRow("%s %s %s", dark ? "dark" : "light", row.window, row.control)
                    << dark << QString::fromLatin1(row.window) << QString::fromLatin1(row.control);
        }
    }

    void focusShowsAsAFrame()
    {
        QFETCH(bool, dark);
        QFETCH(QString, window);
        QFETCH(QString, control);
        if (dark)
            QApplication::setPalette(darkPalette());
        openWindows();
        QWidget *shown = m_windows.value(window);
        shown->show();
        QApplication::setActiveWindow(shown);
        QVERIFY(QTest::qWaitForWindowActive(shown));
        auto *widget = shown->findChild<QWidget *>(control);
        QVERIFY2(widget, qPrintable(control));
        for (QWidget *page = widget; page->parentWidget() && page->parentWidget()->parentWidget();
             page = page->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
                tabs->setCurrentWidget(page);
        }
        QWidget *focused = widget->focusProxy() ? widget->focusProxy() : widget;
        QVERIFY(focused->focusPolicy() != Qt::NoFocus);

        // The focus is put there as a window does when it opens, not by a key.
        shown->setFocus(Qt::OtherFocusReason);
        focused->clearFocus();
        QTRY_VERIFY(!focused->hasFocus());
        const QImage without = focused->grab().toImage();
        focused->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(focused->hasFocus());
        const QImage with = focused->grab().toImage();

        QString found;
        QVERIFY2(differInAFrame(without, with, &found), qPrintable(found));
    }
};

QTEST_MAIN(TestVisibleFocus)
#include "test_visible_focus.moc"
