/*
 * Builds the main window with its dialogs, about window and history window over a dictionary of
 * three pairs, then asks Qt's accessibility interfaces what a screen reader would be told and
 * compares it with what the user sees. init() makes a fresh set before each data row and cleanup()
 * takes it down, so a test may hide a window or rewrite the dictionary without affecting the next.
 * Tests name a window by a short key: shown() turns it into a visible widget, control() goes down
 * to a child, and accessibleOf() gives the interface that is checked. Names, roles, states, row
 * navigation and press actions are covered this way.
 */
#include <memory>

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "about/about_window.h"
#include "about/recording_opener.h"
#include "app/main_window.h"
#include "app/status_bar.h"
#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "history/save_history_window.h"
#include "search/search_dialog.h"
#include "storage/settings/maker_settings.h"
#include "support/dictionary_fixture.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/as_url_label.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/simple_combo_box.h"
#include "widgets/uniform_list_view.h"

namespace {

// Roles that a screen reader announces by their name: they must have one.
bool needsName(QAccessible::Role role)
{
    // Client, the role expected of the tab pages, falls to the default: collectUnnamed() has a
    // check of its own for those pages.
    switch (role) {
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::Grouping:
    case QAccessible::Graphic:
    case QAccessible::Link:
    case QAccessible::StatusBar:
    case QAccessible::Grip:
        return true;
    default:
        return false;
    }
}

// Identifies an interface in a failure message by the object names from its outermost owner down.
// An interface without an object has an empty path, so its role number alone is left to tell it
// by.
QString describe(QAccessibleInterface *iface)
{
    const QObject *object = iface->object();
    QStringList path;
    // Climbing from the leaf, each parent is put in front. An object without a name appears under
    // its class name, so no level of the path is lost.
    for (; object; object = object->parent())
        path.prepend(object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                    : object->objectName());
    return QStringLiteral("%1 (role %2)").arg(path.join(QLatin1Char('/'))).arg(int(iface->role()));
}

// Everything a screen reader meets below iface (what is visible) whose name is missing or differs from
// the text the user sees.
void collectUnnamed(QAccessibleInterface *iface, QStringList &unnamed)
{
    // Returning here cuts off the whole branch. The pages of a tab control that are not in front
    // are passed over for that reason, and the caller has to bring each one forward and walk
    // again.
    if (!iface || iface->state().invisible)
        return;
    // The three checks below share this name but do not exclude one another. A name of blanks
    // alone counts as missing for the listed roles, while a label must match to the letter, so
    // that rock&roll read without its ampersand is reported. The page check climbs two parents
    // because QTabWidget keeps its pages in an inner stack: a page is its grandchild.
    const QString name = iface->text(QAccessible::Name);
    if (needsName(iface->role()) && name.trimmed().isEmpty())
        unnamed << describe(iface);
    // A label is read by its text, whatever it shows at the moment.
    if (const auto *label = qobject_cast<const QLabel *>(iface->object());
        label && label->pixmap().isNull() && name != label->text())
        unnamed << describe(iface) + QStringLiteral(": reads \"%1\" for \"%2\"").arg(name, label->text());
    // A page of a tab control is named by its tab.
    if (const QObject *object = iface->object(); object && object->parent()
        && qobject_cast<const QTabWidget *>(object->parent()->parent()) && name.isEmpty())
        unnamed << describe(iface);
    // Depth first, appending to the same list. A list's rows are children too, so a row without a
    // name is found like any other control.
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), unnamed);
}

