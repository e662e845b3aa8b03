#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include "dictionary/loaded_dictionary.h"
#include "editing/add_dialog.h"
#include "editing/text_input.h"
#include "editing_test_support.h"
#include "storage/text/zlib_codec.h"
#include "support/layout_check.h"
#include "support/test_folder.h"
#include "widgets/application_hint.h"
#include "widgets/lb_speed_button.h"
#include "widgets/message_boxes.h"

namespace {

const QString kMultiEntryError
    = QStringLiteral("Chyba v zápisu dat!\nPravděpodobně jste nezadali správně oddělovač * v Multi zápisu.\n"
                     "Pište do Multi zápisů výrazy ve tvaru Česky*Rudlecky!!!");

// File order on purpose: the add dialog shows and commits it sorted.
const QStringList kFixture = { "hrad|chalupa", "chata|hnízdo", "cibule|cibet" };

} // namespace

class TestAddDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        writeDictionary(kFixture);
        m_main = std::make_unique<FakeDictionary>();
        m_form = std::make_unique<TForm2>(m_main.get());
    }

    void cleanup()
    {
        m_form.reset();
        m_main.reset();
        m_folder.reset();
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        // Plain labels take the size of their text at the given corner.
        QTest::addColumn<bool>("fixedSize");
        QTest::newRow("Potvrdit") << "LbSpeedButton1" << QRect(8, 264, 97, 23) << "Potvrdit"
                                  << "Potvrdit všechny změny" << false << true;
        QTest::newRow("Zrušit") << "LbSpeedButton2" << QRect(136, 264, 97, 23) << "Zrušit"
                                << "Zrušit změny a vrátit se" << true << true;
        QTest::newRow("pages") << "PageControl1" << QRect(8, 8, 225, 249) << ""
                               << "" << true << true;
        QTest::newRow("list") << "ListBox1" << QRect(6, 6, 204, 97) << ""
                              << "Aktuální databáze" << true << true;
        QTest::newRow("Česky") << "Label1" << QRect(6, 114, 32, 13) << "Česky:"
                               << "" << true << false;
        QTest::newRow("Czech edit") << "Edit1" << QRect(72, 110, 138, 21) << ""
                                    << "" << true << true;
        QTest::newRow("Rudlecem") << "Label2" << QRect(6, 142, 52, 13) << "Rudlecem:"
                                  << "" << true << false;
        QTest::newRow("Rudlec edit") << "Edit2" << QRect(72, 138, 138, 21) << ""
                                     << "" << true << true;
        QTest::newRow("add pair") << "LbSpeedButton3" << QRect(6, 168, 204, 23) << "Přidat dvojici do seznamu"
                                  << "Přidat text do databáze" << false << true;
        QTest::newRow("notice") << "Label3" << QRect(6, 200, 204, 13) << "...dvojice byla doplněna..."
                                << "" << true << true;
        QTest::newRow("memo") << "Memo1" << QRect(6, 6, 204, 107) << ""
                              << "" << true << true;
        QTest::newRow("memo help")
            << "Label4" << QRect(8, 120, 201, 27)
            << "Do tohoto listu můžete psát více dvojic výrazů ve tvaru: Česky*Rudlecem"
            << "" << true << true;
        QTest::newRow("memo help 2") << "Label7" << QRect(8, 152, 201, 27)
                                     << "Znakem * oddělujte jednotlivé výrazy Č*R. Pro psaní další dvojice "
                                        "použijte Enter."
                                     << "" << true << true;
        QTest::newRow("example title") << "Label5" << QRect(6, 184, 46, 13) << "Příklad:"
                                       << "" << true << false;
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        QFETCH(bool, fixedSize);
        m_form->show();
        checkControlPlace(*m_form, name, geometry, fixedSize, hint);
        if (QTest::currentTestFailed())
            return;
        auto *widget = m_form->findChild<QWidget *>(name);
        QCOMPARE(widget->isEnabled(), enabled);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), text);
    }

    void windowAndPages()
    {
        m_form->show();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Přidat slovíčka"));
        QCOMPARE(m_form->size(), QSize(241, 294));
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        QVERIFY(!(m_form->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(m_form->PageControl1->count(), 2);
        QCOMPARE(m_form->PageControl1->tabText(0), QStringLiteral("Po jednom"));
        QCOMPARE(m_form->PageControl1->tabText(1), QStringLiteral("Multi zápis"));
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet1);
        QVERIFY(m_form->ListBox1->parentWidget() == m_form->TabSheet1);
        QVERIFY(m_form->Memo1->parentWidget() == m_form->TabSheet2);
        QVERIFY(m_form->Label3->isHidden());
        QVERIFY(m_form->Label5->font().bold());
        QVERIFY(m_form->Label3->font().bold());
        QCOMPARE(m_form->Timer1->interval(), 3000);
        QVERIFY(!m_form->Timer1->isActive());
        QCOMPARE(m_form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The wrapped help texts are whole in their boxes, whatever face stands in for the window's font.
        for (QLabel *label : { m_form->Label4, m_form->Label6, m_form->Label7 }) {
            QVERIFY(label->wordWrap());
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
            QVERIFY2(needed.height() <= label->height(), qPrintable(label->objectName()));
        }
        // Two example pairs of the Czech*Rudlec form, one per line of the narrow label.
        QVERIFY(QRegularExpression(QStringLiteral("^[^* ]+\\*[^* ]+ [^* ]+\\*[^* ]+$"))
                    .match(m_form->Label6->text())
                    .hasMatch());
    }

    void workingListIsSorted()
    {
        m_form->show();
        QCOMPARE(
            listedLines(m_form->ListBox1), QStringList({ "cibule|cibet", "hrad|chalupa", "chata|hnízdo" }));
    }

    void addButtonNeedsBothHalves()
    {
        m_form->show();
        typeText(m_form->Edit1, QStringLiteral("dům"));
        QVERIFY(!m_form->LbSpeedButton3->isEnabled());
        typeText(m_form->Edit2, QStringLiteral(" "));
        QVERIFY(m_form->LbSpeedButton3->isEnabled());
        QTest::keyClick(m_form->Edit1, Qt::Key_Backspace);
        QTest::keyClick(m_form->Edit1, Qt::Key_Backspace);
        QTest::keyClick(m_form->Edit1, Qt::Key_Backspace);
        QVERIFY(!m_form->LbSpeedButton3->isEnabled());
        typeText(m_form->Edit1, QStringLiteral(" "));
        QVERIFY(m_form->LbSpeedButton3->isEnabled());
    }

    void addedPairTakesItsSortedPlace()
    {
        m_form->show();
        typeText(m_form->Edit1, QStringLiteral("dům"));
        typeText(m_form->Edit2, QStringLiteral("barák|*"));
        click(m_form->LbSpeedButton3);

        QCOMPARE(listedLines(m_form->ListBox1),
            QStringList({ "cibule|cibet", "dům|barák|*", "hrad|chalupa", "chata|hnízdo" }));
        QVERIFY(m_form->Edit1->text().isEmpty());
        QVERIFY(m_form->Edit2->text().isEmpty());
        QVERIFY(!m_form->LbSpeedButton3->isEnabled());
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
        QVERIFY(!m_form->Label3->isHidden());
        QVERIFY(m_form->Timer1->isActive());
        // Nothing reaches the files before the confirmation.
        QCOMPARE(readDictionary(kForwardDictionaryFile), kFixture);
    }

    void commitWritesSortedForwardAndDerivedReverse()
    {
        m_form->show();
        typeText(m_form->Edit1, QStringLiteral("dům"));
        typeText(m_form->Edit2, QStringLiteral("barák"));
        click(m_form->LbSpeedButton3);
        typeText(m_form->Edit1, QStringLiteral("dům"));
        typeText(m_form->Edit2, QStringLiteral("barák"));
        click(m_form->LbSpeedButton3);

        auto boxes = answerBoxesInTurn({ "Ano" });
        click(m_form->LbSpeedButton1);
        QCOMPARE(boxes->size(), size_t(1));

        QCOMPARE(readDictionary(kForwardDictionaryFile),
            QStringList({ "cibule|cibet", "dům|barák", "dům|barák", "hrad|chalupa", "chata|hnízdo" }));
        // Reverse lines sorted in Czech: "ch" after "h".
        QCOMPARE(readDictionary(kReverseDictionaryFile),
            QStringList({ "barák|dům", "barák|dům", "cibet|cibule", "hnízdo|chata", "chalupa|hrad" }));
        QCOMPARE(m_main->calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
        QCOMPARE(m_main->forwardPairs().count(), 5);
        QCOMPARE(m_main->reversePairs().leftText(0), QStringLiteral("barák"));
        QVERIFY(m_form->isHidden());
    }

    // A "|" would move the cut of the pair line, so the Czech half refuses it where it is typed (in the
    // memo: before a line's first "*"); the Rudlec half keeps it. Every refused character beeps and
    // says why in the status bar's hint.
    void refusedCharactersAreSignalled_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("hint"); // empty: nothing refused
        QTest::newRow("bar in the Czech word") << "Edit1"
                                               << "svislá|čára"
                                               << "svisláčára" << kSeparatorRefusedHint;
        QTest::newRow("bar in the Rudlec word") << "Edit2"
                                                << "čára|pajpa"
                                                << "čára|pajpa"
                                                << "";
        QTest::newRow("character windows-1250 lacks") << "Edit1"
                                                      << "kočka→pes"
                                                      << "kočkapes" << kCharacterRefusedHint;
        QTest::newRow("bar before the star") << "Memo1"
                                             << "trubka|roura*pajpa"
                                             << "trubkaroura*pajpa" << kSeparatorRefusedHint;
        QTest::newRow("bar after the star") << "Memo1"
                                            << "trubka*roura|pajpa"
                                            << "trubka*roura|pajpa"
                                            << "";
        QTest::newRow("bar in a later line") << "Memo1"
                                             << "a*b\nc|d*e"
                                             << "a*b\ncd*e" << kSeparatorRefusedHint;
        QTest::newRow("character windows-1250 lacks in the memo") << "Memo1"
                                                                  << "pes→*čokl"
                                                                  << "pes*čokl" << kCharacterRefusedHint;
    }

    void refusedCharactersAreSignalled()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, hint);
        ApplicationHintTracker hints;
        m_form->show();
        if (control == "Memo1") {
            m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
            typeLines(m_form->Memo1, typed);
            QCOMPARE(m_form->Memo1->toPlainText(), kept);
        } else {
            QLineEdit *edit = control == "Edit1" ? m_form->Edit1 : m_form->Edit2;
            typeText(edit, typed);
            QCOMPARE(edit->text(), kept);
        }
        QCOMPARE(hints.hint(), hint);
    }

    // What a user pastes into the memo obeys the same rule as what is typed.
    void pastedBarInTheCzechHalfIsRefused()
    {
        m_form->show();
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeLines(m_form->Memo1, QStringLiteral("pes*čokl\n"));
        QGuiApplication::clipboard()->setText(QStringLiteral("trubka|roura*pajpa"));
        m_form->Memo1->paste();
        QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("pes*čokl\n"));
        QGuiApplication::clipboard()->setText(QStringLiteral("trubka*roura|pajpa"));
        m_form->Memo1->paste();
        QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("pes*čokl\ntrubka*roura|pajpa"));
    }

    void multiEntry_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QStringList>("committed");
        const QStringList sorted = { "cibule|cibet", "hrad|chalupa", "chata|hnízdo" };
        QTest::newRow("two pairs") << "pes*čokl\nábel*x*y"
                                   << QStringList({ "ábel|x*y", "cibule|cibet", "hrad|chalupa",
                                          "chata|hnízdo", "pes|čokl" });
        QTest::newRow("line break at the end") << "pes*čokl\n"
                                               << QStringList(sorted + QStringList { "pes|čokl" });
        QTest::newRow("star first") << "*nic" << QStringList(QStringList { "|nic" } + sorted);
        QTest::newRow("line without star") << "pes*čokl\nkůň hejtr" << QStringList();
        QTest::newRow("empty line between") << "pes*čokl\n\nkůň*hejtr" << QStringList();
        QTest::newRow("two line breaks at the end") << "pes*čokl\n\n" << QStringList();
        QTest::newRow("only line breaks") << "\n\n" << QStringList();
        QTest::newRow("only a space") << " " << QStringList();
    }

    void multiEntry()
    {
        QFETCH(QString, memo);
        QFETCH(QStringList, committed);
        m_form->show();
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeLines(m_form->Memo1, memo);
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
        const QByteArray before = fileBytes(kForwardDictionaryFile);

        auto boxes
            = answerBoxesInTurn(committed.isEmpty() ? QStringList { "Ano", "OK" } : QStringList { "Ano" });
        click(m_form->LbSpeedButton1);

        if (committed.isEmpty()) {
            QCOMPARE(boxes->size(), size_t(2));
            const SeenBox &error = boxes->at(1);
            QCOMPARE(error.title, QStringLiteral("Error"));
            QCOMPARE(error.text, kMultiEntryError);
            QCOMPARE(error.icon, QMessageBox::Critical);
            QCOMPARE(error.buttons, QStringList({ "OK" }));
            QCOMPARE(fileBytes(kForwardDictionaryFile), before);
            QVERIFY(m_main->calls.isEmpty());
            QVERIFY(m_form->isVisible());
            QVERIFY(m_form->LbSpeedButton1->isEnabled());
            QCOMPARE(m_form->Memo1->toPlainText(), memo);
            // None of the memo's pairs stayed in the working list.
            QCOMPARE(listedLines(m_form->ListBox1),
                QStringList({ "cibule|cibet", "hrad|chalupa", "chata|hnízdo" }));
        } else {
            QCOMPARE(boxes->size(), size_t(1));
            QCOMPARE(readDictionary(kForwardDictionaryFile), committed);
            QVERIFY(m_form->isHidden());
        }
    }

    void correctedMemoAddsEachPairOnce()
    {
        m_form->show();
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeLines(m_form->Memo1, QStringLiteral("pes*čokl\nkůň hejtr"));
        auto boxes = answerBoxesInTurn({ "Ano", "OK" });
        click(m_form->LbSpeedButton1);
        QTRY_COMPARE(boxes->size(), size_t(2));

        QTest::keyClick(m_form->Memo1, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(m_form->Memo1, Qt::Key_Backspace);
        typeText(m_form->Memo1, QStringLiteral("*"));
        QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("pes*čokl\nkůň*hejtr"));
        answerBoxesInTurn({ "Ano" });
        click(m_form->LbSpeedButton1);
        QCOMPARE(readDictionary(kForwardDictionaryFile),
            QStringList({ "cibule|cibet", "hrad|chalupa", "chata|hnízdo", "kůň|hejtr", "pes|čokl" }));
    }

    // After a failed write the memo's pairs are not left behind in the working list, so the next
    // confirmation adds each of them once.
    void failedWriteLeavesNoMemoPairsBehind()
    {
        m_form->show();
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeLines(m_form->Memo1, QStringLiteral("pes*čokl"));
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        const QByteArray reverse = fileBytes(kReverseDictionaryFile);
        setReadOnly(kReverseDictionaryFile, true);

        auto boxes = answerBoxesInTurn({ "Ano", "OK" });
        click(m_form->LbSpeedButton1);
        QCOMPARE(boxes->size(), size_t(2));
        QCOMPARE(boxes->at(1).text, messages::kSaveFailed);
        QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
        QCOMPARE(fileBytes(kReverseDictionaryFile), reverse);
        QCOMPARE(
            listedLines(m_form->ListBox1), QStringList({ "cibule|cibet", "hrad|chalupa", "chata|hnízdo" }));

        setReadOnly(kReverseDictionaryFile, false);
        answerBoxesInTurn({ "Ano" });
        click(m_form->LbSpeedButton1);
        QCOMPARE(readDictionary(kForwardDictionaryFile),
            QStringList({ "cibule|cibet", "hrad|chalupa", "chata|hnízdo", "pes|čokl" }));
        QVERIFY(m_form->isHidden());
    }

    void memoChangedBackToEmptyStillCommitsTheSortedList()
    {
        m_form->show();
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeText(m_form->Memo1, QStringLiteral("x"));
        QTest::keyClick(m_form->Memo1, Qt::Key_Backspace);
        QVERIFY(m_form->Memo1->toPlainText().isEmpty());
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
        answerBoxesInTurn({ "Ano" });
        click(m_form->LbSpeedButton1);
        QCOMPARE(readDictionary(kForwardDictionaryFile),
            QStringList({ "cibule|cibet", "hrad|chalupa", "chata|hnízdo" }));
    }

    void reopeningKeepsThePageAndEmptiesEverything()
    {
        m_form->show();
        typeText(m_form->Edit1, QStringLiteral("a"));
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeLines(m_form->Memo1, QStringLiteral("pes*čokl"));
        click(m_form->LbSpeedButton2);
        QVERIFY(m_form->isHidden());

        m_form->show();
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QVERIFY(m_form->Memo1->toPlainText().isEmpty());
        QVERIFY(m_form->Edit1->text().isEmpty());
        QVERIFY(!m_form->LbSpeedButton1->isEnabled());
        QCOMPARE(listedLines(m_form->ListBox1).size(), kFixture.size());
    }

    // Opened on the program's own dictionary, the dialog starts from the text the main window holds
    // and from the order it worked out at its last opening, as long as the file is the version they
    // came from; a file changed meanwhile, replaced or written in place, is read as it is now. What the
    // dialog does to its list never reaches the main window's pairs.
    void reopeningFollowsTheFileAndLeavesTheLoadedPairsAlone()
    {
        LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
        dictionary.LoadDictionary();
        TForm2 form(&dictionary);
        const QStringList sorted { "cibule|cibet", "hrad|chalupa", "chata|hnízdo" };
        form.show();
        QCOMPARE(listedLines(form.ListBox1), sorted);
        typeText(form.Edit1, QStringLiteral("dům"));
        typeText(form.Edit2, QStringLiteral("barák"));
        click(form.LbSpeedButton3);
        click(form.LbSpeedButton2);
        QVERIFY(form.isHidden());
        QStringList loaded;
        for (qsizetype i = 0; i < dictionary.forwardPairs().count(); ++i)
            loaded << windows1250::decode(dictionary.forwardPairs().line(i));
        QCOMPARE(loaded, kFixture);

        form.show();
        QCOMPARE(listedLines(form.ListBox1), sorted);
        form.hide();

        writeDictionary({ "žena|baba", "auto|kára" });
        form.show();
        QCOMPARE(listedLines(form.ListBox1), QStringList({ "auto|kára", "žena|baba" }));
        form.hide();

        writeBytes(kForwardDictionaryFile, compressText(cp1250("pes|čokl\r\nkočka|micka\r\nauto|kára\r\n")));
        form.show();
        QCOMPARE(listedLines(form.ListBox1), QStringList({ "auto|kára", "kočka|micka", "pes|čokl" }));
    }

    // Text that windows-1250 cannot hold never reaches a pair line.
    void refusesCharactersOutsideTheCodePage()
    {
        m_form->show();
        typeText(m_form->Edit1, QStringLiteral("ňa中ß€"));
        QCOMPARE(m_form->Edit1->text(), QStringLiteral("ňaß€"));
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeText(m_form->Memo1, QStringLiteral("ž中*ñý"));
        QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("ž*ý"));
    }

    void editsTakeAtMostFortyCharacters()
    {
        m_form->show();
        typeText(m_form->Edit1, QString(45, QLatin1Char('x')));
        QCOMPARE(m_form->Edit1->text(), QString(40, QLatin1Char('x')));
    }

    void failedLoadBlocksTheCommit()
    {
        QFile::remove(kForwardDictionaryFile);
        auto boxes = answerBoxesInTurn({ "OK" });
        m_form->show();
        QCOMPARE(boxes->size(), size_t(1));
        QCOMPARE(boxes->at(0).text, messages::kLoadFailed);
        QCOMPARE(m_form->ListBox1->model()->rowCount(), 0);

        typeText(m_form->Edit1, QStringLiteral("dům"));
        typeText(m_form->Edit2, QStringLiteral("barák"));
        click(m_form->LbSpeedButton3);
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
        typeText(m_form->Memo1, QStringLiteral("pes*čokl"));
        QCOMPARE(listedLines(m_form->ListBox1), QStringList({ "dům|barák" }));
        QVERIFY(!m_form->LbSpeedButton1->isEnabled());

        // The next opening with a readable file allows the commit again.
        click(m_form->LbSpeedButton2);
        writeDictionary(kFixture);
        m_form->show();
        typeText(m_form->Memo1, QStringLiteral("pes*čokl"));
        QVERIFY(m_form->LbSpeedButton1->isEnabled());
    }

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<FakeDictionary> m_main;
    std::unique_ptr<TForm2> m_form;
};

QTEST_MAIN(TestAddDialog)
#include "test_add_dialog.moc"
