/*
 * Runs the application's main window, a real TForm1 over dictionary and settings files that the
 * tests write themselves, and checks what a user would see: lists, message boxes, colours,
 * geometry, dialogs, hints and stored placement. A test first puts its files in place, then calls
 * create() or createShown(), because the window reads the dictionary and its placement while it is
 * being built. Message boxes are caught by a recorder or an answer set up before the action that
 * brings them up. Anything that depends on the window system, such as focus, moves and maximising,
 * is polled with the QTRY macros rather than read at once. A second create() within one test
 * stands for the next start of the program, and finds what the closed window stored.
 */
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include "app/main_window.h"
#include "app/status_bar.h"
#include "storage/settings/settings.h"
#include "storage/text/zlib_codec.h"
#include "support/damaged_streams.h"
#include "support/dictionary_fixture.h"
#include "support/failing_allocations.h"
#include "support/file_bytes.h"
#include "support/main_window_geometry.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/application_hint.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"
#include "widgets/simple_combo_box.h"

namespace {

// The condition in which prepare() leaves a dictionary file before the window loads it. Empty, a
// file of no bytes, is the one state besides Good that loads without a message box; loadFailures()
// expects one box for the rest.
enum class FileState { Good, Missing, Empty, Damaged, PlainText, CutShort, WrongChecksum, Bomb };

// Good goes through the program's own writer, while the other present states are written as raw
// bytes, since that writer would only produce a valid file. The lines matter for Good, PlainText,
// CutShort and WrongChecksum; the remaining states ignore them.
void prepare(const QString &name, FileState state, const QStringList &lines)
{
    // The uncompressed text, kept apart because PlainText stores it as it is and the two damaged
    // variants below compress it first and then spoil the result.
    const QByteArray text = cp1250Lines(lines).joined();
    switch (state) {
    case FileState::Good:
        WriteDictionaryFile(name, cp1250Lines(lines));
        break;
    case FileState::Missing:
        // Needed although nothing was prepared yet: init() has already written both dictionary
        // files.
        QFile::remove(name);
        break;
    case FileState::Empty:
        fixture::writeRaw(name, QByteArray());
        break;
    case FileState::Damaged:
        fixture::writeRaw(name, QByteArray("this is not a zlib stream"));
        break;
    case FileState::PlainText:
        fixture::writeRaw(name, text);
        break;
    case FileState::CutShort:
        // The stream is valid up to the cut, so this is a file that ends early, which is reported
        // with a different reason from one that was never a zlib stream.
        fixture::writeRaw(name, damaged::cutInHalf(compressText(text)));
        break;
    case FileState::WrongChecksum:
        fixture::writeRaw(name, damaged::withWrongChecksum(compressText(text)));
        break;
    case FileState::Bomb:
        fixture::writeRaw(name, damaged::bombPastTheLimit());
        break;
    }
}

// Whether the button, as it paints itself, shows the picture of this resource somewhere on its face.
bool showsPicture(QAbstractButton &button, const QString &resource)
{
    // Both images are brought to one pixel format, because the search below compares them for
    // exact equality.
    const QImage face = button.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize size = button.iconSize();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // The picture is laid over the button's background colour first, so that its transparent parts
    // blend as they do on the button. On any other ground the half-transparent edges would differ
    // and nothing would match.
    picture.fill(button.palette().color(QPalette::Window));
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is compared.
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, QIcon(resource).pixmap(size));
    }
    // Tries each position at which the whole picture fits; the bounds include the last one. With a
    // face 30 high and a picture 24 high, top runs from 0 to 6. A face smaller than the picture
    // gives no position and so false.
    for (int top = 0; top + size.height() <= face.height(); ++top) {
        for (int left = 0; left + size.width() <= face.width(); ++left) {
            if (face.copy(QRect(QPoint(left, top), size)) == picture)
                return true;
        }
    }
    return false;
}

// Direction 0 is the forward dictionary, in ComboBox1 and ListBox1; any other value means the
// reverse one, in ComboBox2 and ListBox2. The left side of an entry is kept in the combo box and
// its right side in the list, under the same row number.
QString leftItem(const TForm1 &form, int direction, int row)
{
    const SimpleComboBox *combo = direction == 0 ? form.ComboBox1 : form.ComboBox2;
    return combo->itemText(row);
}

QString rightItem(const TForm1 &form, int direction, int row)
{
    const QListView *list = direction == 0 ? form.ListBox1 : form.ListBox2;
    return list->model()->index(row, 0).data().toString();
}

// The colour that a panel's text is drawn in: the pixel that differs most from the background.
QColor textColorIn(const QImage &image, const QRect &rect)
{
    // The window colour that windowAsDesigned() checks. The result is only meaningful on an image
    // painted over this same colour.
    const QColor background(236, 233, 216);
    QColor strongest = background;
    int largest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the differences of the three channels. Pure blue scores
            // 236 + 233 + 39 = 508, and a half-blended edge pixel about half of that, so the core
            // of a letter wins over its smoothed edges.
            const int distance = std::abs(c.red() - background.red())
                + std::abs(c.green() - background.green()) + std::abs(c.blue() - background.blue());
            // Strictly greater, so the first of several equal pixels is kept, and a rectangle
            // without any text gives back the background itself.
            if (distance > largest) {
                largest = distance;
                strongest = c;
            }
        }
    }
    return strongest;
}

} // namespace

