/*
 * Drives the merge of a new dictionary version through the program's real windows, then checks the
 * files and the history it leaves. Each test writes its dictionary files under the current
 * directory, opens the program on them with openProgram, arms handlers for the windows and boxes
 * to come, and calls startMerge, which clicks its way to the merge. The files have to be there
 * before openProgram, and the handlers armed before the click that brings up their window. What a
 * handler sees goes into shared state that is compared once startMerge has returned.
 */
#include <memory>

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "about/recording_opener.h"
#include "app/program_windows.h"
#include "editing/editing_test_support.h"
#include "editing/version_merge_commit.h"
#include "history/version_merge_window.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/text/zlib_codec.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"

namespace {

// One pair a line, the word and its translation parted by a bar. The tests derive the user's and
// the new version's lists from these five, so a line added here shifts expected totals, such as
// the 6 pairs after the first merge.
const QStringList kSupplied = { "dům|barák", "kočka|mňau", "pes|hafan", "strom|klacek", "voda|šlupka" };

// Takes its list by value and sorts that copy. Comparisons made through it check which pairs are
// there, repeated ones included, but not the order in which the merge saves them.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// Makes pairs that cannot collide: arg puts the same number in both places, so a count of 200 runs
// from slovo0|rudlec0 to slovo199|rudlec199. A count of 0 gives an empty list.
QStringList numberedPairs(int count)
{
    // The order is by number, which lets a caller cut a known part off the front with mid.
    QStringList pairs;
    for (int i = 0; i < count; ++i)
        pairs << QStringLiteral("slovo%1|rudlec%1").arg(i);
    return pairs;
}

// Writes one version as the pair of files a version folder holds, one for each direction. It
// returns void because QVERIFY leaves the enclosing function with a plain return.
void writeFolder(const QString &folder, const QStringList &lines)
{
    QVERIFY(QDir().mkpath(folder));
    writeDictionaryPair(
        cp1250Lines(lines), folder + QStringLiteral("/csdat.vrn"), folder + QStringLiteral("/ruddat.vrn"));
}

// The supplier's version merged in as the base of the next merge.
void mergeBase(const QStringList &lines)
{
    // This path has no windows: the merge is prepared from the two folders and committed straight
    // to storage. It has to run before openProgram, which reads the dictionary from the files.
    writeFolder(QStringLiteral("base"), lines);
    const DictionaryFolder folder(QStringLiteral("."));
    const PreparedVersionMerge base = prepareVersionMerge(folder, QStringLiteral("base"));
    QVERIFY(commitVersionMerge(folder, base).saved());
}

} // namespace

class TestVersionMergeWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and around each row of its data, so
    // no row sees the files, windows or history of the one before.
    void init() { m_folder = std::make_unique<TestFolder>(); }

    void cleanup()
    {
        // A test that fails halfway can leave an answer armed for a window that never came. It is
        // stopped first, so that it cannot act on a window of the next test. The windows go before
        // the folder, because their dictionary lives in it.
        stopAnswering();
        m_windows.reset();
        m_folder.reset();
    }

    // A folder that holds no version is refused with its reason in a box, before any merge is shown,
    // and the dictionary stays as it was.
    void folderThatIsNoVersionIsRefused_data()
    {
        // kind chooses how the folder is prepared, and reason is the part of the box's detail text
        // that tells one refusal from another.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an empty folder") << "empty"
                                         << "není soubor csdat.vrn";
        QTest::newRow("a folder without csdat.vrn") << "help"
                                                    << "není soubor csdat.vrn";
        QTest::newRow("an empty csdat.vrn") << "0 bytes"
                                            << "je prázdný";
        QTest::newRow("the dictionary's own folder") << "itself"
                                                     << "je složka tohoto slovníku";
    }

    void folderThatIsNoVersionIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        writeDictionary(kSupplied);
        // The raw bytes are kept, not the parsed pairs, so a rewrite of the file shows even where
        // the pairs come out the same but the bytes differ.
        const QByteArray forward = fileBytes(QStringLiteral("csdat.vrn"));
        QString folder = QDir::current().absoluteFilePath(QStringLiteral("new"));
        QVERIFY(QDir().mkpath(folder));
        // The kind "empty" matches no branch and leaves the folder as it was created. The kind
        // "itself" points the merge at the dictionary's own folder, and the new one then goes
        // unused.
        if (kind == QLatin1String("help"))
            QVERIFY(putFile(QStringLiteral("new/readme.htm"), "<html></html>"));
        else if (kind == QLatin1String("0 bytes"))
            QVERIFY(putFile(QStringLiteral("new/csdat.vrn"), QByteArray()));
        else if (kind == QLatin1String("itself"))
            folder = QDir::currentPath();

        ProgramWindows &windows = openProgram();
        // Armed before the merge starts, since a modal box can hold up the click inside startMerge
        // until something closes it.
        std::shared_ptr<SeenBox> refusal = answerNextBox(QStringLiteral("OK"));
        startMerge(folder);
        // Polls instead of checking once, which also covers a box that appears only after the
        // click has returned.
        QTRY_VERIFY(refusal->shown);
        QCOMPARE(refusal->text, QStringLiteral("Tuto složku nelze sloučit jako novou verzi databáze."));
        QCOMPARE(refusal->title, QStringLiteral("Sloučení nové verze databáze"));
        // The detail is compared by a part of it, as the text around the reason may vary; on a
        // failure the whole of it is printed.
        QVERIFY2(refusal->detail.contains(reason), qPrintable(refusal->detail));
        QVERIFY(fileBytes(QStringLiteral("csdat.vrn")) == forward);
        // The file alone does not tell whether a merge was recorded, so the front entry of the
        // history is checked too: its source has to be the import.
        QCOMPARE(windows.mainWindow().dictionary().folder().history().front().source, SaveSource::Import);
    }

    // A merge that deletes most of the user's pairs says so above the counts, and Enter then cancels.
    void mergeDeletingMostPairsIsWarnedWithTheSafeDefault()
    {
        // The new version keeps slovo0 to slovo19 and lacks the other 180. The user has changed
        // nothing since the base, so these 180 missing pairs are deletions to take over, the "180
        // z vašich 200" of the warning.
        const QStringList supplied = numberedPairs(200);
        mergeBase(supplied);
        writeFolder(QStringLiteral("new"), supplied.mid(0, 20));
        openProgram();
        // Each field starts at the opposite of what is expected below, so the test also fails if
        // the handler never runs.
        struct Seen
        {
            bool warned = false;
            QString warning;
            bool above = false;
            bool cancelIsDefault = false;
            bool mergeIsDefault = true;
            bool rejected = false;
        };
        // The handler is stored and runs later, so it holds a share of this struct by value. A
        // reference to a local could outlive a test function that a failed check has left early.
        auto seen = std::make_shared<Seen>();
        takeModalWindow([seen](QWidget *modal) {
            auto *window = qobject_cast<VersionMergeWindow *>(modal);
            // Other modal windows can come up on the way; returning false tells the helper that
            // this one was not the window waited for.
            if (!window)
                return false;
            seen->warned = window->deletionWarning->isVisible();
            seen->warning = window->deletionWarning->text();
            // geometry is relative to the parent widget, so the two edges can be compared only
            // while both labels have the same parent.
            seen->above
                = window->deletionWarning->geometry().bottom() <= window->countsLabel->geometry().top();
            seen->cancelIsDefault = window->cancelButton->isDefault();
            seen->mergeIsDefault = window->mergeButton->isDefault();
            // The key goes to the window and not to a button, so the dialog's default button
            // decides what Enter does. The defaults are read before it, while the window is still
            // open.
            QTest::keyClick(window, Qt::Key_Return);
            // Rejected is also the result of a dialog that nobody has closed yet, so the window
            // must be hidden as well to prove that Enter cancelled it.
            seen->rejected = window->result() == QDialog::Rejected && !window->isVisible();
            return true;
        });
        // False here means that the history did not grow, so the cancelled merge saved nothing.
        QVERIFY(!startMerge(QDir::current().absoluteFilePath(QStringLiteral("new"))));
        QVERIFY(seen->warned);
        QCOMPARE(seen->warning,
            QStringLiteral(
                "Pozor: sloučení smaže 180 z vašich 200 dvojic. Zkontrolujte, že jste vybrali správnou "
                "složku s novou verzí databáze."));
        QVERIFY(seen->above);
        QVERIFY(seen->cancelIsDefault);
        QVERIFY(!seen->mergeIsDefault);
        QVERIFY(seen->rejected);
        QCOMPARE(readDictionary(QStringLiteral("csdat.vrn")).size(), 200);
    }

    // An ordinary merge has no warning, and Enter saves it after the question.
    void ordinaryMergeKeepsMergeAsTheDefault()
    {
        // The dictionary equals the base and the version only adds slunce|hic, so there is neither
        // a conflict nor a deletion to warn of.
        mergeBase(kSupplied);
        writeFolder(QStringLiteral("new"), kSupplied + QStringList { "slunce|hic" });
        openProgram();
        // Starts as true, the wrong answer, so a window that never appears cannot pass for one
        // without a warning.
        auto warned = std::make_shared<bool>(true);
        // The box is armed inside the handler, so the outer pointer carries the inner one out to
        // the test. The inner one stays null if the merge window never came, which is why it is
        // tested before shown is read.
        auto question = std::make_shared<std::shared_ptr<SeenBox>>();
        takeModalWindow([warned, question](QWidget *modal) {
            auto *window = qobject_cast<VersionMergeWindow *>(modal);
            if (!window)
                return false;
            *warned = window->deletionWarning->isVisible();
            *question = answerNextBox(QStringLiteral("Ano"));
            // Enter brings up the question, so its answer is armed before the key is sent;
            // otherwise nothing would close the box.
            QTest::keyClick(window, Qt::Key_Return);
            return true;
        });
        QVERIFY(startMerge(QDir::current().absoluteFilePath(QStringLiteral("new"))));
        QVERIFY(!*warned);
        QVERIFY(*question && (*question)->shown);
        QCOMPARE(sorted(readDictionary(QStringLiteral("csdat.vrn"))),
            sorted(kSupplied + QStringList { "slunce|hic" }));
    }

    // A version dated before the database asks first; "Ne", the default, merges nothing.
    void olderVersionAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("no") << "Ne";
        QTest::newRow("yes") << "Ano";
    }

    void olderVersionAsksFirst()
    {
        QFETCH(QString, answer);
        writeDictionary(kSupplied);
        // The version's 15. 1. is 19 days before the database's 3. 2. of the same year. By the day
        // number alone 15 would come after 3, so the test passes only if the month counts first.
        QVERIFY(putFile(QStringLiteral("data.ini"), "[Date]\r\nUpdate=3. 2. 2027\r\n"));
        writeFolder(QStringLiteral("new"), kSupplied + QStringList { "slunce|hic" });
        QVERIFY(putFile(QStringLiteral("new/data.ini"), "[Date]\r\nUpdate=15. 1. 2027\r\n"));
        openProgram();
        auto shown = std::make_shared<bool>(false);
        // Only "Ano" leads on to a merge window. With "Ne" no handler is armed for one, as none is
        // expected.
        if (answer == QLatin1String("Ano")) {
            takeModalWindow([shown](QWidget *modal) {
                auto *window = qobject_cast<VersionMergeWindow *>(modal);
                if (!window)
                    return false;
                *shown = true;
                answerNextBox(QStringLiteral("Ano"));
                // Two boxes are answered on this path: the one about the date, armed below before
                // the merge starts, and the merge's own question, armed just before this click.
                click(window->mergeButton);
                return true;
            });
        }
        // The first box is armed last but still before startMerge, which sets the whole chain
        // going.
        std::shared_ptr<SeenBox> question = answerNextBox(answer);
        startMerge(QDir::current().absoluteFilePath(QStringLiteral("new")));
        QTRY_VERIFY(question->shown);
        QCOMPARE(question->text,
            QStringLiteral(
                "Nová verze databáze je z 15. 1. 2027, tedy starší než vaše databáze (3. 2. 2027). "
                "Opravdu ji chcete sloučit?"));
        // The default is checked in both rows, whichever answer is given.
        QCOMPARE(question->defaultButton, QStringLiteral("Ne"));
        if (answer == QLatin1String("Ne")) {
            QCOMPARE(sorted(readDictionary(QStringLiteral("csdat.vrn"))), sorted(kSupplied));
            // A refusal leaves the date alone as well as the pairs, down to the last byte.
            QCOMPARE(fileBytes(QStringLiteral("data.ini")), QByteArray("[Date]\r\nUpdate=3. 2. 2027\r\n"));
        } else {
            // From here on the checks poll. QTRY_COMPARE evaluates its expression again at each
            // try, so the file is read afresh until the merge has been saved.
            QTRY_VERIFY(*shown);
            QTRY_COMPARE(sorted(readDictionary(QStringLiteral("csdat.vrn"))),
                sorted(kSupplied + QStringList { "slunce|hic" }));
            // The merged dictionary takes over the version's data.ini, even though this sets its
            // date back from 3. 2. to 15. 1.
            QCOMPARE(fileBytes(QStringLiteral("data.ini")), QByteArray("[Date]\r\nUpdate=15. 1. 2027\r\n"));
        }
    }

    // Space turns the conflict of the current row over, whichever of its cells was clicked.
    void spaceTogglesTheConflictAfterAClickOnEachColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("word") << 0;
        QTest::newRow("your pairs") << 1;
        QTest::newRow("new version") << 2;
    }

    void spaceTogglesTheConflictAfterAClickOnEachColumn()
    {
        QFETCH(int, column);
        mergeBase(kSupplied);
        // Since the base the user and the new version have both changed pes and strom, each in
        // another way: hafan became haf here and čokl there. That gives two conflicts, one to
        // click and one to watch; the other three words are the same everywhere.
        writeDictionary({ "dům|barák", "kočka|mňau", "pes|haf", "strom|větvička", "voda|šlupka" });
        writeFolder(
            QStringLiteral("new"), { "dům|barák", "kočka|mňau", "pes|čokl", "strom|větev", "voda|šlupka" });
        openProgram();
        struct Seen
        {
            // These values are again the opposite of the expected ones, so a handler that never
            // ran cannot pass.
            Qt::CheckState afterSpace = Qt::Unchecked;
            QString caption;
            Qt::CheckState afterSecondSpace = Qt::Checked;
            Qt::CheckState otherRow = Qt::Checked;
        };
        auto seen = std::make_shared<Seen>();
        takeModalWindow([seen, column](QWidget *modal) {
            auto *window = qobject_cast<VersionMergeWindow *>(modal);
            if (!window)
                return false;
            QTreeWidget *list = window->conflictList;
            // The second row is used, so that a Space acting on the first row instead of the
            // clicked one would be noticed.
            QTreeWidgetItem *item = list->topLevelItem(1);
            // visualItemRect spans the row, so it is cut with the column's strip to get one cell.
            // sectionViewportPosition allows for sideways scrolling, and the result is in viewport
            // coordinates, which is why the click goes to the viewport.
            const QRect cell = list->visualItemRect(item).intersected(
                QRect(list->header()->sectionViewportPosition(column), 0, list->header()->sectionSize(column),
                    list->viewport()->height()));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            // The box starts clear and the click itself must not turn it over. If it did, Space
            // would turn it back and afterSpace would read Unchecked.
            QTest::keyClick(list, Qt::Key_Space);
            seen->afterSpace = item->checkState(0);
            // Read between the two presses, while one conflict is ticked; after the second press
            // the caption's count would no longer be 1.
            seen->caption = window->conflictsCaption->text();
            seen->otherRow = list->topLevelItem(0)->checkState(0);
            QTest::keyClick(list, Qt::Key_Space);
            seen->afterSecondSpace = item->checkState(0);
            // Ends the modal window without merging, so that the click in startMerge can return.
            window->reject();
            return true;
        });
        startMerge(QDir::current().absoluteFilePath(QStringLiteral("new")));
        QCOMPARE(seen->afterSpace, Qt::Checked);
        QVERIFY2(seen->caption.contains(QStringLiteral("zaškrtnuto: 1")), qPrintable(seen->caption));
        QCOMPARE(seen->otherRow, Qt::Unchecked);
        QCOMPARE(seen->afterSecondSpace, Qt::Unchecked);
    }

    // At 300 conflicts of many pairs each, every column fits the maximised window, each side shows one
    // pair a line and its tooltip all of them.
    void manyConflictsFitAMaximisedWindow()
    {
        QStringList base;
        QStringList user;
        QStringList fresh;
        // The three lists share their 300 words but no translation. Each gets 300 times 5, or 1500
        // lines, and the 5 pairs of a word make one conflict together, so 300 are expected and not
        // 1500.
        for (int word = 0; word < 300; ++word) {
            const QString czech = QStringLiteral("dlouhé české slovo číslo %1").arg(word);
            for (int pair = 0; pair < 5; ++pair) {
                base << QStringLiteral("%1|původní dlouhý překlad %2").arg(czech).arg(pair);
                user << QStringLiteral("%1|uživatelův ještě delší překlad %2").arg(czech).arg(pair);
                fresh << QStringLiteral("%1|překlad nové verze, také velmi dlouhý %2").arg(czech).arg(pair);
            }
        }
        // The base has to be merged before the user's list is written over it; only then do the
        // user's pairs count as changes made since the base.
        mergeBase(base);
        writeDictionary(user);
        writeFolder(QStringLiteral("new"), fresh);
        openProgram();
        struct Seen
        {
            bool maximised = false;
            int conflicts = 0;
            int columnsWidth = 0;
            int viewportWidth = 0;
            QString userCell;
            QString newTip;
        };
        auto seen = std::make_shared<Seen>();
        takeModalWindow([seen](QWidget *modal) {
            auto *window = qobject_cast<VersionMergeWindow *>(modal);
            if (!window)
                return false;
            window->showMaximized();
            // The window system maximises in its own time, and the state can change before the
            // size does. Waiting for both keeps the widths below from being measured on the old
            // layout.
            seen->maximised
                = QTest::qWaitFor([window] { return window->isMaximized() && window->width() > 700; });
            QTreeWidget *list = window->conflictList;
            seen->conflicts = list->topLevelItemCount();
            // If the sections add up to no more than the viewport's width, the list needs no
            // sideways scrolling.
            for (int column = 0; column < list->columnCount(); ++column)
                seen->columnsWidth += list->header()->sectionSize(column);
            seen->viewportWidth = list->viewport()->width();
            seen->userCell = list->topLevelItem(0)->text(1);
            seen->newTip = list->topLevelItem(0)->toolTip(2);
            window->reject();
            return true;
        });
        startMerge(QDir::current().absoluteFilePath(QStringLiteral("new")));
        QVERIFY(seen->maximised);
        QCOMPARE(seen->conflicts, 300);
        QVERIFY2(seen->columnsWidth <= seen->viewportWidth,
            qPrintable(QStringLiteral("%1 > %2").arg(seen->columnsWidth).arg(seen->viewportWidth)));
        // The cell shows the first two of the word's five pairs and counts the rest: 5 - 2 = 3,
        // hence "a 3 dalších".
        QCOMPARE(seen->userCell,
            QStringLiteral("dlouhé české slovo číslo 0 - uživatelův ještě delší překlad 0\n"
                           "dlouhé české slovo číslo 0 - uživatelův ještě delší překlad 1\n"
                           "a 3 dalších"));
        // The tooltip is not shortened: five pairs on five lines, none joined by a semicolon.
        QCOMPARE(seen->newTip.split(QLatin1Char('\n')).size(), 5);
        QVERIFY(!seen->newTip.contains(QStringLiteral("; ")));
    }

    // Before any merge, the dictionary as the user got it is the base: an edit, a deletion and an
    // addition recorded in the history stand and are counted, and the pairs taken are listed.
    void firstMergeKeepsTheUsersRecordedChanges()
    {
        // The supplier's files copied in, no save of the program's yet.
        QVERIFY(putFile(QStringLiteral("csdat.vrn"), compressText(cp1250Lines(kSupplied).joined())));
        // Three saves in turn, one change each: pes goes from hafan to čokl, strom|klacek is
        // dropped, auto|fáro is added. The history can then tell the user's changes from what the
        // supplier delivered.
        writeDictionary({ "dům|barák", "kočka|mňau", "pes|čokl", "strom|klacek", "voda|šlupka" });
        writeDictionary({ "dům|barák", "kočka|mňau", "pes|čokl", "voda|šlupka" });
        writeDictionary({ "dům|barák", "kočka|mňau", "pes|čokl", "voda|šlupka", "auto|fáro" });
        // The version still holds all five supplied pairs and adds one. The result is 5 supplied,
        // less 1 deleted, plus 1 of the user's and 1 new, which makes the 6 pairs in the counts.
        writeFolder(QStringLiteral("new"), kSupplied + QStringList { "slunce|hic" });
        openProgram();
        struct Seen
        {
            QString counts;
            QString summary;
        };
        auto seen = std::make_shared<Seen>();
        takeModalWindow([seen](QWidget *modal) {
            auto *window = qobject_cast<VersionMergeWindow *>(modal);
            if (!window)
                return false;
            seen->counts = window->countsLabel->text();
            seen->summary = window->summaryView->toPlainText();
            answerNextBox(QStringLiteral("Ano"));
            // The question's answer is armed first, as this click brings the question up.
            click(window->mergeButton);
            return true;
        });
        QVERIFY(startMerge(QDir::current().absoluteFilePath(QStringLiteral("new"))));
        // Only the start of the label is compared, so further text after the counts does not
        // matter.
        QVERIFY2(seen->counts.startsWith(
                     QStringLiteral("Nová verze: přidáno 1, smazáno 0, upraveno 0. Vaše změny: "
                                    "přidáno 1, smazáno 1, upraveno 1. Po sloučení bude dvojic: 6.")),
            qPrintable(seen->counts));
        QVERIFY2(seen->summary.contains(QStringLiteral("Převzato z nové verze:\n  slunce - hic\n")),
            qPrintable(seen->summary));
        // strom|klacek stays deleted and pes stays čokl, although the new version still has
        // strom|klacek and pes|hafan: what the version left unchanged does not undo the user's
        // edits.
        QCOMPARE(sorted(readDictionary(QStringLiteral("csdat.vrn"))),
            sorted({ "dům|barák", "kočka|mňau", "pes|čokl", "voda|šlupka", "auto|fáro", "slunce|hic" }));
    }

