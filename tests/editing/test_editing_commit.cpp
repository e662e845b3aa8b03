/*
 * Drives the add, delete and edit dialogs through their shared life: opening, a pending change,
 * the question before saving, the commit, and the stored window position. makeDialog() maps the
 * differing controls of the three forms to one set of roles, so a test body runs unchanged for
 * each kind named in its data rows. A test usually opens the dialog, makes a change, arranges the
 * answers to the coming boxes and only then clicks, because a box blocks the click until it is
 * answered. Files, settings and recorded main window calls are checked afterwards.
 */
#include <csignal>
#include <functional>

#include <QDir>
#include <QProcess>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "editing_test_support.h"
#include "storage/folder/atomic_file.h"
#include "storage/settings/settings.h"
#include "support/damaged_streams.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"
#include "widgets/message_boxes.h"

namespace {

// Deliberately useful order for the checks below: in Czech order "chata" comes last, since "ch"
// follows "h", yet here it stands in the middle. A list kept in file order and a sorted one
// therefore give different results.
const QStringList kFixture = { "hrad|chalupa", "chata|hnízdo", "cibule|cibet" };

// One of the three editing dialogs with the controls that play the shared parts.
struct DialogUnderTest
{
    // Owns the form. The pointers below refer to the form's own controls and "change" captures the
    // form itself, so none of them may be used once this is reset.
    std::unique_ptr<EditingDialog> dialog;
    QAbstractItemView *list = nullptr;
    LbSpeedButton *confirm = nullptr;
    LbSpeedButton *cancel = nullptr;
    QLabel *notice = nullptr;
    QTimer *timer = nullptr;
    // Names under which this kind of dialog keeps its top and left position in the "Pozice"
    // section of the settings.
    QString topKey;
    QString leftKey;
    // One editing action that changes the working list.
    std::function<void()> change;
};

// Builds the form without showing it, which lets a test prepare settings or box answers first. The
// same control name can play different parts: LbSpeedButton2 cancels in the add and edit forms but
// confirms in the delete form. A kind other than "add" or "delete" gives the edit form.
DialogUnderTest makeDialog(const QString &kind, MainDictionary *main)
{
    DialogUnderTest d;
    if (kind == QLatin1String("add")) {
        auto *form = new TForm2(main);
        d.dialog.reset(form);
        d.list = form->ListBox1;
        d.confirm = form->LbSpeedButton1;
        d.cancel = form->LbSpeedButton2;
        d.notice = form->Label3;
        d.timer = form->Timer1;
        d.topKey = QStringLiteral("PRTop");
        d.leftKey = QStringLiteral("PRLeft");
        d.change = [form] {
            typeText(form->Edit1, QStringLiteral("dům"));
            typeText(form->Edit2, QStringLiteral("barák"));
            click(form->LbSpeedButton3);
        };
    } else if (kind == QLatin1String("delete")) {
        auto *form = new TForm3(main);
        d.dialog.reset(form);
        d.list = form->ListBox1;
        d.confirm = form->LbSpeedButton2;
        d.cancel = form->LbSpeedButton3;
        d.notice = form->Label1;
        d.timer = form->Timer1;
        d.topKey = QStringLiteral("ODTop");
        d.leftKey = QStringLiteral("ODLeft");
        // Works on whatever row is first at the time, so calling it again removes the next pair.
        // Each call uses up one row, and a test that repeats it needs enough of them.
        d.change = [form] {
            clickRow(form->ListBox1, 0);
            click(form->LbSpeedButton1);
        };
    } else {
        auto *form = new TForm4(main);
        d.dialog.reset(form);
        d.list = form->ListBox1;
        d.confirm = form->LbSpeedButton1;
        d.cancel = form->LbSpeedButton2;
        d.notice = form->Label3;
        d.timer = form->Timer1;
        d.topKey = QStringLiteral("EDTop");
        d.leftKey = QStringLiteral("EDLeft");
        d.change = [form] {
            clickRow(form->ListBox1, 0);
            // Puts the cursor behind the existing text, so "ek" is appended and the pair really
            // differs from before: "cibet" becomes "cibetek".
            form->Edit2->end(false);
            typeText(form->Edit2, QStringLiteral("ek"));
            click(form->LbSpeedButton3);
        };
    }
    return d;
}

// One row per dialog for tests that vary in nothing else. The column has to be called "kind",
// because open() fetches it by that name.
void addDialogKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("add") << "add";
    QTest::newRow("delete") << "delete";
    QTest::newRow("edit") << "edit";
}

} // namespace