// Qt Test runs the private slots as tests, feeding each one that has a _data slot of the same name
// with its rows. init() and cleanup() run around every row, so no row sees the files or the window
// of another. The helpers above the slots are plain private methods and therefore not run as
// tests.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Declared first so that it is destroyed last, after the window and the dictionary that use
    // its files.
    std::unique_ptr<TestFolder> m_folder;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    // Holds the window that create() made last. References handed out for an earlier window dangle
    // once create() is called again.
    std::unique_ptr<TForm1> m_form;

    // A start of the program: a window over a dictionary of its own. A window made before goes once
    // the new one is there, and its dictionary after it.
    TForm1 &create()
    {
        // The dictionary is looked for in the current folder, so the files must be there before
        // this call; changes made later are seen only through LoadDictionary().
        auto dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        auto form = std::make_unique<TForm1>(dictionary.get());
        // The window has to be replaced before the dictionary: this assignment destroys the old
        // window while the dictionary it points to still exists. The other way round, the old
        // window would be destroyed holding a dangling pointer.
        m_form = std::move(form);
        m_dictionary = std::move(dictionary);
        return *m_form;
    }

    // For tests that need real events, focus or geometry from the window system. The method
    // returns a value, so it cannot use QVERIFY, which leaves with a bare return; qFail records
    // the failure and the caller carries on.
    TForm1 &createShown()
    {
        create().show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            QTest::qFail("the main window was not exposed", __FILE__, __LINE__);
        return *m_form;
    }

