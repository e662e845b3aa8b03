#include <memory>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include "about/recording_opener.h"
#include "app/program_windows.h"
#include "app/status_bar.h"
#include "editing/commit_boxes.h"
#include "editing/editing_test_support.h"
#include "editing/version_merge_commit.h"
#include "history/save_history_actions.h"
#include "history/version_merge_window.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/folder/save_history.h"
#include "support/file_bytes.h"
#include "support/stopped_saver.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/message_boxes.h"
#include "widgets/simple_combo_box.h"

namespace {

const QStringList kFixture = { "dům|barák", "kočka|mňau", "pes|hafan", "strom|klacek", "voda|šlupka" };

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

QStringList pairLines(const PairList &pairs)
{
    QStringList lines;
    for (qsizetype row = 0; row < pairs.count(); ++row)
        lines << pairs.leftText(row) + QLatin1Char('|') + pairs.rightText(row);
    return lines;
}

// The reverse lines of forward lines: "rudlec|czech".
QStringList swapped(const QStringList &forward)
{
    QStringList lines;
    for (const QString &line : forward)
        lines << line.section(QLatin1Char('|'), 1) + QLatin1Char('|') + line.section(QLatin1Char('|'), 0, 0);
    return lines;
}

// What the user sees of both panes and both files: the same pairs, each direction its own way round.
void checkDictionaryHolds(TForm1 &main, const QStringList &forward)
{
    QCOMPARE(sorted(pairLines(main.forwardPairs())), sorted(forward));
    QCOMPARE(sorted(pairLines(main.reversePairs())), sorted(swapped(forward)));
    QCOMPARE(main.ComboBox1->count(), int(forward.size()));
    QCOMPARE(main.ComboBox2->count(), int(forward.size()));
    QCOMPARE(sorted(readDictionary(QStringLiteral("csdat.vrn"))), sorted(forward));
    QCOMPARE(sorted(readDictionary(QStringLiteral("ruddat.vrn"))), sorted(swapped(forward)));
}

QStringList column(const QTreeWidget *tree, int column)
{
    QStringList texts;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        texts << tree->topLevelItem(row)->text(column);
    return texts;
}

constexpr int kSourceColumn = 2;

void writeFolder(const QString &folder, const QStringList &lines)
{
    QVERIFY(QDir().mkpath(folder));
    writeDictionaryPair(
        cp1250Lines(lines), folder + QStringLiteral("/csdat.vrn"), folder + QStringLiteral("/ruddat.vrn"));
}

} // namespace

