#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "dictionary/loaded_dictionary.h"
#include "editing/add_dialog.h"
#include "editing/editing_test_support.h"
#include "support/dictionary_fixture.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "tools/db_tool.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/simple_combo_box.h"

namespace {

// Another program's commits reach the window within a second; the bound leaves room for a loaded
// machine.
constexpr int kFollowMs = 10000;

const QStringList kLines { "kočka|mňaučka", "kos|ptáček", "pes|hafan", "žába|kuňka" };

// A text of pairs as vuvedida-db import reads it.
QByteArray pairText(const QStringList &lines)
{
    return lines.join(u'\n').toUtf8() + '\n';
}

} // namespace

// The open window follows the files when another program commits to its folder: the real
// vuvedida-db, a process of its own, saves while the window is shown.
class TestWindowFollowsFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form;

    void openWindow()
    {
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form = std::make_unique<TForm1>(m_dictionary.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Imports lines through the tool in folder, as a maintainer does.
    static void importThroughTool(const QString &folder, const QStringList &lines)
    {
        const QString text = QDir(folder).filePath(QStringLiteral("pairs.txt"));
        QVERIFY(putFile(text, pairText(lines)));
        const ToolRun run = runTool(folder, { QStringLiteral("import"), text });
        EXPECT_EXIT(run, 0);
    }

    // What "Kopírovat" in the context menu of a result label puts on the clipboard.
    static QString copiedFrom(QLabel *label)
    {
        QGuiApplication::clipboard()->clear();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || menu->actions().size() != 1)
            return QStringLiteral("(no menu)");
        QAction *copy = menu->actions().first();
        if (copy->text() != QStringLiteral("Kopírovat") || !copy->isEnabled()) {
            menu->close();
            return QStringLiteral("(no entry)");
        }
        // The entry acts on the release of the click, before this returns.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(copy).center());
        return QGuiApplication::clipboard()->text();
    }

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup()
    {
        m_form.reset();
        m_dictionary.reset();
        m_folder.reset();
    }

    // vuvedida-db undo takes the last import back: the pair the left pane showed is gone, and the
    // typed texts stay in both panes, each showing what it finds now.
    void followsAnUndoOfTheTool()
    {
        fixture::writeDictionary(kLines);
        importThroughTool(m_folder->path(), kLines + QStringList { "vlak|mašina", "tesař|hoblík" });
        openWindow();
        QCOMPARE(m_form->WordCountText(), QStringLiteral("Počet slovíček: 6"));
        typeText(m_form->ComboBox1->lineEdit(), QStringLiteral("tes"));
        typeText(m_form->ComboBox2->lineEdit(), QStringLiteral("ptá"));
        QCOMPARE(m_form->ComboBox1->text(), QStringLiteral("tesař"));
        QCOMPARE(m_form->LabelRUD1->text(), QStringLiteral("hoblík"));
        QCOMPARE(m_form->LabelCZ2->text(), QStringLiteral("kos"));

        EXPECT_EXIT(runTool(m_folder->path(), { QStringLiteral("undo") }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->WordCountText(), QStringLiteral("Počet slovíček: 4"), kFollowMs);
        QCOMPARE(m_form->statusPanelText(0), QStringLiteral("Počet slovíček: 4"));
        // "tes" begins no word now: the pair is gone from the labels, and the pane says so.
        QCOMPARE(m_form->ComboBox1->text(), QStringLiteral("tes"));
        QCOMPARE(m_form->ComboBox1->currentIndex(), -1);
        QCOMPARE(m_form->LabelCZ1->text(), QString());
        QCOMPARE(m_form->LabelRUD1->text(), QString());
        QTRY_VERIFY(m_form->suggestionLabel1->text().startsWith(QStringLiteral("Nenalezeno")));
        QCOMPARE(copiedFrom(m_form->LabelRUD1), QStringLiteral("(no entry)"));
        // The right pane still finds its word, in the pairs as they are now.
        QCOMPARE(m_form->ComboBox2->text(), QStringLiteral("ptáček"));
        QCOMPARE(m_form->LabelCZ2->text(), QStringLiteral("kos"));
        QCOMPARE(m_form->ComboBox2->itemText(m_form->ComboBox2->currentIndex()), QStringLiteral("ptáček"));

        // Undoing the undo brings the pairs back, and the pane finds its pair again.
        EXPECT_EXIT(runTool(m_folder->path(), { QStringLiteral("undo") }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->WordCountText(), QStringLiteral("Počet slovíček: 6"), kFollowMs);
        QCOMPARE(m_form->ComboBox1->text(), QStringLiteral("tesař"));
        QCOMPARE(m_form->LabelRUD1->text(), QStringLiteral("hoblík"));
        QCOMPARE(copiedFrom(m_form->LabelRUD1), QStringLiteral("tesař - hoblík"));
        QCOMPARE(m_form->suggestionLabel1->text(), QString());
    }

    // An import through the tool replaces the pairs: the typed text now completes to the new pair, in
    // the labels and in "Kopírovat" alike. The tool runs in the window's folder, in the folder the
    // files link into, or writes in the links' folder through them.
    void followsAnImportOfTheTool_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("inStorage");

        QTest::newRow("plain files") << false << false;
        QTest::newRow("links, the tool in their folder") << true << false;
        QTest::newRow("links, the tool where the files live") << true << true;
    }
    void followsAnImportOfTheTool()
    {
        QFETCH(bool, linked);
        QFETCH(bool, inStorage);
        QTemporaryDir storage;
        if (linked) {
            {
                const QString here = QDir::currentPath();
                QDir::setCurrent(storage.path());
                fixture::writeDictionary(kLines);
                QDir::setCurrent(here);
            }
            for (const QString &name : { kForwardDictionaryFile, kReverseDictionaryFile })
                QVERIFY(QFile::link(storage.filePath(name), m_folder->filePath(name)));
        } else {
            fixture::writeDictionary(kLines);
        }
        openWindow();
        typeText(m_form->ComboBox1->lineEdit(), QStringLiteral("ko"));
        QCOMPARE(m_form->LabelRUD1->text(), QStringLiteral("mňaučka"));

        importThroughTool(inStorage ? storage.path() : m_folder->path(),
            { "kos|kosák", "myš|pištivka", "kůň|hyhlák", "pes|hafan", "žába|kuňka" });
        QTRY_COMPARE_WITH_TIMEOUT(m_form->WordCountText(), QStringLiteral("Počet slovíček: 5"), kFollowMs);
        // The typed "ko" completes to the first word that begins with it now.
        QCOMPARE(m_form->ComboBox1->text(), QStringLiteral("kos"));
        QCOMPARE(m_form->ComboBox1->lineEdit()->selectedText(), QStringLiteral("s"));
        QCOMPARE(m_form->LabelCZ1->text(), QStringLiteral("kos"));
        QCOMPARE(m_form->LabelRUD1->text(), QStringLiteral("kosák"));
        QCOMPARE(copiedFrom(m_form->LabelCZ1), QStringLiteral("kos - kosák"));
        QCOMPARE(m_form->ComboBox2->count(), 5);
        // The links are still links: the tool wrote where they lead.
        if (linked)
            QVERIFY(QFileInfo(m_folder->filePath(kForwardDictionaryFile)).isSymLink());
        // Typing goes on over the new pairs.
        typeText(m_form->ComboBox2->lineEdit(), QStringLiteral("hy"));
        QCOMPARE(m_form->LabelCZ2->text(), QStringLiteral("kůň"));
    }

    // The add dialog is open while the tool imports: the window behind it follows, the dialog keeps
    // its working list, and its commit keeps the tool's pairs and tells so, as for any other program's
    // save between its opening and its commit.
    void anOpenDialogKeepsItsListAndItsCommitKeepsTheOtherSave()
    {
        fixture::writeDictionary(kLines);
        openWindow();
        TForm2 form2(m_dictionary.get(), m_form.get());
        form2.show();
        typeText(form2.Edit1, QStringLiteral("dům"));
        typeText(form2.Edit2, QStringLiteral("barák"));
        click(form2.LbSpeedButton3);
        const QStringList working = listedLines(form2.ListBox1);
        QVERIFY(working.contains(QStringLiteral("dům|barák")));

        importThroughTool(m_folder->path(), kLines + QStringList { "les|hvozd" });
        QTRY_COMPARE_WITH_TIMEOUT(m_form->WordCountText(), QStringLiteral("Počet slovíček: 5"), kFollowMs);
        QCOMPARE(listedLines(form2.ListBox1), working);

        auto boxes = answerBoxesInTurn({ QStringLiteral("Ano"), QStringLiteral("OK") });
        click(form2.LbSpeedButton1);
        QTRY_VERIFY(form2.isHidden());
        QCOMPARE(boxes->size(), size_t(2));
        QVERIFY2(boxes->at(1).text.contains(QStringLiteral("Databázi mezitím změnil jiný spuštěný program")),
            qPrintable(boxes->at(1).text));
        const QStringList forward = readDictionary(kForwardDictionaryFile);
        QVERIFY(forward.contains(QStringLiteral("les|hvozd")));
        QVERIFY(forward.contains(QStringLiteral("dům|barák")));
        QCOMPARE(m_form->WordCountText(), QStringLiteral("Počet slovíček: 6"));
    }

    // A file rewritten in place (a backup tool's copy over it, same inode) is followed as well.
    void followsFilesRewrittenInPlace()
    {
        fixture::writeDictionary(kLines);
        QTemporaryDir source;
        {
            const QString here = QDir::currentPath();
            QDir::setCurrent(source.path());
            fixture::writeDictionary({ "kos|kosák", "pes|hafan" });
            QDir::setCurrent(here);
        }
        openWindow();
        typeText(m_form->ComboBox2->lineEdit(), QStringLiteral("ha"));
        QCOMPARE(m_form->LabelCZ2->text(), QStringLiteral("pes"));
        for (const QString &name : { kForwardDictionaryFile, kReverseDictionaryFile }) {
            QFile target(m_folder->filePath(name));
            QVERIFY(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QVERIFY(target.write(fileBytes(source.filePath(name))) > 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_form->WordCountText(), QStringLiteral("Počet slovíček: 2"), kFollowMs);
        QCOMPARE(m_form->ComboBox2->text(), QStringLiteral("hafan"));
        QCOMPARE(m_form->LabelCZ2->text(), QStringLiteral("pes"));
        QCOMPARE(m_form->ComboBox1->text(), QString());
    }
};

QTEST_MAIN(TestWindowFollowsFiles)
#include "test_window_follows_files.moc"