class TestEditingCommit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        writeDictionary(kFixture);
        m_main = std::make_unique<FakeDictionary>();
    }

    void cleanup()
    {
        m_dialog = DialogUnderTest();
        m_main.reset();
        m_folder.reset();
    }

    void confirmationBox_data() { addDialogKinds(); }

    void confirmationBox()
    {
        open();
        m_dialog.change();
        // "Storno" is chosen so that the box closes without saving; the test looks at how the box
        // was put together, which is recorded before it goes away.
        auto boxes = answerBoxesInTurn({ "Storno" });
        click(m_dialog.confirm);
        QCOMPARE(boxes->size(), size_t(1));
        const SeenBox &box = boxes->at(0);
        QCOMPARE(box.title, QStringLiteral("Ukládání..."));
        QCOMPARE(box.text, QStringLiteral("Opravdu chcete uložit změny?"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QStringList({ "Ano", "Ne", "Storno" }));
        QCOMPARE(box.defaultButton, QStringLiteral("Ano"));
    }

    // "committed" says whether the files change, "open" whether the dialog stays. "Ne" and
    // "Storno" both leave the files alone and differ only in the second: "Ne" closes the dialog
    // and gives up the change.
    void answers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("open");
        for (const char *kind : { "add", "delete", "edit" }) {
            QTest::addRow("%s Ano", kind) << kind << "Ano" << true << false;
            QTest::addRow("%s Ne", kind) << kind << "Ne" << false << false;
            QTest::addRow("%s Storno", kind) << kind << "Storno" << false << true;
        }
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, committed);
        QFETCH(bool, open);
        // The local flag fetched above hides the method of the same name, hence the explicit this.
        this->open();
        m_dialog.change();
        const QStringList changed = listedLines(m_dialog.list);
        // Kept as raw bytes and not as decoded pairs, so that even a rewrite with the same words
        // but different compressed data would be noticed.
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        const QByteArray reverse = fileBytes(kReverseDictionaryFile);

        answerBoxesInTurn({ answer });
        click(m_dialog.confirm);

        // The click has returned, so the question is already answered and the dialog has either
        // closed or stayed.
        QCOMPARE(m_dialog.dialog->isVisible(), open);
        if (committed) {
            QCOMPARE(readDictionary(kForwardDictionaryFile), changed);
            QCOMPARE(m_main->calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
            QCOMPARE(m_main->wordCount(), changed.size());
        } else {
            QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
            QCOMPARE(fileBytes(kReverseDictionaryFile), reverse);
            QVERIFY(m_main->calls.isEmpty());
        }
        // Every close, by "Ano" or "Ne", stores the placement.
        QCOMPARE(QFile::exists(SettingsPath()), !open);
        if (open) {
            // "Storno" left the pending change in place; a later "Ano" commits it.
            QCOMPARE(listedLines(m_dialog.list), changed);
            QVERIFY(m_dialog.confirm->isEnabled());
            answerBoxesInTurn({ "Ano" });
            click(m_dialog.confirm);
            QCOMPARE(readDictionary(kForwardDictionaryFile), changed);
            QVERIFY(m_dialog.dialog->isHidden());
        }
    }

    void escapeAndCloseOnTheBoxAreStorno_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("title bar") << false;
    }

    void escapeAndCloseOnTheBoxAreStorno()
    {
        QFETCH(bool, escape);
        m_dialog = makeDialog(QStringLiteral("delete"), m_main.get());
        m_dialog.dialog->show();
        m_dialog.change();
        // The handler runs inside the box's event loop, while the click below is still waiting. It
        // closes the box without pressing a button, and the dialog must treat that as "Storno":
        // still open, the change still pending, the file as it was.
        auto seen = answerNextBoxBy([escape](QMessageBox *box) {
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        click(m_dialog.confirm);
        QVERIFY(seen->shown);
        QVERIFY(m_dialog.dialog->isVisible());
        QVERIFY(m_dialog.confirm->isEnabled());
        QCOMPARE(readDictionary(kForwardDictionaryFile), kFixture);
    }

    // The main window shows the dialogs with exec(); a failure box at the opening must not get in the
    // way of the dialog's own modal loop.
    void modalOpeningWithALoadFailure_data() { addDialogKinds(); }

    void modalOpeningWithALoadFailure()
    {
        QFETCH(QString, kind);
        // With the forward file gone, the load at the opening fails and brings up the failure box
        // before the dialog's own loop can be used.
        QVERIFY(QFile::remove(kForwardDictionaryFile));
        m_dialog = makeDialog(kind, m_main.get());
        auto boxes = answerBoxesInTurn({ "OK" });
        EditingDialog *dialog = m_dialog.dialog.get();
        // Once the failure box has gone, the dialog's own modal loop runs, and "Zrušit" leaves it.
        auto leave = [dialog = QPointer<EditingDialog>(dialog),
                         cancel = QPointer<LbSpeedButton>(m_dialog.cancel), boxes](QWidget *modal) {
            // Returning false means that this is not yet the window to act on, and the helper goes
            // on looking. The dialog counts once the one failure box has been recorded. The
            // guarded pointers turn null if the dialog is destroyed first, so a late call does
            // nothing.
            if (!dialog || modal != dialog || boxes->size() != 1 || !cancel)
                return false;
            click(cancel);
            return true;
        };
        auto cancelled = takeModalWindow(leave);
        // Blocks until "Zrušit" is clicked from inside the loop, which is why both helpers had to
        // be set up before it.
        modal_seam::exec(*dialog);
        QVERIFY(*cancelled);
        QCOMPARE(boxes->at(0).text, messages::kLoadFailed);
        QVERIFY(dialog->isHidden());
    }

    void readOnlyReverseFileChangesNeitherFile_data() { addDialogKinds(); }

    void readOnlyReverseFileChangesNeitherFile()
    {
        open();
        m_dialog.change();
        const QStringList changed = listedLines(m_dialog.list);
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        const QByteArray reverse = fileBytes(kReverseDictionaryFile);
        // Set only now, after the dialog has loaded and both files have been copied for
        // comparison. It is the reverse file that cannot be written, yet the forward file must
        // stay unchanged too: a commit replaces both or neither, as a half-done one would leave
        // the two directions in disagreement.
        setReadOnly(kReverseDictionaryFile, true);

        auto boxes = answerBoxesInTurn({ "Ano", "OK" });
        click(m_dialog.confirm);

        QCOMPARE(boxes->size(), size_t(2));
        const SeenBox &failure = boxes->at(1);
        QCOMPARE(failure.title, QStringLiteral("Error"));
        QCOMPARE(failure.text, messages::kSaveFailed);
        // Where and why, in Czech.
        QCOMPARE(failure.detail,
            QStringLiteral("Umístění: %1\nPříčina: Soubor je jen pro čtení.")
                .arg(QDir::current().absoluteFilePath(kReverseDictionaryFile)));
        QCOMPARE(failure.icon, QMessageBox::Critical);
        QCOMPARE(failure.buttons, QStringList({ "OK" }));
        QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
        QCOMPARE(fileBytes(kReverseDictionaryFile), reverse);
        QVERIFY(m_main->calls.isEmpty());
        QVERIFY(m_dialog.dialog->isVisible());
        QVERIFY(m_dialog.confirm->isEnabled());
        // The failed commit must not cost the user the work: the working list still has the change
        // and "Potvrdit" can be tried again.
        QCOMPARE(listedLines(m_dialog.list), changed);
    }

    // A commit whose renames fail once its journal is down is saved all the same: no failure box, the
    // dialog closes, the main window reloads and reads the new pair, which the next opening completes.
    void commitStoppedAfterItsJournalIsSaved_data() { addDialogKinds(); }

    void commitStoppedAfterItsJournalIsSaved()
    {
        open();
        m_dialog.change();
        const QStringList changed = listedLines(m_dialog.list);
        // Fails renames onto the two dictionary files and nothing else, so the journal can still
        // be written. That stops the commit exactly between recording what is to be done and doing
        // it.
        setFaultInjector([](FileOperation operation, const QString &path) {
            return operation == FileOperation::Rename
                && (path.endsWith(kForwardDictionaryFile) || path.endsWith(kReverseDictionaryFile));
        });
        auto boxes = answerBoxesInTurn({ "Ano" });
        click(m_dialog.confirm);
        // Removed before anything is read, because reading the dictionary finishes the pending
        // replacement and needs those renames to work.
        setFaultInjector({});

        QCOMPARE(boxes->size(), size_t(1));
        QCOMPARE(m_main->calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
        QVERIFY(m_dialog.dialog->isHidden());
        // This must be checked before readDictionary(): the journal is there until that call
        // completes the commit, and gone afterwards. Reading first would remove the evidence that
        // the renames had really failed.
        QVERIFY(QFile::exists(pendingReplacementJournal(QDir::currentPath())));
        QCOMPARE(readDictionary(kForwardDictionaryFile), changed);
        QVERIFY(!QFile::exists(pendingReplacementJournal(QDir::currentPath())));
    }

    // "failure" tells whether the opening reports an error. A file of zero bytes is the one
    // exception among the six: it counts as an empty dictionary, so no box appears and the usual
    // hint stays, whereas plain text, a shortened stream or a wrong checksum is refused.
    void loadFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("failure");
        for (const char *kind : { "add", "delete", "edit" }) {
            QTest::addRow("%s missing", kind) << kind << "missing" << true;
            QTest::addRow("%s zero bytes", kind) << kind << "zero" << false;
            QTest::addRow("%s plain text", kind) << kind << "plain" << true;
            QTest::addRow("%s cut short", kind) << kind << "cut" << true;
            QTest::addRow("%s wrong checksum", kind) << kind << "checksum" << true;
            QTest::addRow("%s text past the size limit", kind) << kind << "bomb" << true;
        }
    }

    void loadFailures()
    {
        QFETCH(QString, file);
        QFETCH(bool, failure);
        if (file == QLatin1String("missing"))
            QVERIFY(QFile::remove(kForwardDictionaryFile));
        else if (file == QLatin1String("zero"))
            writeBytes(kForwardDictionaryFile, QByteArray());
        else if (file == QLatin1String("plain"))
            writeBytes(kForwardDictionaryFile, "hrad|chalupa\r\n");
        else if (file == QLatin1String("cut"))
            writeBytes(kForwardDictionaryFile, fileBytes(kForwardDictionaryFile).chopped(6));
        else if (file == QLatin1String("checksum"))
            writeBytes(kForwardDictionaryFile, damaged::withWrongChecksum(fileBytes(kForwardDictionaryFile)));
        else
            writeBytes(kForwardDictionaryFile, damaged::bombPastTheLimit());

        // The load happens when the dialog is shown, so the answer has to be waiting before
        // open(). In the zero byte case it is never used and the record stays empty.
        auto boxes = answerBoxesInTurn({ "OK" });
        open();
        if (failure) {
            QCOMPARE(boxes->size(), size_t(1));
            QCOMPARE(boxes->at(0).title, QStringLiteral("Error"));
            QCOMPARE(boxes->at(0).text, messages::kLoadFailed);
            QCOMPARE(boxes->at(0).icon, QMessageBox::Critical);
        } else {
            QVERIFY(boxes->empty());
        }
        QVERIFY(m_dialog.dialog->isVisible());
        // After a failed load the list is empty just as for an empty dictionary, so the list alone
        // does not tell the two apart. The disabled button matters more: a commit from this state
        // would replace the damaged file with nearly nothing.
        QCOMPARE(m_dialog.list->model()->rowCount(), 0);
        QVERIFY(!m_dialog.confirm->isEnabled());
        QVERIFY(m_dialog.cancel->isEnabled());
        // The hint of the disabled "Potvrdit" says why nothing can be saved at this opening.
        QCOMPARE(m_dialog.confirm->toolTip(),
            failure
                ? QStringLiteral("Databázi se nepodařilo načíst, změny proto nelze uložit. Zavřete okno a "
                                 "otevřete ho znovu.")
                : QStringLiteral("Potvrdit všechny změny"));
        click(m_dialog.cancel);
        QVERIFY(m_dialog.dialog->isHidden());

        // The next opening that reads the dictionary gives back the usual hint.
        writeDictionary(kFixture);
        // Showing the same dialog object again reads the file anew, so a failure belongs to one
        // opening and does not stick to the dialog.
        m_dialog.dialog->show();
        QCOMPARE(m_dialog.confirm->toolTip(), QStringLiteral("Potvrdit všechny změny"));
    }

    void noticeHidesThreeSecondsAfterTheFirstAction_data() { addDialogKinds(); }

    void noticeHidesThreeSecondsAfterTheFirstAction()
    {
        // Six pairs instead of three, because the change is made three times below and the delete
        // dialog takes a row away each time.
        writeDictionary(kFixture + kFixture);
        open();
        m_dialog.change();
        QVERIFY(!m_dialog.notice->isHidden());
        QVERIFY(m_dialog.timer->isActive());
        // Lets more than one of the three seconds go by. A timer that was started again by the
        // next action would then jump back to about 3000 ms and fail the check against 2000, while
        // one left alone stays below it.
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog.timer->remainingTime() < 2000, 10000);

        // A second action while the notice shows does not start the three seconds again.
        m_dialog.change();
        QVERIFY(m_dialog.timer->isActive());
        QVERIFY(m_dialog.timer->remainingTime() < 2000);
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog.notice->isHidden(), 10000);
        QVERIFY(!m_dialog.timer->isActive());

        // The next action shows the notice again for the full time.
        m_dialog.change();
        QVERIFY(!m_dialog.notice->isHidden());
        // This time the timer must have started afresh. Having run out just before, it now has
        // nearly the full 3000 ms left.
        QVERIFY(m_dialog.timer->remainingTime() > 2000);
    }

    void placement_data() { addDialogKinds(); }

    void placement()
    {
        open();
        // No settings exist yet in the new folder, so this is the built-in position: 310 from the
        // left, 72 from the top.
        QCOMPARE(m_dialog.dialog->pos(), QPoint(310, 72));
        m_dialog.dialog->move(400, 150);
        click(m_dialog.cancel);
        QVERIFY(m_dialog.dialog->isHidden());
        QCOMPARE(ReadIntegerSetting(QStringLiteral("Pozice"), m_dialog.topKey, 0), 150);
        QCOMPARE(ReadIntegerSetting(QStringLiteral("Pozice"), m_dialog.leftKey, 0), 400);

        // Moved away while hidden, so that coming back to (400, 150) can only be the work of the
        // stored settings and not of a window that simply stayed where it was.
        m_dialog.dialog->move(0, 0);
        m_dialog.dialog->show();
        QCOMPARE(m_dialog.dialog->pos(), QPoint(400, 150));
    }

    void placementOffTheScreenComesBackWithinReach_data() { addDialogKinds(); }

    void placementOffTheScreenComesBackWithinReach()
    {
        QFETCH(QString, kind);
        m_dialog = makeDialog(kind, m_main.get());
        // Written before the dialog is first shown, since that is when the position is read. The
        // first placeholder is the top and the second the left, both far beyond an ordinary
        // screen.
        writeBytes(SettingsPath(),
            QStringLiteral("[Pozice]\r\n%1=5000\r\n%2=6000\r\n")
                .arg(m_dialog.topKey, m_dialog.leftKey)
                .toLatin1());
        m_dialog.dialog->show();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint shown = m_dialog.dialog->pos();
        // The corner has to leave a strip to take hold of, at least 30 pixels high and 90 wide. On
        // an area 1920 by 1080 starting at 0, bottom() is 1079 and right() is 1919, so the top may
        // be at most 1049 and the left at most 1829.
        QVERIFY(shown.y() >= area.top() && shown.y() <= area.bottom() - 30);
        QVERIFY(shown.x() <= area.right() - 90);

        // The close stores where the dialog stands, so the next opening puts it there again.
        click(m_dialog.cancel);
        QCOMPARE(ReadIntegerSetting(QStringLiteral("Pozice"), m_dialog.topKey, 0), shown.y());
        QCOMPARE(ReadIntegerSetting(QStringLiteral("Pozice"), m_dialog.leftKey, 0), shown.x());
        m_dialog.dialog->show();
        QCOMPARE(m_dialog.dialog->pos(), shown);
    }

    void readOnlySettingsStillClose_data() { addDialogKinds(); }

    void readOnlySettingsStillClose()
    {
        // The file already has an unrelated entry, so that the last check can show it unharmed
        // when the new position cannot be stored.
        writeBytes(SettingsPath(), "[Pozice]\r\nHLTop=5\r\n");
        setReadOnly(SettingsPath(), true);
        open();
        auto boxes = answerBoxesInTurn({ "OK" });
        // The close tries to store the position and fails. The failure is reported once, yet it
        // must not keep the dialog open, or a user with a write-protected settings file could
        // never leave it.
        click(m_dialog.cancel);
        QVERIFY(m_dialog.dialog->isHidden());
        QCOMPARE(boxes->size(), size_t(1));
        QCOMPARE(boxes->at(0).title, QStringLiteral("Vuvedida Vizadoz 3.0"));
        QCOMPARE(boxes->at(0).text, QStringLiteral("Unable to write to %1.").arg(SettingsPath()));
        QCOMPARE(boxes->at(0).icon, QMessageBox::Critical);
        QCOMPARE(fileBytes(SettingsPath()), QByteArray("[Pozice]\r\nHLTop=5\r\n"));
    }

    void escapeLeavesAsZrusitDoes_data() { addDialogKinds(); }

    void escapeLeavesAsZrusitDoes()
    {
        open();
        // With CustomizeWindowHint the window gets just the decorations asked for, here a title
        // without buttons. Leaving therefore goes through the dialog's own controls or Esc.
        const Qt::WindowFlags flags = m_dialog.dialog->windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags
            & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                | Qt::WindowContextHelpButtonHint)));
        m_dialog.change();
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        // Esc is "Zrušit": the dialog closes without a question, drops the change and keeps its place.
        QTest::keyClick(m_dialog.list, Qt::Key_Escape);
        QVERIFY(m_dialog.dialog->isHidden());
        QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
        QVERIFY(m_main->calls.isEmpty());
        // The dialog was never moved, so the stored top is the built-in 72. The fallback passed
        // here is 0, which means that 72 can only have come from the file.
        QCOMPARE(ReadIntegerSetting(QStringLiteral("Pozice"), m_dialog.topKey, 0), 72);
    }

    // Every step done with keys alone: the change, "Potvrdit", "Ano" in the box.
    void keyboardAloneCommits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("confirmKey");
        QTest::addColumn<QStringList>("committed");
        // Both shortcuts must lead to the same result, so each of the three dialogs is run with
        // each key. The expected lists also fix the order: adding and editing save in Czech order,
        // with "chata" after "hrad", while deleting leaves the remaining pairs as they stood in
        // the file.
        for (const int key : { int(Qt::Key_S), int(Qt::Key_Return) }) {
            const char *keyName = key == Qt::Key_S ? "Ctrl+S" : "Ctrl+Enter";
            QTest::addRow("add, %s", keyName)
                << "add" << key
                << QStringList { "cibule|cibet", "dům|barák", "hrad|chalupa", "chata|hnízdo" };
            QTest::addRow("delete, %s", keyName)
                << "delete" << key << QStringList { "chata|hnízdo", "cibule|cibet" };
            QTest::addRow("edit, %s", keyName)
                << "edit" << key << QStringList { "cibule|cibetek", "hrad|chalupa", "chata|hnízdo" };
        }
    }

    void keyboardAloneCommits()
    {
        QFETCH(QString, kind);
        QFETCH(int, confirmKey);
        QFETCH(QStringList, committed);
        open();
        EditingDialog *dialog = m_dialog.dialog.get();
        dialog->activateWindow();
        // Key presses are sent to the focus widget, and QApplication has none until the window is
        // active. Without this wait the helpers below could be handed a null widget.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Both helpers ask for the focus widget at the moment of the call, so the keys follow the
        // focus wherever the dialog has moved it, as they would for a person typing.
        const auto typeInto = [](const QString &text) { typeText(QApplication::focusWidget(), text); };
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };

        if (kind == QLatin1String("add")) {
            auto *form = static_cast<TForm2 *>(dialog);
            form->Edit1->setFocus();
            typeInto(QStringLiteral("dům"));
            // Enter with the second half missing goes to it; with both halves it adds the pair.
            press(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), form->Edit2);
            typeInto(QStringLiteral("barák"));
            press(Qt::Key_Return);
            QVERIFY(form->Edit1->text().isEmpty() && form->Edit2->text().isEmpty());
            QCOMPARE(QApplication::focusWidget(), form->Edit1);
        } else if (kind == QLatin1String("delete")) {
            QCOMPARE(QApplication::focusWidget(), m_dialog.list);
            // The first Down selects the current first row instead of moving past it. In file
            // order that is "hrad|chalupa", so Delete leaves "chata|hnízdo" and "cibule|cibet".
            press(Qt::Key_Down);
            press(Qt::Key_Delete);
        } else {
            auto *form = static_cast<TForm4 *>(dialog);
            m_dialog.list->setFocus();
            press(Qt::Key_Down);
            QCOMPARE(form->Edit1->text(), QStringLiteral("cibule"));
            // Two steps lead from the list through the first field to the second. The check after
            // them guards the tab order: if it changed, the text would go into the wrong half.
            press(Qt::Key_Tab);
            press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), form->Edit2);
            // Reaching a field by Tab selects its text, and typing would replace it. End drops the
            // selection, so "cibet" grows into "cibetek".
            press(Qt::Key_End);
            typeInto(QStringLiteral("ek"));
            press(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), m_dialog.list);
        }
        QVERIFY(m_dialog.confirm->isEnabled());

        // Enter answers the default button, "Ano".
        auto answered = answerNextBoxBy([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        press(Qt::Key(confirmKey), Qt::ControlModifier);
        QVERIFY(answered->shown);
        QVERIFY(dialog->isHidden());
        QCOMPARE(readDictionary(kForwardDictionaryFile), committed);
        QCOMPARE(m_main->calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
    }

    // Taking the focus makes the first row current without selecting it; the first key selects it.
    void firstKeySelectsTheFirstRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("selected");
        // The fixture has three rows, so End lands on row 2, while the other three keys land on
        // row 0. Up and Down share a result because nothing is selected before the first key.
        for (const char *kind : { "add", "delete", "edit" }) {
            QTest::addRow("%s Down", kind) << kind << int(Qt::Key_Down) << 0;
            QTest::addRow("%s Up", kind) << kind << int(Qt::Key_Up) << 0;
            QTest::addRow("%s Home", kind) << kind << int(Qt::Key_Home) << 0;
            QTest::addRow("%s End", kind) << kind << int(Qt::Key_End) << 2;
        }
    }

    void firstKeySelectsTheFirstRow()
    {
        QFETCH(int, key);
        QFETCH(int, selected);
        open();
        m_dialog.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.dialog.get()));
        m_dialog.list->setFocus();
        QTRY_VERIFY(m_dialog.list->hasFocus());
        QTest::keyClick(m_dialog.list, Qt::Key(key));
        const QModelIndexList rows = m_dialog.list->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), selected);
        // The next Down moves on from there.
        QTest::keyClick(m_dialog.list, Qt::Key_Down);
        // The last row is the limit. From row 0 Down gives min(0 + 1, 2) = 1; from row 2 it gives
        // min(2 + 1, 2) = 2, so the selection stays and does not wrap round or vanish.
        QCOMPARE(m_dialog.list->selectionModel()->selectedRows().value(0).row(), std::min(selected + 1, 2));
    }

    void confirmKeysDoNothingWhileDisabled_data() { addDialogKinds(); }

    void confirmKeysDoNothingWhileDisabled()
    {
        open();
        m_dialog.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.dialog.get()));
        // No change has been made, so no box is expected. The answer is there in case one does
        // come: the test then fails on the record instead of hanging in the box.
        auto boxes = answerBoxesInTurn({ "Storno" });
        QTest::keyClick(m_dialog.list, Qt::Key_S, Qt::ControlModifier);
        // Lets anything the key press has queued run first, so that a box opened with a delay
        // would be seen as well.
        QCoreApplication::processEvents();
        QVERIFY(boxes->empty());
        QVERIFY(m_dialog.dialog->isVisible());
    }

    // Another program stopped while it saves (it holds the folder's lock): "Ano" shows a box that says
    // so instead of hanging. "Zrušit" leaves the dialog open with its list and the files as they were;
    // once the other program is gone, the box closes itself and the commit is made.
    void commitWhileAnotherProgramSaves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("waitedFor");
        for (const char *kind : { "add", "delete", "edit" }) {
            QTest::addRow("%s, given up", kind) << kind << false;
            QTest::addRow("%s, waited for", kind) << kind << true;
        }
    }

    void commitWhileAnotherProgramSaves()
    {
        QFETCH(bool, waitedFor);
        open();
        m_dialog.change();
        const QStringList changed = listedLines(m_dialog.list);
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        QProcess holder;
        // It stops itself (SIGSTOP) before the first file operation of its commit, under the lock.
        holder.start(QStringLiteral(COMMIT_CHILD), { "10", "1", "1", "0" });
        QByteArray said;
        // The child's output may arrive in pieces, so it is collected until the word is complete.
        // The loop also ends when nothing more comes within a minute or the child exits, and the
        // check after it then fails. Going on earlier would let the dialog commit before the lock
        // is held.
        while (!said.contains("stopped") && holder.waitForReadyRead(60000))
            said += holder.readAllStandardOutput();
        QVERIFY(said.contains("stopped"));

        std::shared_ptr<std::vector<SeenBox>> boxes;
        QString waitBox;
        if (waitedFor) {
            // Two helpers share the work here: this one answers the question, the one below takes
            // the waiting box that follows. The second presses no button; it ends the other
            // process with SIGKILL, which works on a stopped process too, and the lock goes with
            // it.
            boxes = answerBoxesInTurn({ "Ano" });
            // The other program goes away while the box is up; the box is left to close itself.
            answerNextBoxBy([&waitBox, pid = pid_t(holder.processId())](QMessageBox *box) {
                waitBox = box->text();
                ::kill(pid, SIGKILL);
            });
        } else {
            boxes = answerBoxesInTurn({ "Ano", "Zrušit" });
        }
        // Returns once the whole exchange is over: either the wait was given up, or the lock came
        // free and the commit was made.
        click(m_dialog.confirm);

        if (waitedFor) {
            QVERIFY(waitBox.contains(QStringLiteral("Databázi právě ukládá jiný program")));
            QVERIFY(m_dialog.dialog->isHidden());
            QCOMPARE(m_main->calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
            QCOMPARE(readDictionary(kForwardDictionaryFile), changed);
        } else {
            QCOMPARE(boxes->size(), size_t(2));
            QCOMPARE(boxes->at(1).text,
                QStringLiteral("Databázi právě ukládá jiný program. Vaše změny se uloží, jakmile skončí."));
            QCOMPARE(boxes->at(1).buttons, QStringList({ "Zrušit" }));
            QVERIFY(m_dialog.dialog->isVisible());
            QVERIFY(m_dialog.confirm->isEnabled());
            QCOMPARE(listedLines(m_dialog.list), changed);
            // Giving up must leave the state from before the click, with the change still in the
            // list and nothing written, so the user can confirm again later.
            QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
            QVERIFY(m_main->calls.isEmpty());
            ::kill(pid_t(holder.processId()), SIGKILL);
        }
        // The box's own event loop may have seen the holder end already.
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(60000));
    }

    // A commit that would hold more pairs than a dictionary may is refused before anything is
    // replaced, with the save failure box and its reason; the files and the dialog stay.
    void commitPastTheLineCapIsRefused()
    {
        // Fills both files with as many empty lines as a dictionary may hold. Repeated line ends
        // compress very well, so the files stay small although their text does not. They are
        // written directly because the test needs the exact count, not real words.
        writeBytes(kForwardDictionaryFile, compressText(QByteArray("\r\n").repeated(kMaxDictionaryLines)));
        writeBytes(kReverseDictionaryFile, compressText(QByteArray("\r\n").repeated(kMaxDictionaryLines)));
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        const QByteArray reverse = fileBytes(kReverseDictionaryFile);
        // Of the three dialogs this is the one whose change raises the number of pairs, so it is
        // the one that can go past the cap.
        m_dialog = makeDialog(QStringLiteral("add"), m_main.get());
        m_dialog.dialog->show();
        // Loading exactly the permitted number must succeed. One added pair then makes 16777216 +
        // 1 = 16777217, the number the refusal names below, so the test stands right on the limit
        // from both sides.
        QCOMPARE(m_dialog.dialog->workingList()->count(), kMaxDictionaryLines);
        m_dialog.change();
        auto boxes = answerBoxesInTurn({ "Ano", "OK" });
        click(m_dialog.confirm);
        QCOMPARE(boxes->size(), size_t(2));
        QCOMPARE(boxes->at(1).text, messages::kSaveFailed);
        QVERIFY2(boxes->at(1).detail.contains(QStringLiteral("Příčina: Databáze by měla 16777217 dvojic")),
            qPrintable(boxes->at(1).detail));
        QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
        QCOMPARE(fileBytes(kReverseDictionaryFile), reverse);
        QVERIFY(m_dialog.dialog->isVisible());
        QVERIFY(m_main->calls.isEmpty());
    }

private:
    // Makes the dialog for the current data row and shows it, which loads the dictionary and
    // restores the position. Files, settings and box answers that the opening should meet have to
    // be ready before the call, and the test's data must have a "kind" column.
    void open()
    {
        QFETCH(QString, kind);
        m_dialog = makeDialog(kind, m_main.get());
        m_dialog.dialog->show();
    }

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<FakeDictionary> m_main;
    DialogUnderTest m_dialog;
};

QTEST_MAIN(TestEditingCommit)
#include "test_editing_commit.moc"