class TestHistoryWindows : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        // The first save of the dictionary, as an import makes it.
        writeDictionary(kFixture);
    }

    void cleanup()
    {
        stopAnswering();
        m_windows.reset();
        m_folder.reset();
    }

    void restoreBringsDeletedPairsBack()
    {
        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        TForm3 &form3 = windows.deleteDialog();
        form3.show();
        for (int pair = 0; pair < 3; ++pair) {
            clickRow(form3.ListBox1, 0);
            click(form3.LbSpeedButton1);
        }
        answerNextBox(QStringLiteral("Ano"));
        click(form3.LbSpeedButton2);
        QTRY_VERIFY(!form3.isVisible());
        checkDictionaryHolds(main, { "strom|klacek", "voda|šlupka" });
        activate(main);

        struct Seen
        {
            QStringList sourcesBefore;
            QStringList changes;
            bool restoreEnabledOnNewest = true;
            std::shared_ptr<SeenBox> question;
            QStringList sourcesAfter;
            QString topAfter;
        };
        auto seen = std::make_shared<Seen>();
        SaveHistoryWindow *history = &windows.historyWindow();
        takeModalWindow([history, seen](QWidget *modal) {
            if (modal != history)
                return false;
            seen->sourcesBefore = column(history->saveList, kSourceColumn);
            seen->changes = listedLines(history->changesView);
            seen->restoreEnabledOnNewest = history->restoreButton->isEnabled();
            history->saveList->setCurrentItem(history->saveList->topLevelItem(1));
            seen->question = answerNextBox(QStringLiteral("Ano"));
            QTest::mouseClick(history->restoreButton, Qt::LeftButton);
            seen->sourcesAfter = column(history->saveList, kSourceColumn);
            seen->topAfter
                = history->saveList->currentItem() ? history->saveList->currentItem()->text(0) : QString();
            QTest::keyClick(history, Qt::Key_Escape);
            return true;
        });
        QTest::keyClick(main.ComboBox1->lineEdit(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!history->isVisible());

        QCOMPARE(seen->sourcesBefore, QStringList({ "mazání", "import" }));
        QCOMPARE(sorted(seen->changes),
            QStringList({ "smazáno: dům - barák", "smazáno: kočka - mňau", "smazáno: pes - hafan" }));
        QVERIFY(!seen->restoreEnabledOnNewest);
        QVERIFY(seen->question && seen->question->shown);
        QCOMPARE(seen->question->title, QStringLiteral("Ukládání..."));
        QCOMPARE(seen->question->text, QStringLiteral("Opravdu chcete obnovit tuto verzi slovníku?"));
        QCOMPARE(seen->question->buttons, QStringList({ "Ano", "Ne" }));
        QCOMPARE(seen->question->defaultButton, QStringLiteral("Ne"));
        // One parenthesis, and the count said in words.
        QVERIFY2(
            seen->question->detail.startsWith(QStringLiteral("Slovník bude mít podobu po uložení č. 1 ("))
                && seen->question->detail.contains(QStringLiteral(", import), dvojic bude 5.")),
            qPrintable(seen->question->detail));
        QCOMPARE(seen->sourcesAfter, QStringList({ "obnovení", "mazání", "import" }));
        QCOMPARE(seen->topAfter, QStringLiteral("3"));
        checkDictionaryHolds(main, kFixture);
        // The panes look the restored pairs up.
        typeText(main.ComboBox1->lineEdit(), QStringLiteral("pes"));
        QCOMPARE(main.LabelRUD1->text(), QStringLiteral("hafan"));
    }

    void undoKeyTakesTheLastSaveBack_data()
    {
        QTest::addColumn<bool>("rightPane");
        QTest::newRow("typing in the left pane") << false;
        QTest::newRow("typing in the right pane") << true;
    }

    void undoKeyTakesTheLastSaveBack()
    {
        QFETCH(bool, rightPane);
        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        TForm2 &form2 = windows.addDialog();
        form2.show();
        typeText(form2.Edit1, QStringLiteral("auto"));
        typeText(form2.Edit2, QStringLiteral("fáro"));
        click(form2.LbSpeedButton3);
        answerNextBox(QStringLiteral("Ano"));
        click(form2.LbSpeedButton1);
        QTRY_VERIFY(!form2.isVisible());
        const QStringList added = kFixture + QStringList { "auto|fáro" };
        checkDictionaryHolds(main, added);

        QLineEdit *edit = (rightPane ? main.ComboBox2 : main.ComboBox1)->lineEdit();
        activate(main);
        edit->setFocus();
        typeText(edit, QStringLiteral("zz"));
        // In a pane Ctrl+Z undoes the typing, as in every text field, and Enter after it saves nothing.
        const QByteArray forwardBefore = fileBytes(QStringLiteral("csdat.vrn"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString());
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(fileBytes(QStringLiteral("csdat.vrn")), forwardBefore);
        checkDictionaryHolds(main, added);

        // The undo of the last save has a key of its own; its question names the save and what it
        // changed, and Enter answers "Ne", the button that changes nothing.
        activate(main);
        edit->setFocus();
        const std::vector<HistoryEntry> before = main.dictionary().folder().history();
        QVERIFY(!before.empty());
        std::shared_ptr<SeenBox> declined
            = answerNextBoxBy([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(declined->shown);
        QCOMPARE(declined->title, QStringLiteral("Ukládání..."));
        QCOMPARE(declined->text,
            QStringLiteral("Opravdu chcete vrátit poslední uložení č. %1 (%2, přidání: auto - fáro)?")
                .arg(before.front().number)
                .arg(save_history::shownTime(before.front().time)));
        QCOMPARE(declined->defaultButton, QStringLiteral("Ne"));
        QCOMPARE(fileBytes(QStringLiteral("csdat.vrn")), forwardBefore);
        checkDictionaryHolds(main, added);

        activate(main);
        std::shared_ptr<SeenBox> confirmed = answerNextBox(QStringLiteral("Ano"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(confirmed->shown);
        checkDictionaryHolds(main, kFixture);
        const std::vector<HistoryEntry> saves = main.dictionary().folder().history();
        QVERIFY(!saves.empty());
        QCOMPARE(saves.front().source, SaveSource::Undo);

        // The undo is a save of its own: undoing it brings the pair back.
        activate(main);
        confirmed = answerNextBox(QStringLiteral("Ano"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(confirmed->shown);
        checkDictionaryHolds(main, added);
    }

    // Every wait for another program's save shows the box that lets the user give it up: here the
    // undo's first reading of the history, beside a saver stopped with its journal down.
    void undoBesideAStoppedSaverShowsTheWaitBox()
    {
        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        const QByteArray forwardBefore = fileBytes(QStringLiteral("csdat.vrn"));
        StoppedSaver saver;
        QVERIFY(saver.start(QStringLiteral(HISTORY_CHILD), m_folder->path(), true));
        activate(main);
        QList<SeenBox> seen;
        {
            BoxRecorder boxes(QStringLiteral("Zrušit"));
            QTest::keyClick(main.ComboBox1->lineEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
            QTRY_VERIFY(!boxes.boxes().isEmpty());
            seen = boxes.boxes();
        }
        QCOMPARE(seen.front().text,
            QStringLiteral("Databázi právě ukládá jiný program. Vaše změny se uloží, jakmile skončí."));
        QVERIFY(seen.front().buttons.contains(QStringLiteral("Zrušit")));
        QCOMPARE(fileBytes(QStringLiteral("csdat.vrn")), forwardBefore);
        QVERIFY(saver.finish());
    }

    // The start-up load beside a saver stopped with its journal down shows the wait box instead of
    // leaving the user without a window; given up, it shows the pairs as that save commits them.
    void startBesideAStoppedSaverShowsTheWaitBox()
    {
        StoppedSaver saver;
        QVERIFY(saver.start(QStringLiteral(HISTORY_CHILD), m_folder->path(), true));
        DictionaryReadAhead ahead = readDictionaryAhead(QStringLiteral("."));
        ahead.folder.setLockWait(commit_boxes::windowLockWait());
        QList<SeenBox> seen;
        {
            BoxRecorder boxes(QStringLiteral("Zrušit"));
            m_windows = std::make_unique<ProgramWindows>(&m_opener, std::move(ahead));
            seen = boxes.boxes();
        }
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.front().text,
            QStringLiteral("Databázi právě ukládá jiný program. Vaše změny se uloží, jakmile skončí."));
        QVERIFY(seen.front().buttons.contains(QStringLiteral("Zrušit")));
        QCOMPARE(m_windows->mainWindow().forwardPairs().count(), 2000);
        QVERIFY(saver.finish());
    }

    // An undo acts on the save the user was asked about: when another program saves while the undo
    // waits for it, the window asks again, naming the new save, and undoes nothing meanwhile.
    void undoAsksAgainWhenAnotherProgramSavedMeanwhile()
    {
        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        StoppedSaver saver;
        QVERIFY(saver.start(QStringLiteral(HISTORY_CHILD), m_folder->path(), false));
        auto seen = std::make_shared<std::vector<SeenBox>>();
        auto record = [seen](const SeenBox &box) { seen->push_back(box); };
        StoppedSaver *other = &saver;
        modal_detail::expectBox(modal_detail::clickButton(QStringLiteral("Ano")), record);
        // The wait box closes by itself once the other program's save is done.
        modal_detail::expectBox([other](QMessageBox *) { other->resume(); }, record);
        modal_detail::expectBox(modal_detail::clickButton(QStringLiteral("Ne")), record);
        activate(main);
        QTest::keyClick(main.ComboBox1->lineEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(seen->size(), size_t(3));
        QVERIFY2(seen->at(0).text.startsWith(QStringLiteral("Opravdu chcete vrátit poslední uložení č. 1 (")),
            qPrintable(seen->at(0).text));
        QVERIFY(seen->at(1).text.startsWith(QStringLiteral("Databázi právě ukládá jiný program")));
        QVERIFY2(seen->at(2).text.startsWith(
                     QStringLiteral("Mezitím slovník uložil jiný program. Posledním uložením je teď č. 2 (")),
            qPrintable(seen->at(2).text));
        QVERIFY(saver.finish());
        const std::vector<HistoryEntry> saves = main.dictionary().folder().history();
        QCOMPARE(saves.front().number, 2);
        QCOMPARE(saves.front().source, SaveSource::Edit);
    }

    // When the history cannot hold the entry even once cut down, the window says why and offers to
    // save without recording it; "Ne" is its default. (The disk is made full by the history's fault
    // hook here; the tool's tests fill a real tmpfs.)
    void fullDiskOffersToSaveWithoutHistory()
    {
        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        setHistoryFaultInjector(
            [](FileOperation operation, const QString &) { return operation == FileOperation::Write; },
            ENOSPC);
        auto seen = answerBoxesInTurn({ QStringLiteral("Ano"), QStringLiteral("Ano"), QStringLiteral("OK") });
        activate(main);
        QTest::keyClick(main.ComboBox1->lineEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(seen->size(), size_t(3));
        setHistoryFaultInjector({});
        QVERIFY2(seen->at(1).text.startsWith(QStringLiteral("Na disku není místo pro záznam tohoto uložení")),
            qPrintable(seen->at(1).text));
        QCOMPARE(seen->at(1).defaultButton, QStringLiteral("Ne"));
        QVERIFY(seen->at(1).detail.contains(QStringLiteral("Historii uložení nelze zapsat")));
        checkDictionaryHolds(main, {});
        QCOMPARE(main.dictionary().folder().history().size(), size_t(1));
    }

    // Files another program wrote in place (as cp does) between two saves: the history window says so
    // at the save that found them, and the version kept for the save before is still the one it left.
    void saveAfterAnotherProgramsWriteSaysSo()
    {
        DictionaryFolder folder(QStringLiteral("."));
        QVERIFY(folder.commit(cp1250Lines(kFixture.mid(1)), CommitBase::unconditional()).saved());
        const QByteArray secondForward = fileBytes(QStringLiteral("csdat.vrn"));
        writeFolder(QStringLiteral("other"), { "jiný|program" });
        QProcess cp;
        cp.start(QStringLiteral("cp"),
            { QStringLiteral("other/csdat.vrn"), QStringLiteral("other/ruddat.vrn"), QStringLiteral(".") });
        QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
        QVERIFY(folder.commit(cp1250Lines(kFixture.mid(2)), CommitBase::unconditional()).saved());
        ProgramWindows &windows = openProgram();
        SaveHistoryWindow &history = windows.historyWindow();
        history.show();
        QCOMPARE(column(history.saveList, kSourceColumn),
            QStringList({ "import, změněno jiným programem od uložení č. 2", "import", "import" }));
        history.reject();
        QVERIFY(folder.restore(2, 3).saved());
        QCOMPARE(fileBytes(QStringLiteral("csdat.vrn")), secondForward);
    }

    void versionsTheHistoryNoLongerKeepsCannotBeRestored()
    {
        DictionaryFolder folder(QStringLiteral("."));
        HistoryBound bound;
        bound.versions = 1;
        folder.setHistoryBound(bound);
        QVERIFY(folder.commit(cp1250Lines(kFixture.mid(1)), CommitBase::unconditional()).saved());
        QVERIFY(folder.commit(cp1250Lines(kFixture.mid(2)), CommitBase::unconditional()).saved());
        ProgramWindows &windows = openProgram();
        SaveHistoryWindow &history = windows.historyWindow();
        history.show();
        QCOMPARE(column(history.saveList, 0), QStringList({ "3", "2", "1" }));
        history.saveList->setCurrentItem(history.saveList->topLevelItem(2));
        QVERIFY(!history.restoreButton->isEnabled());
        QVERIFY(history.restoreButton->toolTip().contains(QStringLiteral("neuchovává")));
        QVERIFY(history.saveList->topLevelItem(2)->toolTip(0).contains(QStringLiteral("neuchovává")));
        // Its changed pairs, where the history still knows them, or else why they are gone.
        QVERIFY(!listedLines(history.changesView).isEmpty()
            || (history.problemLabel->isVisible() && !history.problemLabel->text().isEmpty()));
        history.reject();
    }

    void undoWithoutAHistorySaysSoAndChangesNothing()
    {
        QVERIFY(QDir(DictionaryFolder(QStringLiteral(".")).historyPath()).removeRecursively());
        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        std::shared_ptr<SeenBox> box = answerNextBox(QStringLiteral("OK"));
        QTest::keyClick(main.ComboBox1->lineEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Historie uložení"));
        QCOMPARE(box->text, QStringLiteral("Není co vrátit: historie zatím nemá žádné uložení."));
        checkDictionaryHolds(main, kFixture);
        // The window opens on the empty history and offers nothing to restore or undo.
        SaveHistoryWindow &history = windows.historyWindow();
        history.show();
        QCOMPARE(history.saveList->topLevelItemCount(), 0);
        QVERIFY(!history.restoreButton->isEnabled());
        QVERIFY(!history.undoButton->isEnabled());
        history.reject();
    }

    void statusBarMenuOffersTheHistoryAndTheUndo()
    {
        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        auto actions = std::make_shared<QStringList>();
        useNextMenu([actions](QMenu *menu) {
            for (QAction *action : menu->actions())
                *actions << action->text() + QLatin1Char('\t') + action->shortcut().toString();
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        auto opened = rejectNextDialog();
        // What a right click on the bar sends it.
        QContextMenuEvent click(
            QContextMenuEvent::Mouse, QPoint(20, 8), main.StatusBar1->mapToGlobal(QPoint(20, 8)));
        QApplication::sendEvent(main.StatusBar1, &click);
        QTRY_VERIFY(opened->data() != nullptr);
        QCOMPARE(static_cast<QDialog *>(*opened), &windows.historyWindow());
        QCOMPARE(*actions,
            QStringList({ "Historie uložení...\tCtrl+Shift+H", "Vrátit poslední uložení\tCtrl+Alt+Z" }));
    }

    void mergeFromTheAboutWindowTakesTheChosenSide_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("Ctrl+O") << true;
    }

    void mergeFromTheAboutWindowTakesTheChosenSide()
    {
        QFETCH(bool, byKey);
        // The version last merged in is the fixture.
        writeFolder(QStringLiteral("base"), kFixture);
        {
            const DictionaryFolder folder(QStringLiteral("."));
            const PreparedVersionMerge base = prepareVersionMerge(folder, QStringLiteral("base"));
            QVERIFY(commitVersionMerge(folder, base).saved());
        }
        // The user edited "pes", deleted "strom" and added "auto"; the new version edited "pes" and
        // "strom" otherwise and added "slunce".
        writeDictionary({ "dům|barák", "kočka|mňau", "pes|haf", "voda|šlupka", "auto|fáro" });
        writeFolder(QStringLiteral("new"),
            { "dům|barák", "kočka|mňau", "pes|čokl", "strom|větev", "voda|šlupka", "slunce|hic" });
        const QString newFolder = QDir::current().absoluteFilePath(QStringLiteral("new"));

        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        TAboutForm &about = windows.aboutWindow();
        about.setFolderChooser([newFolder](QWidget *) { return newFolder; });
        about.show();
        activate(about);
        about.PageControl1->setCurrentWidget(about.TabSheet2);

        struct Seen
        {
            QStringList words;
            QStringList names;
            QString summary;
            QString counts;
            std::shared_ptr<SeenBox> question;
        };
        auto seen = std::make_shared<Seen>();
        takeModalWindow([seen](QWidget *modal) {
            auto *window = qobject_cast<VersionMergeWindow *>(modal);
            if (!window)
                return false;
            seen->words = column(window->conflictList, 0);
            for (QWidget *control : std::initializer_list<QWidget *> {
                     window->summaryView, window->conflictList, window->mergeButton, window->cancelButton })
                seen->names << QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
            seen->summary = window->summaryView->toPlainText();
            // The new version's side for "pes", by Space on its row; "strom" stays as the user left it.
            for (int row = 0; row < window->conflictList->topLevelItemCount(); ++row) {
                QTreeWidgetItem *item = window->conflictList->topLevelItem(row);
                if (item->text(0) == QStringLiteral("pes")) {
                    window->conflictList->setCurrentItem(item);
                    QTest::keyClick(window->conflictList, Qt::Key_Space);
                }
            }
            seen->counts = window->countsLabel->text();
            seen->question = answerNextBox(QStringLiteral("Ano"));
            QTest::mouseClick(window->mergeButton, Qt::LeftButton);
            return true;
        });
        if (byKey)
            QTest::keyClick(&about, Qt::Key_O, Qt::ControlModifier);
        else
            click(about.mergeButton);
        QTRY_VERIFY(seen->question && seen->question->shown);

        QCOMPARE(seen->words, QStringList({ "pes", "strom" }));
        // What a screen reader reads for them.
        QCOMPARE(seen->names, QStringList({ "Shrnutí sloučení", "Konflikty", "Sloučit", "Zrušit" }));
        QVERIFY(seen->summary.contains(QStringLiteral("pes - čokl")));
        QVERIFY(seen->counts.contains(QStringLiteral("Po sloučení bude dvojic: 6")));
        QCOMPARE(seen->question->text,
            QStringLiteral("Opravdu chcete sloučit novou verzi databáze se svým slovníkem?"));
        checkDictionaryHolds(
            main, { "dům|barák", "kočka|mňau", "pes|čokl", "voda|šlupka", "auto|fáro", "slunce|hic" });
        QCOMPARE(main.dictionary().folder().history().front().source, SaveSource::Merge);
        QVERIFY(about.Label4->text().endsWith(QStringLiteral("počet slovíček: 6")));
    }

    void unreadableNewVersionGetsTheSaveFailureBox()
    {
        QVERIFY(QDir().mkpath(QStringLiteral("new")));
        writeBytes(QStringLiteral("new/csdat.vrn"), QByteArray("no zlib stream here"));
        const QString newFolder = QDir::current().absoluteFilePath(QStringLiteral("new"));
        ProgramWindows &windows = openProgram();
        TAboutForm &about = windows.aboutWindow();
        about.setFolderChooser([newFolder](QWidget *) { return newFolder; });
        about.show();
        std::shared_ptr<SeenBox> failure = answerNextBox(QStringLiteral("OK"));
        click(about.mergeButton);
        QTRY_VERIFY(failure->shown);
        QCOMPARE(failure->text, QStringLiteral("Tuto složku nelze sloučit jako novou verzi databáze."));
        QVERIFY(failure->detail.contains(QStringLiteral("csdat.vrn")));
        checkDictionaryHolds(windows.mainWindow(), kFixture);
    }

    void damagedHistoryStillOpensAndSaves()
    {
        writeDictionary(kFixture.mid(1));
        writeDictionary(kFixture.mid(2));
        const QString history = DictionaryFolder(QStringLiteral(".")).historyPath();
        writeBytes(history + QStringLiteral("/2.record"), QByteArray(4096, '\xff'));
        writeBytes(history + QStringLiteral("/50.record"),
            QByteArray("number=50\ngarbage\0\1\2", sizeof("number=50\ngarbage\0\1\2") - 1));
        QVERIFY(::mkfifo(QFile::encodeName(history + QStringLiteral("/51.record")).constData(), 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), history + QStringLiteral("/52.record")));

        ProgramWindows &windows = openProgram();
        TForm1 &main = windows.mainWindow();
        checkDictionaryHolds(main, kFixture.mid(2));
        SaveHistoryWindow &window = windows.historyWindow();
        window.show();
        const QStringList numbers = column(window.saveList, 0);
        QVERIFY(!numbers.isEmpty());
        QCOMPARE(numbers.front(), QStringLiteral("3"));
        for (const char *number : { "2", "50", "51", "52" })
            QVERIFY2(!numbers.contains(QLatin1String(number)), number);
        window.reject();

        // A save still works, and the history lists it on top.
        TForm2 &form2 = windows.addDialog();
        form2.show();
        typeText(form2.Edit1, QStringLiteral("auto"));
        typeText(form2.Edit2, QStringLiteral("fáro"));
        click(form2.LbSpeedButton3);
        answerBoxesInTurn({ QStringLiteral("Ano"), QStringLiteral("OK") });
        click(form2.LbSpeedButton1);
        QTRY_VERIFY(!form2.isVisible());
        checkDictionaryHolds(main, kFixture.mid(2) + QStringList { "auto|fáro" });
        window.show();
        QCOMPARE(column(window.saveList, kSourceColumn).value(0), QStringLiteral("přidání"));
        window.reject();
    }

    void mergeButtonTakesNoDesignedControlsPlace()
    {
        ProgramWindows &windows = openProgram();
        TAboutForm &about = windows.aboutWindow();
        about.show();
        about.PageControl1->setCurrentWidget(about.TabSheet2);
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QRect merge = about.mergeButton->geometry();
        QVERIFY(about.TabSheet2->rect().contains(merge));
        const QList<QWidget *> designed = { about.Label8, about.Label5, about.Label4, about.LbSpeedButton2,
            about.Label6, about.TreeView1 };
        for (QWidget *control : designed)
            QVERIFY2(!merge.intersects(control->geometry()), qPrintable(control->objectName()));
        QCOMPARE(about.mergeButton->accessibleName(), QStringLiteral("Sloučit novou verzi databáze"));
    }

private:
    ProgramWindows &openProgram()
    {
        m_windows = std::make_unique<ProgramWindows>(&m_opener, readDictionaryAhead(QStringLiteral(".")));
        m_windows->mainWindow().show();
        activate(m_windows->mainWindow());
        return *m_windows;
    }

    // Keys reach a window's shortcuts once it is the active window.
    static void activate(QWidget &window)
    {
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    std::unique_ptr<TestFolder> m_folder;
    RecordingOpener m_opener;
    std::unique_ptr<ProgramWindows> m_windows;
};

QTEST_MAIN(TestHistoryWindows)
#include "test_history_windows.moc"