// The interface belongs to Qt and goes when its widget goes: keep the pointer within a test, but
// do not delete it.
QAccessibleInterface *accessibleOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last. Should cleanup() not have run, the members still go in
    // reverse order: the window before the dictionary and the opener it uses, the folder at the
    // end.
    std::unique_ptr<TestFolder> m_folder;
    // Given to the about window as a bare pointer, so it must outlive that window. It records the
    // documents and addresses asked for, which pressActionsWork() reads back.
    std::unique_ptr<RecordingOpener> m_opener;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    // Parent of the windows below: resetting it deletes them too.
    std::unique_ptr<TForm1> m_form1;
    // These pointers own nothing. After cleanup() they dangle until the next init() sets each of
    // them again.
    TForm2 *m_form2 = nullptr;
    TForm3 *m_form3 = nullptr;
    TForm4 *m_form4 = nullptr;
    TForm5 *m_form5 = nullptr;
    TAboutForm *m_about = nullptr;
    SaveHistoryWindow *m_history = nullptr;

    // Maps the key used in the data rows to a window. A key without a branch here gives the about
    // window, as "about" itself does, so a new window needs its own branch before rows can name
    // it.
    QWidget *window(const QString &name) const
    {
        if (name == QLatin1String("main"))
            return m_form1.get();
        if (name == QLatin1String("add"))
            return m_form2;
        if (name == QLatin1String("delete"))
            return m_form3;
        if (name == QLatin1String("edit"))
            return m_form4;
        if (name == QLatin1String("search"))
            return m_form5;
        if (name == QLatin1String("history"))
            return m_history;
        return m_about;
    }

    // The window, shown (a dialog shown as the main window's buttons show it, but without a modal loop).
    QWidget *shown(const QString &name) const
    {
        QWidget *widget = window(name);
        widget->show();
        // QFAIL contains a return without a value and does not fit a function with a result.
        // qFail() records the failure but does not leave the function, so the caller still gets
        // the widget and goes on.
        if (!QTest::qWaitForWindowExposed(widget))
            QTest::qFail(
                qPrintable(QStringLiteral("window %1 was not exposed").arg(name)), __FILE__, __LINE__);
        return widget;
    }

    // The widget at a path of object names below the window ("ComboBox1/edit").
    static QWidget *control(QWidget *window, const QString &path)
    {
        // An empty path has no parts and yields the window itself. Each name is searched at any
        // depth below the last widget found, so levels between may be left out. The first step
        // matters for names used twice: "edit" alone would not say which combo box is meant. After
        // a name that is not found the result stays null to the end.
        QWidget *widget = window;
        for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            widget = widget ? widget->findChild<QWidget *>(name) : nullptr;
        return widget;
    }

