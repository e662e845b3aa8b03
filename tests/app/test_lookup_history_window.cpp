// The history of looked-up words through the real main window: look-ups typed, clicked and taken with
// Enter, Alt+Left and Alt+Right, the list on Ctrl+H, a restart on the same settings folder, and history
// files that are not to be trusted.

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include "app/lookup_history_dialog.h"
#include "app/lookup_history_keeper.h"
#include "app/main_window.h"
#include "core/lookup_history.h"
#include "dictionary/loaded_dictionary.h"
#include "support/dictionary_fixture.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/simple_combo_box.h"
#include "widgets/uniform_list_view.h"

namespace {

const QStringList kPairs { "kočka|mňaučka", "kos|ptáček", "kost|hnát", "kostel|svatyně", "pes|hafan",
    "žába|skokan" };

} // namespace

class TestLookupHistoryWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form;

    TForm1 &openWindow()
    {
        m_form.reset();
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form = std::make_unique<TForm1>(m_dictionary.get());
        m_form->show();
        m_form->activateWindow();
        if (!QTest::qWaitForWindowActive(m_form.get()))
            QTest::qFail("the main window was not activated", __FILE__, __LINE__);
        return *m_form;
    }

    void closeWindow()
    {
        m_form->close();
        m_form.reset();
    }

    QLineEdit *edit1() const { return m_form->ComboBox1->lineEdit(); }
    QLineEdit *edit2() const { return m_form->ComboBox2->lineEdit(); }

    // The left pane as the user sees it: the edit, the current item and the pair in the labels.
    QStringList leftPane() const
    {
        return { edit1()->text(), QString::number(m_form->ComboBox1->currentIndex()),
            m_form->LabelCZ1->text(), m_form->LabelRUD1->text() };
    }

    QStringList historyWords() const
    {
        QStringList words;
        for (const LookupEntry &entry : m_form->lookupHistory()->history().entries())
            words << entry.word;
        return words;
    }

    QStringList storedWords() const
    {
        QStringList words;
        const LookupHistory stored(historyFile());
        for (const LookupEntry &entry : stored.entries())
            words << entry.word;
        return words;
    }

    QString historyFile() const { return m_folder->filePath(QStringLiteral("history.json")); }

    void clickItem(SimpleComboBox *box, int row)
    {
        UniformListView *list = box->listView();
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }

    void focusPane(QLineEdit *edit)
    {
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
    }

    void altKey(QLineEdit *edit, Qt::Key key) { QTest::keyClick(edit, key, Qt::AltModifier); }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary(kPairs);
    }
    void cleanup()
    {
        m_form.reset();
        m_folder.reset();
    }

    // A word typed counts once its pair has stayed shown for a second, not the pairs passed on the
    // way; a click and Enter count at once. Alt+Left and Alt+Right then walk them in that pane.
    void threeLookUpsBackAndForward()
    {
        openWindow();
        focusPane(edit1());
        QCOMPARE(lookupHistoryPath(), historyFile());

        // k shows kočka, kos shows kos, kost shows kost: only kost stays.
        typeText(edit1(), QStringLiteral("kost"));
        QCOMPARE(m_form->LabelCZ1->text(), QStringLiteral("kost"));
        // Not before it has stayed shown for a second (no event has been handled since the typing).
        QVERIFY(historyWords().isEmpty());
        QTRY_COMPARE(historyWords(), QStringList({ "kost" }));

        clickItem(m_form->ComboBox1, 5);
        QCOMPARE(m_form->LabelCZ1->text(), QStringLiteral("žába"));
        QCOMPARE(historyWords(), QStringList({ "žába", "kost" }));

        edit1()->selectAll();
        typeText(edit1(), QStringLiteral("pe"));
        QTest::keyClick(edit1(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(historyWords(), QStringList({ "pes", "žába", "kost" }));
        QCOMPARE(storedWords(), historyWords());

        altKey(edit1(), Qt::Key_Left);
        QCOMPARE(leftPane(), QStringList({ "žába", "5", "žába", "skokan" }));
        altKey(edit1(), Qt::Key_Left);
        QCOMPARE(leftPane(), QStringList({ "kost", "2", "kost", "hnát" }));
        // Nothing older: the pane stays.
        altKey(edit1(), Qt::Key_Left);
        QCOMPARE(leftPane(), QStringList({ "kost", "2", "kost", "hnát" }));
        altKey(edit1(), Qt::Key_Right);
        QCOMPARE(leftPane(), QStringList({ "žába", "5", "žába", "skokan" }));
        altKey(edit1(), Qt::Key_Right);
        QCOMPARE(leftPane(), QStringList({ "pes", "4", "pes", "hafan" }));
        altKey(edit1(), Qt::Key_Right);
        QCOMPARE(leftPane(), QStringList({ "pes", "4", "pes", "hafan" }));

        // Walking the history does not reorder it, and the keys were not typed into the pane.
        QCOMPARE(historyWords(), QStringList({ "pes", "žába", "kost" }));
        // The other pane has a history of its own, empty so far.
        focusPane(edit2());
        altKey(edit2(), Qt::Key_Left);
        QCOMPARE(m_form->LabelRUD2->text(), QString());
        QCOMPARE(edit2()->text(), QString());
    }

    // Leaving a pane counts its pair at once; each pane shows its own words, each in its direction.
    void leavingAPaneCountsItsPair()
    {
        openWindow();
        focusPane(edit1());
        typeText(edit1(), QStringLiteral("kos"));
        QTest::keyClick(edit1(), Qt::Key_Tab);
        QTRY_VERIFY(edit2()->hasFocus());
        QCOMPARE(historyWords(), QStringList({ "kos" }));

        typeText(edit2(), QStringLiteral("haf"));
        QTest::keyClick(edit2(), Qt::Key_Backtab);
        QTRY_VERIFY(edit1()->hasFocus());
        QCOMPARE(historyWords(), QStringList({ "hafan", "kos" }));
        QCOMPARE(m_form->lookupHistory()->history().entries().first(),
            (LookupEntry { LookupPane::Rudlec, QStringLiteral("hafan"), QStringLiteral("pes") }));
    }

    // Only what the typed text completes to counts: a text that completes to nothing keeps the labels
    // of the pair before it, but that pair was seen on the way, not looked up, even when the pane is
    // left or the window closed before the settling second has passed.
    void aTextThatCompletesToNothingCountsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("k, then a letter no word has") << "kx" << 0 << QStringList();
        QTest::newRow("p shows pes, ps nothing") << "pse" << 0 << QStringList();
        QTest::newRow("a whole word, then one more letter") << "kostx" << 0 << QStringList();
        QTest::newRow("the text completes to it") << "kost" << 0 << QStringList { "kost" };
        // "kos" completes to kos, not to the kost still on the labels.
        QTest::newRow("a letter taken back") << "kost" << 1 << QStringList();
        // "koste" shows kostel with its last letter selected; Backspace takes that back, and
        // "koste" still completes to kostel.
        QTest::newRow("the completed rest taken back") << "koste" << 1 << QStringList { "kostel" };
    }

    void aTextThatCompletesToNothingCountsNothing()
    {
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QStringList, stored);
        openWindow();
        focusPane(edit1());
        typeText(edit1(), typed);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(edit1(), Qt::Key_Backspace);
        QTest::keyClick(edit1(), Qt::Key_Tab);
        QTRY_VERIFY(edit2()->hasFocus());
        closeWindow();
        QCOMPARE(storedWords(), stored);
    }

    // A new window on the same settings folder: the first Alt+Left shows the newest word of the last
    // run (one typed just before the window closed included), and Ctrl+H lists the pane's words.
    void historyAfterRestart()
    {
        openWindow();
        focusPane(edit1());
        clickItem(m_form->ComboBox1, 2);
        clickItem(m_form->ComboBox1, 4);
        edit1()->selectAll();
        typeText(edit1(), QStringLiteral("kos"));
        closeWindow();

        openWindow();
        focusPane(edit1());
        QCOMPARE(leftPane(), QStringList({ "", "-1", "", "" }));
        altKey(edit1(), Qt::Key_Left);
        QCOMPARE(leftPane(), QStringList({ "kos", "1", "kos", "ptáček" }));
        altKey(edit1(), Qt::Key_Left);
        QCOMPARE(leftPane(), QStringList({ "pes", "4", "pes", "hafan" }));

        QStringList shownLines;
        QString shownCaption;
        useNextWindow<LookupHistoryDialog>([&](LookupHistoryDialog *dialog) {
            for (int row = 0; row < dialog->list->count(); ++row)
                shownLines << dialog->list->item(row)->text();
            shownCaption = dialog->caption->text();
            QTest::keyClick(dialog->list, Qt::Key_Down);
            QTest::keyClick(dialog->list, Qt::Key_Down);
            QTest::keyClick(dialog->list, Qt::Key_Return);
        });
        QTest::keyClick(edit1(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(shownLines, QStringList({ "kos - ptáček", "pes - hafan", "kost - hnát" }));
        QCOMPARE(shownCaption, QStringLiteral("Naposledy vyhledaná slova, Česko - Rudlecký:"));
        QCOMPARE(leftPane(), QStringList({ "kost", "2", "kost", "hnát" }));
        // Picked from the list: the newest look-up now.
        QCOMPARE(storedWords(), QStringList({ "kost", "kos", "pes" }));
    }

    // Esc closes the list without showing anything; an empty history says so.
    void historyListClosesWithoutPicking()
    {
        openWindow();
        focusPane(edit2());
        QString caption;
        bool showEnabled = true;
        useNextWindow<LookupHistoryDialog>([&](LookupHistoryDialog *dialog) {
            caption = dialog->caption->text();
            showEnabled = dialog->showButton->isEnabled();
            QTest::keyClick(dialog->list, Qt::Key_Escape);
        });
        QTest::keyClick(edit2(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(caption, QStringLiteral("Rudlecko - Český: zatím jste nic nevyhledali."));
        QVERIFY(!showEnabled);
        QCOMPARE(edit2()->text(), QString());
        QCOMPARE(m_form->LabelRUD2->text(), QString());
    }

    void aDamagedHistoryFileIsIgnoredWithoutABox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("giant") << "giant";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("FIFO") << "fifo";
    }

    void aDamagedHistoryFileIsIgnoredWithoutABox()
    {
        QFETCH(QString, kind);
        const QString target = m_folder->filePath(QStringLiteral("someone-elses.json"));
        const QByteArray elsewhere = formatLookupHistory({ { LookupPane::Czech, "pes", "hafan" } });
        if (kind == QLatin1String("garbage")) {
            writeBytes(
                historyFile(), QByteArray("{\"vuvedida-history\": 1, \"lookups\": [{\"pane\"\0\xff", 45));
        } else if (kind == QLatin1String("giant")) {
            QFile file(historyFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(1) << 30));
        } else if (kind == QLatin1String("link")) {
            writeBytes(target, elsewhere);
            QVERIFY(QFile::link(target, historyFile()));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(historyFile()).constData(), 0600), 0);
        }

        BoxRecorder boxes(QStringLiteral("OK"));
        openWindow();
        focusPane(edit1());
        altKey(edit1(), Qt::Key_Left);
        QCOMPARE(leftPane(), QStringList({ "", "-1", "", "" }));

        clickItem(m_form->ComboBox1, 1);
        QCOMPARE(storedWords(), QStringList({ "kos" }));
        QVERIFY(QFileInfo(historyFile()).isFile());
        QVERIFY(!QFileInfo(historyFile()).isSymLink());
        QVERIFY(QFileInfo(historyFile()).size() < 1000);
        if (kind == QLatin1String("link"))
            QCOMPARE(fileBytes(target), elsewhere);
        QVERIFY(boxes.boxes().isEmpty());
    }
};

QTEST_MAIN(TestLookupHistoryWindow)
#include "test_lookup_history_window.moc"