private slots:
    void init()
    {
        // The folder comes first, since the dictionary is written into it. These two entries are
        // the starting state, and tests that need others overwrite them before calling create().
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kos|ptáček", "kost|hnát" });
    }
    void cleanup()
    {
        // Taken down in the order of dependence: the window, the dictionary it points to, then the
        // folder with the files.
        m_form.reset();
        m_dictionary.reset();
        m_folder.reset();
    }

    // A line is split at its first bar: "a|b|c" gives "a" and "b|c". Without a bar the whole line
    // goes to the right side and the left stays empty. Empty lines and repeated words still make
    // entries, so row numbers equal line numbers.
    void loadsBothDirectionsInFileOrder()
    {
        fixture::writeForward({ "kos|ptáček", "bez svislice", "|jen vpravo", "", "kos|kosák", "a|b|c" });
        fixture::writeReverse({ "ptáček|kos", "hnát|kost" });
        // Set up before the window, because the load, and any box about it, happens during
        // construction.
        BoxRecorder boxes(QStringLiteral("OK"));
        TForm1 &form = create();

        QCOMPARE(boxes.boxes().size(), 0);
        const QStringList left { "kos", "", "", "", "kos", "a" };
        const QStringList right { "ptáček", "bez svislice", "jen vpravo", "", "kosák", "b|c" };
        // The sizes are compared before the rows, as the loop below walks the expected lists and
        // would not notice surplus entries in the window.
        QCOMPARE(form.ComboBox1->count(), left.size());
        QCOMPARE(form.ListBox1->model()->rowCount(), right.size());
        for (int i = 0; i < left.size(); ++i) {
            QCOMPARE(leftItem(form, 0, i), left[i]);
            QCOMPARE(rightItem(form, 0, i), right[i]);
        }
        QCOMPARE(leftItem(form, 1, 1), "hnát");
        QCOMPARE(rightItem(form, 1, 1), "kost");
        // The count follows the forward file, which has six lines here, and not the reverse one,
        // which has two.
        QCOMPARE(form.wordCount(), 6);
        QCOMPARE(form.WordCountText(), "Počet slovíček: 6");
    }

    // The two files do not weigh the same. If the forward file fails, the reverse entries are
    // dropped as well and both counts are 0; if only the reverse file fails, the two forward
    // entries stay. Two missing files still bring up a single box.
    void loadFailures_data()
    {
        QTest::addColumn<FileState>("forward");
        QTest::addColumn<FileState>("reverse");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("forwardCount");
        QTest::addColumn<int>("reverseCount");

        QTest::newRow("both missing") << FileState::Missing << FileState::Missing << 1 << 0 << 0;
        QTest::newRow("forward damaged, reverse dropped")
            << FileState::Damaged << FileState::Good << 1 << 0 << 0;
        QTest::newRow("reverse missing") << FileState::Good << FileState::Missing << 1 << 2 << 0;
        QTest::newRow("reverse damaged") << FileState::Good << FileState::Damaged << 1 << 2 << 0;
        // Hostile or damaged content fails the load of its file alone, and the program runs on.
        const std::pair<const char *, FileState> damages[] = { { "plain text", FileState::PlainText },
            { "cut short", FileState::CutShort }, { "wrong checksum", FileState::WrongChecksum },
            { "text past the size limit", FileState::Bomb } };
        // Runs the same damages against either file: four kinds in two directions add eight rows,
        // each with its own name so that a failure can be told apart.
        for (const auto &[name, damage] : damages) {
            QTest::addRow("forward %s", name) << damage << FileState::Good << 1 << 0 << 0;
            QTest::addRow("reverse %s", name) << FileState::Good << damage << 1 << 2 << 0;
        }
        // A file of no bytes is a valid dictionary without entries. The row after it shows that an
        // empty forward file, unlike a failed one, leaves the reverse entries in place.
        QTest::newRow("empty files are no failure") << FileState::Empty << FileState::Empty << 0 << 0 << 0;
        QTest::newRow("empty forward file") << FileState::Empty << FileState::Good << 0 << 0 << 2;
    }

    // QTEST compares a value with the column of that name in the current row, which is why only
    // the two file states are fetched into variables.
    void loadFailures()
    {
        QFETCH(FileState, forward);
        QFETCH(FileState, reverse);
        prepare(kForwardDictionaryFile, forward, { "kos|ptáček", "kost|hnát" });
        prepare(kReverseDictionaryFile, reverse, { "hnát|kost", "ptáček|kos" });

        BoxRecorder recorder(QStringLiteral("OK"));
        TForm1 &form = create();

        QTEST(int(recorder.boxes().size()), "boxes");
        for (const SeenBox &box : recorder.boxes()) {
            QCOMPARE(box.title, "Error");
            QCOMPARE(box.text, messages::kLoadFailed);
            // Where the files were looked for, and why the load failed.
            QVERIFY2(box.detail.startsWith(QStringLiteral("Umístění: ") + QDir::currentPath() + "/")
                    && box.detail.contains("\nPříčina: "),
                qPrintable(box.detail));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QStringList { "OK" });
        }
        QTEST(form.ComboBox1->count(), "forwardCount");
        QTEST(form.ListBox1->model()->rowCount(), "forwardCount");
        QTEST(form.ComboBox2->count(), "reverseCount");
        QTEST(form.ListBox2->model()->rowCount(), "reverseCount");
        // The caption has to agree with the list after a failure too, so it is derived from the
        // actual count and not from the row.
        QCOMPARE(form.WordCountText(), QStringLiteral("Počet slovíček: %1").arg(form.ComboBox1->count()));
    }

    // The box is Czech throughout: the failing file, our reason in Czech with the system's own in the
    // user's language (Czech here), and for the reverse file the command that makes it again.
    void loadFailureIsToldInCzech_data()
    {
        QTest::addColumn<FileState>("forward");
        QTest::addColumn<FileState>("reverse");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");

        // The part after the colon is the system's message for a missing file, in Czech only
        // because the test sets LANGUAGE; the part before it is the program's own.
        const QString missing = QStringLiteral("Soubor nelze otevřít: Adresář nebo soubor neexistuje.");
        const QString damaged = QStringLiteral("Soubor je poškozený nebo to není soubor slovníku.");
        QTest::newRow("forward missing")
            << FileState::Missing << FileState::Good << kForwardDictionaryFile << missing;
        QTest::newRow("reverse missing")
            << FileState::Good << FileState::Missing << kReverseDictionaryFile << missing;
        QTest::newRow("forward damaged")
            << FileState::Damaged << FileState::Good << kForwardDictionaryFile << damaged;
        QTest::newRow("reverse damaged")
            << FileState::Good << FileState::Damaged << kReverseDictionaryFile << damaged;
        QTest::newRow("reverse with a wrong checksum")
            << FileState::Good << FileState::WrongChecksum << kReverseDictionaryFile << damaged;
        QTest::newRow("reverse cut short") << FileState::Good << FileState::CutShort << kReverseDictionaryFile
                                           << QStringLiteral("Soubor je neúplný, jeho konec chybí.");
        QTest::newRow("forward past the size limit")
            << FileState::Bomb << FileState::Good << kForwardDictionaryFile
            << QStringLiteral("Rozbalený text by byl větší, než může být jakýkoli slovník.");
    }

    // One file fails in each row, so the box can be compared as a whole, down to the path of that
    // file.
    void loadFailureIsToldInCzech()
    {
        QFETCH(FileState, forward);
        QFETCH(FileState, reverse);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        prepare(kForwardDictionaryFile, forward, { "kos|ptáček", "kost|hnát" });
        prepare(kReverseDictionaryFile, reverse, { "hnát|kost", "ptáček|kos" });
        // A Czech user's language for the system's messages.
        const QByteArray language = qgetenv("LANGUAGE");
        // Must be set before create(), which loads the files and composes the message during
        // construction.
        qputenv("LANGUAGE", "cs");
        // Restores the variable on every way out, including the early return of a failed
        // comparison; otherwise the later tests would run in the changed language. A null value
        // means the variable was not set at all, so it is removed rather than set to an empty
        // string.
        const auto restore = qScopeGuard([&language] {
            if (language.isNull())
                qunsetenv("LANGUAGE");
            else
                qputenv("LANGUAGE", language);
        });

        BoxRecorder recorder(QStringLiteral("OK"));
        create();

        // Has to come before front() below, which is undefined on an empty list; a failed
        // comparison leaves the test here.
        QCOMPARE(recorder.boxes().size(), qsizetype(1));
        // The path is expected in full, although create() names the folder only as ".".
        QString expected
            = QStringLiteral("Umístění: %1\nPříčina: %2").arg(QDir::current().filePath(file), reason);
        // Only the reverse file can be made again from the other one, so only its box names the
        // command.
        if (file == kReverseDictionaryFile)
            expected += QStringLiteral("\nSoubor ruddat.vrn znovu vytvoří ze souboru csdat.vrn příkaz "
                                       "vuvedida-db repair spuštěný v této složce.");
        QCOMPARE(recorder.boxes().front().detail, expected);
    }

    // Memory that runs out while the dictionary is indexed is a failed load, reported in the box of
    // any failed load, and the window runs on. Only the forward file is large enough for its index to
    // be starved, so that which of the two directions, indexed at once, fails is never in doubt.
    void runningOutOfMemoryIsALoadFailure()
    {
        // Fixed-width numbers, w00000 to w19999, keep the words distinct and make the row equal to
        // the number in the word, which the last check of this test relies on.
        QStringList lines;
        for (int i = 0; i < 20000; ++i)
            lines << QStringLiteral("w%1|p%1").arg(i, 5, 10, QLatin1Char('0'));
        WriteDictionaryFile(kForwardDictionaryFile, cp1250Lines(lines));
        WriteDictionaryFile(kReverseDictionaryFile, cp1250Lines({ "p|w" }));

        BoxRecorder recorder(QStringLiteral("OK"));
        {
            // Larger than anything else the load allocates at once: the completion index.
            FailingAllocations failing(256 * 1024);
            create();
            // Exactly one failure: none would mean that the limit no longer hits the index, and
            // more than one that something else was starved as well. The block then ends, and with
            // it the shortage, so that the second load below has its memory.
            QCOMPARE(failing.failures(), 1);
        }
        TForm1 &form = *m_form;
        QTRY_COMPARE(recorder.boxes().size(), 1);
        QCOMPARE(recorder.boxes().at(0).text, messages::kLoadFailed);
        // The failure is in the forward direction, so the reverse entry is not kept either, just
        // as with a damaged forward file.
        QCOMPARE(form.ComboBox1->count(), 0);
        QCOMPARE(form.ComboBox2->count(), 0);
        QCOMPARE(form.WordCountText(), "Počet slovíček: 0");

        // The same window has to recover once there is memory again. The number of boxes staying
        // at 1 shows that the second load succeeded without a new one.
        form.ClearDictionary();
        form.LoadDictionary();
        QCOMPARE(recorder.boxes().size(), 1);
        QCOMPARE(form.ComboBox1->count(), 20000);
        QCOMPARE(form.WordCountText(), "Počet slovíček: 20000");
        // Typing exercises the completion index that could not be built the first time: "w00002"
        // has to select row 2.
        typeText(form.ComboBox1->lineEdit(), QStringLiteral("w00002"));
        QCOMPARE(form.ComboBox1->currentIndex(), 2);
    }

    // LoadDictionary() adds to what is there and does not replace it, so a caller who wants a
    // fresh state must call ClearDictionary() first. Two entries loaded twice make four, and row 2
    // is the first line again.
    void loadAppendsAndClearEmpties()
    {
        fixture::writeDictionary({ "kos|ptáček", "kost|hnát" });
        TForm1 &form = create();

        form.LoadDictionary();
        QCOMPARE(form.ComboBox1->count(), 4);
        QCOMPARE(leftItem(form, 0, 2), "kos");
        QCOMPARE(form.ComboBox2->count(), 4);

        form.ClearDictionary();
        QCOMPARE(form.ComboBox1->count(), 0);
        QCOMPARE(form.ListBox1->model()->rowCount(), 0);
        QCOMPARE(form.ComboBox2->count(), 0);
        QCOMPARE(form.ListBox2->model()->rowCount(), 0);
        QCOMPARE(form.WordCountText(), "Počet slovíček: 0");

        // The window reads the files anew on each load: the single entry comes from the file
        // written here, not from the one it started with.
        fixture::writeDictionary({ "čáp|dlouhán" });
        form.LoadDictionary();
        QCOMPARE(form.WordCountText(), "Počet slovíček: 1");
        // In the reverse direction the sides are swapped, so the Czech word stands on the right.
        QCOMPARE(rightItem(form, 1, 0), "čáp");
    }

    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("picture");

        QTest::newRow("search") << "LbSpeedButton1"
                                << "Vyhledat"
                                << "Podrobnější vyhledávání"
                                << "search.svg";
        QTest::newRow("add") << "LbSpeedButton2"
                             << "Přidat"
                             << "Přidat slovíčka"
                             << "add.svg";
        QTest::newRow("delete") << "LbSpeedButton3"
                                << "Smazat"
                                << "Smazat slovíčka"
                                << "delete.svg";
        QTest::newRow("edit") << "LbSpeedButton4"
                              << "Upravit"
                              << "Upravit slovíčka"
                              << "edit.svg";
        QTest::newRow("about") << "LbSpeedButton5"
                               << "O aplikaci"
                               << "Informace a kontakty"
                               << "about.svg";
    }

    // The buttons are found by object name, so the names in the rows must match those given in the
    // window.
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        TForm1 &form = create();

        auto *button = form.findChild<LbSpeedButton *>(name);
        QVERIFY(button);
        QTEST(button->text(), "caption");
        QTEST(button->toolTip(), "hint");
        // A button that took the focus on a click would pull it out of the lookup pane, from which
        // the keyboard shortcuts are used.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(!button->icon().isNull());
        // Guards the next check. A missing resource would give an empty pixmap, and showsPicture()
        // would then look for a plain patch of background, which a button can easily contain.
        QVERIFY(QFile::exists(":/images/" + picture));
        QVERIFY2(showsPicture(*button, ":/images/" + picture), qPrintable(picture));
    }

    void windowAsDesigned()
    {
        TForm1 &form = create();
        QCOMPARE(form.windowTitle(), "Vuvedida Vizadoz 3.0");
        QCOMPARE(form.DoRovuLabel1->text(), "Česko - Rudlecký");
        QCOMPARE(form.DoRovuLabel2->text(), "Rudlecko - Český");
        QCOMPARE(form.DoRovuLabel1->textColor(), QColor(0, 128, 0));
        QCOMPARE(form.LabelRUD1->textColor(), QColor(0, 0, 255));
        QCOMPARE(form.LabelCZ1->textColor(), QColor(0, 0, 0));
        QCOMPARE(form.Label1->text(), "Česky:");
        QCOMPARE(form.Label2->text(), "Rudlecem:");
        QCOMPARE(form.Label3->text(), "Rudlecem:");
        QCOMPARE(form.Label4->text(), "Česky:");
        QVERIFY(form.Label1->font().underline());
        QCOMPARE(form.LbSpeedButton5->colorWhenDown(), QColor(188, 218, 36));
        QCOMPARE(form.LbSpeedButton5->hotTrackColor(), QColor(228, 246, 140));
        QCOMPARE(form.LbSpeedButton1->hotTrackColor(), QColor(214, 211, 222));
        QCOMPARE(form.LbSpeedButton1->colorWhenDown(), QColor(132, 146, 181));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(236, 233, 216));
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(255, 255, 0));
        QCOMPARE(form.minimumSize(), QSize(578, 341));
        // The window is not shown in this test, so isVisible() would be false for any control.
        // isVisibleTo() tells whether the list would appear along with the window, which is what
        // has to be false.
        QVERIFY(!form.ListBox1->isVisibleTo(&form));
        QVERIFY(!form.ListBox2->isVisibleTo(&form));
    }

    void shownWithTheFocusInTheLeftPane()
    {
        TForm1 &form = createShown();
        form.activateWindow();
        // Polled, because activation comes from the window system some time after the request.
        QTRY_VERIFY(form.ComboBox1->lineEdit()->hasFocus());
    }

    // The expected geometry comes from two shared sets of measurements, for the smallest window
    // and for one of 800 x 600 with its frame. Sizes are those of the client area, without the
    // frame.
    void layoutFollowsTheWindowSize_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("comboBox1");
        QTest::addColumn<QRect>("comboBox2");
        QTest::addColumn<QRect>("panel1");
        QTest::addColumn<QPoint>("label2");
        QTest::addColumn<QRect>("labelCZ2");
        QTest::addColumn<QRect>("lbSpeedButton5");
        QTest::addColumn<int>("panel0Width");

        for (const auto &[name, g] : { std::pair { "smallest", kDesignedMainWindow },
                 std::pair { "800 x 600 outer", kMainWindowAt800x600 } })
            QTest::newRow(name) << g.client << g.comboBox1 << g.comboBox2 << g.panel1 << g.label2
                                << g.labelCZ2 << g.lbSpeedButton5 << g.statusPanel0Width;
    }

    void layoutFollowsTheWindowSize()
    {
        QFETCH(QSize, client);
        // Fetched into a variable because the first comparison is a polling one; QTEST compares
        // only once.
        QFETCH(QRect, comboBox1);
        TForm1 &form = createShown();
        form.resize(client);

        // Waits until the new layout has arrived. The checks after it then read the same finished
        // layout without waiting.
        QTRY_COMPARE(form.ComboBox1->geometry(), comboBox1);
        QTEST(form.ComboBox2->geometry(), "comboBox2");
        QTEST(form.Panel1->geometry(), "panel1");
        QTEST(form.Label2->pos(), "label2");
        QTEST(form.LabelCZ2->geometry(), "labelCZ2");
        QTEST(form.LbSpeedButton5->geometry(), "lbSpeedButton5");
        QTEST(form.StatusBar1->panelWidth(0), "panel0Width");
        // The bar keeps its height of 19 and sticks to the bottom edge. The two middle panels stay
        // 135 wide, so a change in width goes to the outer ones.
        QCOMPARE(form.StatusBar1->geometry(), QRect(0, client.height() - 19, client.width(), 19));
        QCOMPARE(form.StatusBar1->panelWidth(1), 135);
        QCOMPARE(form.StatusBar1->panelWidth(2), 135);
        // The last panel reaches to the right end of the bar.
        QVERIFY(form.StatusBar1->panelRect(3).right() >= client.width() - 2);
    }

    void maximisingAndRestoringRelayOut()
    {
        TForm1 &form = createShown();
        form.showMaximized();
        // The state can change before the new size arrives, so the width is waited for too; the
        // formulas below need the final size.
        QTRY_VERIFY(form.isMaximized() && form.width() > 578);
        // Uses the outer width, which is 8 more than the client width. At the designed 578 it
        // gives 586 / 2 - 75 = 218, the value expected after restoring.
        QTRY_COMPARE(form.ComboBox1->width(), (form.width() + 8) / 2 - 75);
        // The same with the outer height, 34 more than the client height: at 341 it gives 341 + 34
        // - 190 + 24 + 5 = 214, again the restored position.
        QCOMPARE(form.Label1->y(), form.height() + 34 - 190 + 24 + 5);

        form.showNormal();
        QTRY_COMPARE(form.ComboBox1->width(), 218);
        QCOMPARE(form.Label1->pos(), QPoint(8, 214));
    }

    // The position and size used when no placement is stored. Keys missing singly fall back to the
    // same values, as the rows of placementRestored_data() show.
    void placementDefaults()
    {
        TForm1 &form = create();
        QCOMPARE(form.pos(), QPoint(143, 92));
        QCOMPARE(form.size(), QSize(578, 341));
        QVERIFY(!(form.windowState() & Qt::WindowMaximized));
    }

    // HLLeft is x and HLTop is y, so 30 and 20 give QPoint(30, 20). HLWidth and HLHeight are outer
    // sizes, frame included.
    void placementRestored_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("outerSize");

        QTest::newRow("as stored") << QByteArray(
            "[Pozice]\r\nHLTop=20\r\nHLLeft=30\r\nHLHeight=500\r\nHLWidth=700\r\n")
                                   << QPoint(30, 20) << QSize(700, 500);
        // The smallest outer size is the designed client size plus the frame: 578 + 8 = 586 and
        // 341 + 34 = 375. The position is not in the file and takes its default.
        QTest::newRow("never below the smallest size")
            << QByteArray("[Pozice]\r\nHLHeight=100\r\nHLWidth=100\r\n") << QPoint(143, 92)
            << QSize(586, 375);
        // Both 0x20 and $20 are read as hexadecimal, 2 * 16 = 32. The malformed width ends at the
        // smallest size, and the height, which is not given, at its default.
        QTest::newRow("numbers in any form the file allows")
            << QByteArray("[Pozice]\r\nHLTop=0x20\r\nHLLeft=$20\r\nHLWidth=12abc\r\n") << QPoint(32, 32)
            << QSize(586, 375);
    }

    void placementRestored()
    {
        QFETCH(QByteArray, ini);
        fixture::writeRaw(SettingsPath(), ini);
        TForm1 &form = create();
        QTEST(form.pos(), "position");
        // form.size() is the client area, so the frame of 8 by 34 is added before comparing with
        // the stored outer size.
        QTEST(form.size() + QSize(8, 34), "outerSize");
    }

    // Whatever data.ini holds, the window opens on the screen: no larger than the usable area, its
    // top edge on it and enough of its title bar to drag it, and never below its designed size.
    void placementWithinReach_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("largest size the file can hold")
            << QByteArray("[Pozice]\r\nHLHeight=2147483647\r\nHLWidth=2147483647\r\n");
        QTest::newRow("far off to the right and below")
            << QByteArray("[Pozice]\r\nHLTop=5000\r\nHLLeft=6000\r\n");
        QTest::newRow("far off above and to the left")
            << QByteArray("[Pozice]\r\nHLTop=-2147483648\r\nHLLeft=-2147483648\r\n");
        // Position and size together at the largest int: a plain sum of left and width would
        // overflow here, so this row covers the arithmetic of the limits as well as their result.
        QTest::newRow("everything at the limits")
            << QByteArray("[Pozice]\r\nHLTop=2147483647\r\nHLLeft=2147483647\r\nHLHeight=2147483647\r\n"
                          "HLWidth=2147483647\r\n");
    }

    void placementWithinReach()
    {
        QFETCH(QByteArray, ini);
        fixture::writeRaw(SettingsPath(), ini);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        TForm1 &form = create();
        const QSize outer = form.size() + QSize(8, 34);
        QVERIFY(outer.width() >= 586 && outer.height() >= 375);
        // On a screen narrower than 586 the designed width wins over the usable area; the same
        // holds for 375 in height.
        QVERIFY(outer.width() <= std::max(586, area.width()));
        QVERIFY(outer.height() <= std::max(375, area.height()));
        QVERIFY(form.y() >= area.top());
        // At least 30 pixels below the top edge and 90 pixels across must stay within reach. On a
        // usable area of 1280 x 720 at the origin, y may be at most 719 - 30 = 689 and x at most
        // 1279 - 90 = 1189, while a window 586 wide may start no further left than -496.
        QVERIFY(form.y() <= area.bottom() - 30);
        QVERIFY(form.x() <= area.right() - 90);
        QVERIFY(form.x() + outer.width() >= area.left() + 90);

        // What the close stores opens the window exactly there again.
        const QPoint position = form.pos();
        // Position and size are copied out here, because the create() below destroys the window
        // that form refers to.
        const QSize size = form.size();
        form.show();
        QVERIFY(form.close());
        TForm1 &next = create();
        QCOMPARE(next.pos(), position);
        QCOMPARE(next.size(), size);
    }

    // The limits apply when the placement is stored, not only when it is read. Stored as it is, x
    // = -3000 would put the right edge at -3000 + 586 = -2414, far from any place where the window
    // could be grabbed.
    void aWindowDraggedOffTheScreenIsStoredWithinReach()
    {
        TForm1 &form = createShown();
        form.move(-3000, 4000);
        QTRY_COMPARE(form.pos(), QPoint(-3000, 4000));
        QVERIFY(form.close());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(ReadIntegerSetting("Pozice", "HLTop", -1) <= area.bottom() - 30);
        QVERIFY(ReadIntegerSetting("Pozice", "HLLeft", -1) + 586 >= area.left() + 90);
        TForm1 &next = create();
        // The next window opens exactly at the stored numbers, so reading them back does not shift
        // a placement that is already within reach.
        QCOMPARE(next.pos(),
            QPoint(ReadIntegerSetting("Pozice", "HLLeft", -1), ReadIntegerSetting("Pozice", "HLTop", -1)));
    }

    void closingInTheNormalStateSavesThePlacement()
    {
        // Read before the window exists, so that any write to the files between its start and its
        // close would show.
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        const QByteArray reverse = fileBytes(kReverseDictionaryFile);
        TForm1 &form = createShown();
        form.move(200, 150);
        // A client size of 692 x 466 is stored as 700 x 500, with the frame added; the next start
        // takes the frame off again and must arrive at the same client size.
        form.resize(692, 466);
        QTRY_COMPARE(form.pos(), QPoint(200, 150));
        QVERIFY(form.close());

        QCOMPARE(ReadIntegerSetting("Pozice", "Mxmlz", -1), 0);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLTop", -1), 150);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLLeft", -1), 200);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLHeight", -1), 500);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLWidth", -1), 700);
        // Only the placement is saved: the dictionary files are written by commits alone.
        QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
        QCOMPARE(fileBytes(kReverseDictionaryFile), reverse);

        // The next start opens where this one closed.
        TForm1 &next = create();
        QCOMPARE(next.pos(), QPoint(200, 150));
        QCOMPARE(next.size(), QSize(692, 466));
    }

    // A maximised window stores Mxmlz=1 together with the bounds it would return to, not those of
    // the full screen. Otherwise showNormal() after the next start would have nothing smaller to
    // go back to.
    void closingMaximisedKeepsTheNormalBounds()
    {
        fixture::writeRaw(SettingsPath(),
            "[Pozice]\r\nHLTop=11\r\nHLLeft=22\r\nHLHeight=433\r\nHLWidth=644\r\nMxmlz=1\r\n");
        TForm1 &form = create();
        // The state is set during construction, before the window is shown, so it opens maximised
        // straight away.
        QVERIFY(form.windowState() & Qt::WindowMaximized);
        form.show();
        QTRY_VERIFY(form.isMaximized());
        QVERIFY(form.close());

        QCOMPARE(ReadIntegerSetting("Pozice", "Mxmlz", -1), 1);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLTop", -1), 11);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLLeft", -1), 22);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLHeight", -1), 433);
        QCOMPARE(ReadIntegerSetting("Pozice", "HLWidth", -1), 644);

        // Restored, it takes the stored normal bounds.
        TForm1 &next = createShown();
        // Waits for the maximised size as well as the state, so that the restore below starts from
        // a window that really has been enlarged.
        QTRY_VERIFY(next.isMaximized() && next.width() > 636);
        next.showNormal();
        // The stored outer 644 x 433 less the frame: 644 - 8 = 636 and 433 - 34 = 399.
        QTRY_COMPARE(next.size(), QSize(636, 399));
        QTRY_COMPARE(next.pos(), QPoint(22, 11));
    }

    void aReadOnlySettingsFileIsReportedAndTheWindowStillCloses()
    {
        fixture::writeRaw(SettingsPath(), "[Pozice]\r\nHLTop=5\r\n");
        QVERIFY(
            QFile::setPermissions(SettingsPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        TForm1 &form = createShown();

        // Arranged before close(), because the box is modal and holds up the call until someone
        // answers it.
        auto seen = answerNextBox(QStringLiteral("OK"));
        QVERIFY(form.close());
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, "Vuvedida Vizadoz 3.0");
        QCOMPARE(seen->text, "Unable to write to " + SettingsPath() + ".");
        QCOMPARE(seen->detail, "Umístění: " + SettingsPath() + "\nPříčina: Soubor je jen pro čtení.");
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->buttons, QStringList { "OK" });
        // The failed save is reported but does not keep the window open, and the stored value
        // stays 5.
        QVERIFY(!form.isVisible());
        QCOMPARE(ReadIntegerSetting("Pozice", "HLTop", -1), 5);
    }

    // The dialog column is the position in the setDialogs() call, which does not follow the button
    // numbers: LbSpeedButton1 opens the fourth dialog, index 3, and LbSpeedButton2 the first.
    void buttonsOpenTheirWindowsModally_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("dialog");

        QTest::newRow("Přidat") << "LbSpeedButton2" << 0;
        QTest::newRow("Smazat") << "LbSpeedButton3" << 1;
        QTest::newRow("Upravit") << "LbSpeedButton4" << 2;
        QTest::newRow("Vyhledat") << "LbSpeedButton1" << 3;
        QTest::newRow("O aplikaci") << "LbSpeedButton5" << 4;
    }

    void buttonsOpenTheirWindowsModally()
    {
        QFETCH(QString, button);
        QFETCH(int, dialog);
        TForm1 &form = createShown();
        QList<QDialog *> dialogs;
        for (int i = 0; i < 5; ++i)
            dialogs << new QDialog(&form);
        form.setDialogs(dialogs[0], dialogs[1], dialogs[2], dialogs[3], dialogs[4]);

        // Set up before the click: a modal dialog does not return control to the test until it is
        // closed.
        auto opened = rejectNextDialog();
        QTest::mouseClick(form.findChild<LbSpeedButton *>(button), Qt::LeftButton);
        QCOMPARE(opened->data(), dialogs[dialog]);
        QVERIFY(!dialogs[dialog]->isVisible());
    }

    // Keys and modifiers travel as plain integers and are turned back into Qt types where the key
    // is sent. Two functions have two shortcuts each, and each shortcut gets its own row.
    void keysOpenTheirWindows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("dialog");
        QTest::newRow("Insert: Přidat") << int(Qt::Key_Insert) << int(Qt::NoModifier) << 0;
        QTest::newRow("Ctrl+N: Přidat") << int(Qt::Key_N) << int(Qt::ControlModifier) << 0;
        QTest::newRow("Ctrl+Shift+Delete: Smazat")
            << int(Qt::Key_Delete) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
        QTest::newRow("F2: Upravit") << int(Qt::Key_F2) << int(Qt::NoModifier) << 2;
        QTest::newRow("Ctrl+F: Vyhledat") << int(Qt::Key_F) << int(Qt::ControlModifier) << 3;
        QTest::newRow("F3: Vyhledat") << int(Qt::Key_F3) << int(Qt::NoModifier) << 3;
        QTest::newRow("F1: O aplikaci") << int(Qt::Key_F1) << int(Qt::NoModifier) << 4;
    }

    // The keys reach the functions from either lookup pane, where the focus always is.
    void keysOpenTheirWindows()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, dialog);
        TForm1 &form = createShown();
        QList<QDialog *> dialogs;
        for (int i = 0; i < 5; ++i)
            dialogs << new QDialog(&form);
        form.setDialogs(dialogs[0], dialogs[1], dialogs[2], dialogs[3], dialogs[4]);

        // Both panes go through the full round with the same dialogs, so a dialog closed in the
        // first round must open again in the second.
        for (SimpleComboBox *pane : { form.ComboBox1, form.ComboBox2 }) {
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            pane->setFocus();
            // The focus may rest on the pane itself or on a widget inside it, such as its line
            // edit; either will do. The key is then sent to whichever widget has it, as real
            // typing would be.
            QTRY_VERIFY(QApplication::focusWidget()
                && (QApplication::focusWidget() == pane || pane->isAncestorOf(QApplication::focusWidget())));
            auto opened = rejectNextDialog();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(opened->data(), dialogs[dialog]);
            // The key was not typed into the pane.
            QVERIFY(pane->lineEdit()->text().isEmpty());
        }
    }

    // The edit keeps its own meaning of Ctrl+Delete (delete the next word); it opens nothing.
    void ctrlDeleteStaysWithThePane()
    {
        TForm1 &form = createShown();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QDialog *dialog = new QDialog(&form);
        // One dialog fills all five places, so it stands for whichever function the key might
        // wrongly reach.
        form.setDialogs(dialog, dialog, dialog, dialog, dialog);
        QLineEdit *edit = form.ComboBox1->lineEdit();
        edit->setFocus();
        edit->setText(QStringLiteral("dobrou noc"));
        // With the cursor at the start, Ctrl+Delete removes "dobrou " with its space and leaves
        // "noc".
        edit->setCursorPosition(0);
        QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("noc"));
    }

    // The keys appear only in the tooltip that pops up. The toolTip property of the button stays
    // the plain hint, which controlsAsDesigned() checks and the status bar shows.
    void buttonTooltipsShowTheirKeys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("Vyhledat") << "LbSpeedButton1"
                                  << "Podrobnější vyhledávání (Ctrl+F, F3)";
        QTest::newRow("Přidat") << "LbSpeedButton2"
                                << "Přidat slovíčka (Insert, Ctrl+N)";
        QTest::newRow("Smazat") << "LbSpeedButton3"
                                << "Smazat slovíčka (Ctrl+Shift+Delete)";
        QTest::newRow("Upravit") << "LbSpeedButton4"
                                 << "Upravit slovíčka (F2)";
        QTest::newRow("O aplikaci") << "LbSpeedButton5"
                                    << "Informace a kontakty (F1)";
    }

    void buttonTooltipsShowTheirKeys()
    {
        QFETCH(QString, button);
        TForm1 &form = createShown();
        auto *shown = form.findChild<LbSpeedButton *>(button);
        QVERIFY(shown);
        // The pointer really has to be over the button, because the status bar takes its hint from
        // there.
        QTest::mouseMove(shown);
        // Sent directly, which spares the test the delay before a tooltip appears. The event
        // carries the same point twice, in the button's coordinates and in those of the screen.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), shown->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(shown, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QTEST(QToolTip::text(), "tooltip");
        // The status bar keeps the plain hint.
        QTRY_COMPARE(form.statusPanelText(1), shown->toolTip());
        // The tooltip is shared by the whole application, so it is taken down here and not left to
        // the next row.
        QToolTip::hideText();
    }

    void statusBarPanels()
    {
        fixture::writeDictionary({ "kos|ptáček", "kost|hnát", "kostel|svatyně" });
        fixture::writeRaw(SettingsPath(), "[Web]\r\nUrl=http://rudlec.example.net\r\n");
        TForm1 &form = createShown();
        form.resize(792, 566);
        // Puts a hint into panel 1 before the bar is grabbed. An empty panel would give
        // textColorIn() nothing but background, and the colour check would fail.
        QTest::mouseMove(form.LbSpeedButton2);
        QTRY_COMPARE(form.StatusBar1->panelText(1), "Přidat slovíčka");

        QCOMPARE(form.statusPanelText(0), "Počet slovíček: 3");
        QCOMPARE(form.statusPanelText(1), "Přidat slovíčka");
        QCOMPARE(form.statusPanelText(2), "Velkoran - Pemsa");
        QCOMPARE(form.statusPanelText(3), "http://rudlec.example.net");

        // Each panel's text in its own colour on the window's colour.
        const QImage image = form.StatusBar1->grab().toImage();
        const QColor count = textColorIn(image, form.StatusBar1->panelRect(0));
        // Font smoothing can keep thin strokes from reaching their pure colour, so the checks ask
        // for a dark text or for a channel leading by more than 40, not for exact values.
        QVERIFY(count.red() < 100 && count.green() < 100 && count.blue() < 100);
        const QColor hint = textColorIn(image, form.StatusBar1->panelRect(1));
        QVERIFY(hint.red() > hint.green() + 40 && hint.red() > hint.blue() + 40);
        const QColor credit = textColorIn(image, form.StatusBar1->panelRect(2));
        QVERIFY(credit.green() > credit.red() + 40 && credit.green() > credit.blue() + 40);
        const QColor address = textColorIn(image, form.StatusBar1->panelRect(3));
        QVERIFY(address.blue() > address.red() + 40 && address.blue() > address.green() + 40);
        // The corner has the plain window colour, so neither a frame nor text is drawn over that
        // end of the panel.
        QCOMPARE(image.pixelColor(form.StatusBar1->panelRect(1).topRight()), QColor(236, 233, 216));
    }

    // At the designed size the address panel shows the maker's default address whole, clear of the
    // size grip at the end of the bar.
    void addressPanelShowsTheWholeDefaultAddress()
    {
        TForm1 &form = createShown();
        const QString address = form.statusPanelText(3);
        QVERIFY(!address.isEmpty());
        const QRect panel = form.StatusBar1->panelRect(3);
        // The grip is taken to be as wide as the bar is high, and this much is kept free at the
        // right end of the panel.
        const int grip = StatusPanelBar::kHeight;
        QVERIFY2(QFontMetrics(look::windowFont()).horizontalAdvance(address) <= panel.width() - 4 - grip,
            qPrintable(QStringLiteral("%1 in %2 pixels")
                           .arg(QFontMetrics(look::windowFont()).horizontalAdvance(address))
                           .arg(panel.width() - 4 - grip)));
    }

    // Controls with and without a hint take turns, so each check has to see the text change; an
    // old hint left standing would fail the next empty step.
    void hintFollowsThePointer()
    {
        TForm1 &form = createShown();
        QTest::mouseMove(form.LbSpeedButton5);
        QTRY_COMPARE(form.statusPanelText(1), "Informace a kontakty");

        // Controls without a hint, and the panel between the buttons, empty the panel.
        QTest::mouseMove(form.ComboBox1->lineEdit());
        QTRY_COMPARE(form.statusPanelText(1), QString());
        QTest::mouseMove(form.LbSpeedButton1);
        QTRY_COMPARE(form.statusPanelText(1), "Podrobnější vyhledávání");
        QTest::mouseMove(form.Panel1, QPoint(3, 3));
        QTRY_COMPARE(form.statusPanelText(1), QString());
        QTest::mouseMove(form.LbSpeedButton4);
        QTRY_COMPARE(form.statusPanelText(1), "Upravit slovíčka");
        QTest::mouseMove(form.LabelCZ1);
        QTRY_COMPARE(form.statusPanelText(1), QString());
    }

    // A hint can hold a short part and a long one, separated by a bar, and the status bar shows
    // the long one. If that is empty, the panel stays empty and does not fall back to the short
    // part.
    void hintShowsTheLongPart_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");

        QTest::newRow("short and long") << "Krátká|Dlouhá nápověda"
                                        << "Dlouhá nápověda";
        QTest::newRow("long part with a bar") << "a|b|c"
                                              << "c";
        QTest::newRow("empty long part") << "jen krátká|" << QString();
    }

    void hintShowsTheLongPart()
    {
        QFETCH(QString, hint);
        TForm1 &form = createShown();
        // Replaced before the pointer enters the button, so that the new hint is the one picked up
        // on entry.
        form.LbSpeedButton3->setToolTip(hint);
        QTest::mouseMove(form.LbSpeedButton3);
        QFETCH(QString, shown);
        QTRY_COMPARE(form.StatusBar1->panelText(1), afterFirstBar(hint));
        QCOMPARE(form.statusPanelText(1), shown);
    }

    // The main window shows the hints of controls in other windows of the program too, even in a
    // dialog that is not its child.
    void hintOfAControlInAnotherWindow()
    {
        TForm1 &form = createShown();
        QDialog dialog;
        // Owned by the dialog, which lives on the stack and deletes the button at the end of the
        // test, before cleanup() removes the main window.
        auto *button = new QPushButton(QStringLiteral("Zpět"), &dialog);
        button->setToolTip(QStringLiteral("Zavřít okno"));
        dialog.resize(200, 100);
        dialog.move(700, 300);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QTest::mouseMove(button);
        QTRY_COMPARE(form.statusPanelText(1), "Zavřít okno");
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