private slots:
    void init()
    {
        // The folder comes before the file is written, and the file before LoadedDictionary reads
        // it: the order of these steps is fixed.
        m_folder = std::make_unique<TestFolder>();
        // Expected texts across the tests rest on these pairs: the count 3, the sort order of both
        // panes and the search hits. rock&roll is there for its ampersand, which Qt would
        // otherwise take for a mnemonic mark.
        fixture::writeDictionary({ "kos|ptáček", "pes|hafan", "rock&roll|rokenrol" });
        m_opener = std::make_unique<RecordingOpener>();
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form1 = std::make_unique<TForm1>(m_dictionary.get());
        // Each window gets the dictionary through the main window, so all of them work on the same
        // one.
        m_form2 = new TForm2(&m_form1->dictionary(), m_form1.get());
        m_form3 = new TForm3(&m_form1->dictionary(), m_form1.get());
        m_form4 = new TForm4(&m_form1->dictionary(), m_form1.get());
        m_form5 = new TForm5(&m_form1->dictionary(), m_form1.get());
        m_about = new TAboutForm(&m_form1->dictionary(), m_opener.get(), m_form1.get());
        // The main window is told of its dialogs only once they all exist, since they need it as
        // their parent first.
        m_form1->setDialogs(m_form2, m_form3, m_form4, m_form5, m_about);
        m_history = new SaveHistoryWindow(&m_form1->dictionary(), m_form1.get());
        m_form1->setHistoryWindow(m_history);
        m_form1->show();
        // A failure here makes Qt Test skip the test function for this row, so tests can rely on
        // an exposed main window.
        QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    }

    void cleanup()
    {
        // The windows go first because they hold pointers to the dictionary and the opener. The
        // folder goes last, when nothing is left that works on its files.
        m_form1.reset();
        m_dictionary.reset();
        m_opener.reset();
        m_folder.reset();
    }

    // Walks each window's accessibility tree, every page of its tab control in turn.
    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("window");
        // A window added to window() needs its key here as well, or its tree is not walked.
        for (const char *name : { "main", "add", "delete", "edit", "search", "about", "history" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyControlIsNamed()
    {
        // QFETCH names the local after the column, which hides the member function window() in
        // this body. shown() still reaches that function with the key.
        QFETCH(QString, window);
        QWidget *widget = shown(window);
        QTabWidget *tabs = widget->findChild<QTabWidget *>();
        QStringList unnamed;
        // Without a tab control one pass is enough. With one, there are as many passes as pages.
        const int pages = tabs ? tabs->count() : 1;
        for (int page = 0; page < pages; ++page) {
            // The page has to be in front before the walk, as collectUnnamed() skips what is
            // invisible.
            if (tabs)
                tabs->setCurrentIndex(page);
            collectUnnamed(accessibleOf(widget), unnamed);
        }
        // A control outside the pages is met again on every pass: with three pages, one unnamed
        // button beside them would be listed three times.
        unnamed.removeDuplicates();
        // All complaints are reported together, so one run shows everything that is to be named in
        // this window.
        if (!unnamed.isEmpty())
            QFAIL(qPrintable(
                QStringLiteral("unnamed for a screen reader:\n  ") + unnamed.join(QStringLiteral("\n  "))));
    }

    void namesTheMainControls_data()
    {
        // The column names must agree with the variables in QFETCH and the strings in QTEST of
        // namesTheMainControls(), which find the values by them.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");

        // The whole prompt is expected as the name of the search edit, not a shortened form of it.
        const QString search
            = QStringLiteral("Zde můžete zadat jakoukoli část výrazu a program vyhledá každou "
                             "dvojici, která tuto část obsahuje. Zadejte minimálně 2 znaky:");
        // Expected name of the memo that takes several pairs at once.
        const QString multiEntry
            = QStringLiteral("Do tohoto listu můžete psát více dvojic výrazů ve tvaru: Česky*Rudlecem");
        // The name is a QString because it has Czech letters and, in some rows, an address fetched
        // at run time. Window and path are plain ASCII and are converted with fromLatin1() below.
        // An empty path stands for the window itself. A combo box, its edit and its list are
        // expected to share one name.
        const struct
        {
            const char *window;
            const char *path;
            QAccessible::Role role;
            QString name;
        } rows[] = {
            { "main", "", QAccessible::Window, "Vuvedida Vizadoz 3.0" },
            { "main", "LbSpeedButton1", QAccessible::Button, "Vyhledat" },
            { "main", "LbSpeedButton2", QAccessible::Button, "Přidat" },
            { "main", "LbSpeedButton3", QAccessible::Button, "Smazat" },
            { "main", "LbSpeedButton4", QAccessible::Button, "Upravit" },
            { "main", "LbSpeedButton5", QAccessible::Button, "O aplikaci" },
            { "main", "ComboBox1", QAccessible::ComboBox, "Česko - Rudlecký" },
            { "main", "ComboBox1/edit", QAccessible::EditableText, "Česko - Rudlecký" },
            { "main", "ComboBox1/list", QAccessible::List, "Česko - Rudlecký" },
            { "main", "ComboBox2", QAccessible::ComboBox, "Rudlecko - Český" },
            { "main", "ComboBox2/edit", QAccessible::EditableText, "Rudlecko - Český" },
            { "main", "ComboBox2/list", QAccessible::List, "Rudlecko - Český" },
            { "main", "StatusBar1", QAccessible::StatusBar,
                "Počet slovíček: 3, Velkoran - Pemsa, " + maker::webAddress() },
            { "add", "", QAccessible::Dialog, "Přidat slovíčka" },
            { "add", "PageControl1/TabSheet1", QAccessible::Client, "Po jednom" },
            { "add", "PageControl1/TabSheet2", QAccessible::Client, "Multi zápis" },
            { "add", "ListBox1", QAccessible::List, "Aktuální databáze" },
            { "add", "Edit1", QAccessible::EditableText, "Česky:" },
            { "add", "Edit2", QAccessible::EditableText, "Rudlecem:" },
            { "add", "LbSpeedButton3", QAccessible::Button, "Přidat dvojici do seznamu" },
            { "add", "Memo1", QAccessible::EditableText, multiEntry },
            { "add", "LbSpeedButton1", QAccessible::Button, "Potvrdit" },
            { "add", "LbSpeedButton2", QAccessible::Button, "Zrušit" },
            { "delete", "", QAccessible::Dialog, "Odstranit slovíčka" },
            { "delete", "ListBox1", QAccessible::List, "Aktuální databáze" },
            { "delete", "LbSpeedButton1", QAccessible::Button, "Odstranit dvojici ze seznamu" },
            { "delete", "LbSpeedButton2", QAccessible::Button, "Potvrdit" },
            { "delete", "LbSpeedButton3", QAccessible::Button, "Zrušit" },
            { "edit", "", QAccessible::Dialog, "Editovat slovíčka" },
            { "edit", "ListBox1", QAccessible::List, "Aktuální databáze" },
            { "edit", "Edit1", QAccessible::EditableText, "Česky:" },
            { "edit", "Edit2", QAccessible::EditableText, "Rudlecem:" },
            { "edit", "LbSpeedButton3", QAccessible::Button, "Editovat změněnou dvojici" },
            { "edit", "LbSpeedButton1", QAccessible::Button, "Potvrdit" },
            { "edit", "LbSpeedButton2", QAccessible::Button, "Zrušit" },
            { "search", "", QAccessible::Dialog, "Podrobné vyhledávání" },
            { "search", "Edit1", QAccessible::EditableText, search },
            { "search", "LbSpeedButton2", QAccessible::Button, "Hledej" },
            { "search", "GroupBox1", QAccessible::Grouping, "Možnosti hledání" },
            { "search", "RadioButton1", QAccessible::RadioButton, "Česky - Rudlecem" },
            { "search", "RadioButton2", QAccessible::RadioButton, "Rudlecem - Česky" },
            { "search", "CheckBox1", QAccessible::CheckBox, "Rozlišovat malá a velká písmena" },
            { "search", "CheckBox2", QAccessible::CheckBox, "Ignorovat diakritiku" },
            { "search", "Memo1", QAccessible::EditableText, "Výsledek hledání:" },
            { "search", "LbSpeedButton1", QAccessible::Button, "Zpět" },
            { "about", "", QAccessible::Dialog, "O aplikaci..." },
            { "about", "Image1", QAccessible::Graphic, "Vuvedida Vizadoz 3.0" },
            { "about", "TabSheet1", QAccessible::Client, "Program" },
            { "about", "TabSheet3", QAccessible::Client, "Licence a šíření" },
            { "about", "TabSheet2", QAccessible::Client, "Aktualizace" },
            { "about", "AsUrlLabel1", QAccessible::Link, maker::webAddress() },
            { "about", "AsUrlLabel2", QAccessible::Link, maker::mailAddress() },
            { "about", "LbSpeedButton3", QAccessible::Button, "Nápověda" },
            { "about", "Memo2", QAccessible::EditableText, "Licence a šíření" },
            { "about", "LbSpeedButton2", QAccessible::Button, "Zjistit nové aktualizace na internetu" },
            { "about", "TreeView1", QAccessible::Tree, "Aktualizace" },
            { "about", "LbSpeedButton1", QAccessible::Button, "Zpět" },
        };
        for (const auto &row : rows) {
            // Testing the first character of the path replaces an empty one in the row's title: {
            // "main", "" } becomes "main window", while the next row reads "main LbSpeedButton1".
            QTest::addRow("%s %s", row.window, *row.path ? row.path : "window")
                << QString::fromLatin1(row.window) << QString::fromLatin1(row.path) << row.role << row.name;
        }
    }

    void namesTheMainControls()
    {
        QFETCH(QString, window);
        QFETCH(QString, path);
        QWidget *widget = control(shown(window), path);
        // A null widget means that a name on the path was not found, so the path is printed.
        QVERIFY2(widget, qPrintable(path));
        QAccessibleInterface *iface = accessibleOf(widget);
        QVERIFY(iface);
        // QTEST compares with the column of that name without a QFETCH. It leaves the function on
        // failure, so a wrong role is reported before the name is looked at.
        QTEST(iface->role(), "role");
        QTEST(iface->text(QAccessible::Name), "name");
    }

    // The result lines are read with the word they show at the moment, exactly as the dictionary has it,
    // and each is labelled by the caption above it.
    void resultLinesReadTheirCurrentWord()
    {
        TForm1 &form = *m_form1;
        // Both interfaces are taken once, before anything is typed, and asked again after each
        // change. They must read the label anew and not keep the first text.
        QAccessibleInterface *word = accessibleOf(form.LabelCZ1);
        QAccessibleInterface *translation = accessibleOf(form.LabelRUD1);
        QCOMPARE(word->text(QAccessible::Name), QString());

        form.ComboBox1->lineEdit()->setFocus();
        // One letter is enough: the pane completes "p" to "pes", the only Czech word beginning
        // with it, and both result lines follow.
        typeText(form.ComboBox1->lineEdit(), QStringLiteral("p"));
        QCOMPARE(word->text(QAccessible::Name), QStringLiteral("pes"));
        QCOMPARE(translation->text(QAccessible::Name), QStringLiteral("hafan"));
        QCOMPARE(accessibleOf(form.ComboBox1)->text(QAccessible::Value), QStringLiteral("pes"));

        // Two key presses have to empty the edit. That works if the completed "es" goes in one
        // piece and the typed "p" after it. Removing "pes" letter by letter would leave "p", and
        // the next key would make "pr", which begins no word.
        QTest::keyClick(form.ComboBox1->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(form.ComboBox1->lineEdit(), Qt::Key_Backspace);
        typeText(form.ComboBox1->lineEdit(), QStringLiteral("r"));
        // The ampersand must survive: read as a mnemonic mark, it would turn the name into
        // "rockroll".
        QCOMPARE(word->text(QAccessible::Name), QStringLiteral("rock&roll"));

        const auto labels = word->relations(QAccessible::Label);
        // Exactly one label is expected. Checking the size first also keeps first() on the next
        // line from reading an empty list.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), form.Label1);

        // With the dictionary cleared the lines must fall silent, and not go on reading the last
        // word found.
        form.ClearDictionary();
        QCOMPARE(word->text(QAccessible::Name), QString());
        QCOMPARE(translation->text(QAccessible::Name), QString());
    }

    // Each list shows its rows to a screen reader as list items named by the words they show, whether
    // in view or not.
    void listRowsAreNamedItems_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("Czech pane") << "main"
                                    << "ComboBox1/list" << QStringList { "kos", "pes", "rock&roll" };
        // This pane is sorted by its own words. In the order of the pairs ptáček would come first,
        // but hafan is expected there.
        QTest::newRow("Rudlec pane") << "main"
                                     << "ComboBox2/list" << QStringList { "hafan", "ptáček", "rokenrol" };
        // Working lists show whole pairs. The order written and the order by Czech word are the
        // same for these three, so these rows do not tell one from the other.
        const QStringList working = { "kos|ptáček", "pes|hafan", "rock&roll|rokenrol" };
        QTest::newRow("add") << "add"
                             << "ListBox1" << working;
        QTest::newRow("delete") << "delete"
                                << "ListBox1" << working;
        QTest::newRow("edit") << "edit"
                              << "ListBox1" << working;
    }

    void listRowsAreNamedItems()
    {
        QFETCH(QString, window);
        QFETCH(QString, path);
        QFETCH(QStringList, rows);
        // The cast gives null for a missing widget as well as for one of another class, and the
        // next line catches both.
        auto *view = qobject_cast<UniformListView *>(control(shown(window), path));
        QVERIFY(view);
        QAccessibleInterface *list = accessibleOf(view);
        // Waits for the rows to arrive, so the loop below does not run over a list that is still
        // being filled.
        QTRY_COMPARE(list->childCount(), rows.size());
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *row = list->child(i);
            QVERIFY(row && row->isValid());
            QCOMPARE(row->role(), QAccessible::ListItem);
            // The tree has to agree in both directions: from row to list, from row to index, and
            // from index or screen point back to the same row.
            QCOMPARE(row->parent(), list);
            QCOMPARE(list->indexOfChild(row), i);
            // The same row is the same object each time it is asked for.
            QCOMPARE(list->child(i), row);
            // rect() and childAt() both work in screen coordinates, so the centre needs no
            // mapping.
            QCOMPARE(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
            names << row->text(QAccessible::Name);
        }
        QCOMPARE(names, rows);
        // One past the last row, index 3 here, must give null and not an interface without a row.
        QCOMPARE(list->child(rows.size()), nullptr);
    }

    // Arrowing in the focused working list moves the focus from row to row: the focused row is the
    // selected one and reads so. (The events that announce it are read over AT-SPI in
    // test_atspi_list_rows.)
    void arrowingAnnouncesTheFocusedRow()
    {
        QWidget *dialog = shown(QStringLiteral("delete"));
        dialog->activateWindow();
        // Keyboard focus, and with it the focused state read below, needs an active window. Being
        // exposed is not enough.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        UniformListView *view = m_form3->ListBox1;
        QTRY_COMPARE(view->model()->rowCount(), 3);
        view->setFocus();
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list around it. It makes row 0 the current row from which the arrows count.
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        QAccessibleInterface *list = accessibleOf(view);
        // Evaluated again until it holds. The null test comes first because there may be no
        // focused row yet.
        QTRY_VERIFY(list->focusChild() && list->focusChild()->text(QAccessible::Name) == "kos|ptáček");
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        // Asked for again after the keys: two steps down from row 0 lead to row 2, which is
        // another interface.
        QAccessibleInterface *focused = list->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("rock&roll|rokenrol"));
        QVERIFY(focused->state().focused);
        QVERIFY(focused->state().selected);
        // The row left behind must lose both states, or a reader would meet two current rows.
        QVERIFY(!list->child(0)->state().focused);
        QVERIFY(!list->child(0)->state().selected);
    }

    // In a lookup pane the keyboard stays in the edit: the list's row is selected, never focused.
    void paneRowsAreSelectedNotFocused()
    {
        TForm1 &form = *m_form1;
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.ComboBox1->lineEdit()->setFocus();
        // The keys go to the edit, which passes the movement on to its list. The first selects row
        // 0 and the second row 1, "pes".
        QTest::keyClick(form.ComboBox1->lineEdit(), Qt::Key_Down);
        QTest::keyClick(form.ComboBox1->lineEdit(), Qt::Key_Down);
        UniformListView *view = form.ComboBox1->listView();
        // The list has a selected row here but no keyboard focus, so it must not claim a focused
        // child.
        QCOMPARE(accessibleOf(view)->focusChild(), nullptr);
        QAccessibleInterface *row = accessibleOf(view)->child(1);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("pes"));
        QVERIFY(row->state().selected);
        QVERIFY(!row->state().focused);
    }

    // The status bar reads what its panels show: the count after a reload, the hint under the pointer.
    void statusBarReadsItsPanels()
    {
        TForm1 &form = *m_form1;
        QAccessibleInterface *bar = accessibleOf(form.StatusBar1);
        // Only the beginning is compared, as the web address follows in the last panel.
        QVERIFY(
            bar->text(QAccessible::Name).startsWith(QStringLiteral("Počet slovíček: 3, Velkoran - Pemsa")));

        QTest::mouseMove(form.LbSpeedButton2);
        // The hint arrives through hover events, so it is waited for. It replaces the text of the
        // second panel, and the count before it and the address after it stay.
        QTRY_COMPARE(form.statusPanelText(1), QStringLiteral("Přidat slovíčka"));
        QVERIFY(
            bar->text(QAccessible::Name).startsWith(QStringLiteral("Počet slovíček: 3, Přidat slovíčka, ")));

        // The file shrinks to one pair while the window is open. After clearing and loading, the
        // count must read 1. The hint panel is left out of the comparison.
        fixture::writeDictionary({ "kos|ptáček" });
        form.ClearDictionary();
        form.LoadDictionary();
        QVERIFY(bar->text(QAccessible::Name).startsWith(QStringLiteral("Počet slovíček: 1, ")));
    }

    // Labels whose text a handler changes are read with the new text.
    void changingTextsAreReadAnew()
    {
        QWidget *search = shown(QStringLiteral("search"));
        QAccessibleInterface *results = accessibleOf(m_form5->Memo1);
        // "es" occurs in "pes" and in no other word of the fixture, so exactly one hit is
        // expected.
        m_form5->Edit1->setText(QStringLiteral("es"));
        QTest::keyClick(m_form5->Edit1, Qt::Key_Return);
        const QString heading = QStringLiteral("Výsledek hledání: Počet nalezených výrazů: 1");
        QCOMPARE(m_form5->Label3->text(), heading);
        QCOMPARE(accessibleOf(m_form5->Label3)->text(QAccessible::Name), heading);
        // The results memo takes its name from the heading, so the new count must reach it too and
        // not only the label.
        QCOMPARE(results->text(QAccessible::Name), heading);
        search->hide();

        shown(QStringLiteral("about"));
        QCOMPARE(accessibleOf(m_about->Label4)->text(QAccessible::Name),
            QStringLiteral("Databáze: datum nezjištěno, počet slovíček: 3"));
        QCOMPARE(
            accessibleOf(m_about->Label5)->text(QAccessible::Name), QStringLiteral("Verze programu: 3.0"));
    }

    // The picture buttons take no keyboard focus; a screen reader works them through their press
    // action, and the links through theirs.
    void pressActionsWork()
    {
        shown(QStringLiteral("about"));
        QAccessibleInterface *help = accessibleOf(m_about->LbSpeedButton3);
        // doAction() is called through this pointer, so its absence has to end the test here.
        QVERIFY(help->actionInterface());
        help->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The button's effect may come after doAction() returns and is waited for. The link
        // further down is expected to have called the opener by the time doAction() returns, so it
        // is compared at once.
        QTRY_COMPARE(m_opener->documents, QStringList { QStringLiteral("Help/readme.htm") });

        QAccessibleInterface *web = accessibleOf(m_about->AsUrlLabel1);
        QVERIFY(web->actionInterface());
        // Pressing is the only action a link offers, so the full list is compared.
        QCOMPARE(
            web->actionInterface()->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
        QVERIFY(web->state().linked);
        web->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_opener->urls, QStringList { maker::webAddress() });

        // This button closes the about window and therefore comes last, after the controls that
        // need the window open.
        accessibleOf(m_about->LbSpeedButton1)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!m_about->isVisible());
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