private:
    // Opens the dictionary of the current directory, so a test writes its files first. The
    // reference stays valid until cleanup or another call replaces the windows.
    ProgramWindows &openProgram()
    {
        m_windows = std::make_unique<ProgramWindows>(&m_opener, readDictionaryAhead(QStringLiteral(".")));
        m_windows->mainWindow().show();
        return *m_windows;
    }

    // The user's way to a merge: the About window's "Sloučit verzi..." and the folder picked.
    bool startMerge(const QString &folder)
    {
        // Needs openProgram to have run, as m_windows is null until then.
        TAboutForm &about = m_windows->aboutWindow();
        // Stands in for the folder dialog. The path is captured by copy, because the chooser stays
        // set in the window after this function has returned.
        about.setFolderChooser([folder](QWidget *) { return folder; });
        about.show();
        // The page is brought to the front before the click, as a user would have to do.
        about.PageControl1->setCurrentWidget(about.TabSheet2);
        // The result is whether the history grew during the click. A merge saved only after the
        // click returns is not seen here, so a test that allows for that polls the files instead.
        const size_t before = m_windows->mainWindow().dictionary().folder().history().size();
        click(about.mergeButton);
        about.hide();
        return m_windows->mainWindow().dictionary().folder().history().size() > before;
    }

    // Members are destroyed from the last to the first, so the windows go before the opener they
    // point to and before the folder.
    std::unique_ptr<TestFolder> m_folder;
    RecordingOpener m_opener;
    std::unique_ptr<ProgramWindows> m_windows;
};

// Supplies the main function with a QApplication, which widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestVersionMergeWindow)
#include "test_version_merge_window.moc"
