#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "search/search_dialog.h"
#include "storage/settings/settings.h"
#include "support/fake_dictionary.h"
#include "support/layout_check.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"

namespace {

const QString kHeading = QStringLiteral("Výsledek hledání:");

const QStringList kWords {
    "Čepice|kulich", // 0
    "čepec|čapka", // 1
    "pes|hafan", // 2
    "dva  mezery|lup", // 3
    "hafan|pes pes", // 4
    "Pes domácí|čokl", // 5
    "kočka|mňau  mňau", // 6
    "mňau|mňau kočky", // 7
};

} // namespace

class TestSearchDialog : public QObject
{
    Q_OBJECT

private:
    TestFolder *m_folder = nullptr;
    FakeDictionary *m_dictionary = nullptr;
    TForm5 *m_form = nullptr;

    void search(const QString &text)
    {
        m_form->Edit1->setText(text);
        QTest::mouseClick(m_form->LbSpeedButton2, Qt::LeftButton);
    }
    QStringList memoLines() const { return m_form->Memo1->toPlainText().split(QLatin1Char('\n')); }
    QString countHeading(int count) const
    {
        return QStringLiteral("Výsledek hledání: Počet nalezených výrazů: %1").arg(count);
    }
    void writeSettings(const QByteArray &text)
    {
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void reshow()
    {
        m_form->hide();
        m_form->show();
    }

private slots:
    void init()
    {
        m_folder = new TestFolder;
        m_dictionary = new FakeDictionary(kWords);
        m_form = new TForm5(m_dictionary);
        m_form->show();
    }

    void cleanup()
    {
        delete m_form;
        delete m_dictionary;
        delete m_folder;
    }

    void laysOutControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("fixedSize");
        QTest::addColumn<QString>("hint");

        QTest::newRow("Label1") << "Label1" << QRect(8, 8, 265, 41) << true << "";
        QTest::newRow("Edit1") << "Edit1" << QRect(8, 60, 161, 21) << true << "";
        QTest::newRow("LbSpeedButton2")
            << "LbSpeedButton2" << QRect(184, 59, 89, 23) << true << "Vyhledat text";
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(8, 88, 265, 109) << true << "";
        QTest::newRow("Label2") << "Label2" << QRect(16, 20, 37, 13) << false << "";
        QTest::newRow("RadioButton1") << "RadioButton1" << QRect(64, 20, 108, 17) << false << "";
        QTest::newRow("RadioButton2") << "RadioButton2" << QRect(64, 40, 108, 17) << false << "";
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(16, 62, 177, 17) << false << "";
        QTest::newRow("CheckBox2") << "CheckBox2" << QRect(16, 82, 177, 17) << false << "";
        QTest::newRow("Label3") << "Label3" << QRect(8, 204, 265, 13) << true << "";
        QTest::newRow("Memo1") << "Memo1" << QRect(8, 220, 265, 124) << true << "";
        QTest::newRow("LbSpeedButton1")
            << "LbSpeedButton1" << QRect(8, 352, 265, 23) << true << "Zavřít okno";
    }

    // Controls that size themselves to their captions keep their place and grow only as far as the
    // window font needs.
    void laysOutControls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, fixedSize);
        QFETCH(QString, hint);

        checkControlPlace(*m_form, name, geometry, fixedSize, hint);
    }

    void isAFixedDialogWithoutTitleBarButtons()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Podrobné vyhledávání"));
        QCOMPARE(m_form->size(), QSize(281, 382));
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(
            !(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
        QCOMPARE(m_form->Edit1->maxLength(), 50);
        QVERIFY(m_form->Memo1->isReadOnly());
        QCOMPARE(m_form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(m_form->focusWidget(), m_form->Edit1);
    }

    void escapeGoesBackAsZpetDoes()
    {
        m_form->move(120, 90);
        // Esc in the search text is not typed into it: it leaves, and the close stores the placement.
        QTest::keyClick(m_form->Edit1, Qt::Key_Escape);
        QVERIFY(m_form->isHidden());
        QCOMPARE(ReadIntegerSetting("Pozice", "VYTop", 0), 90);
        QCOMPARE(ReadIntegerSetting("Pozice", "VYLeft", 0), 120);
    }

    void tooShortTextChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("one letter") << "p";
        QTest::newRow("one Czech letter") << "č";
    }

    void tooShortTextChangesNothing()
    {
        QFETCH(QString, text);

        search("hafan");
        const QString memo = m_form->Memo1->toPlainText();
        const QString heading = m_form->Label3->text();

        auto seen = answerNextBox("OK");
        search(text);
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("Information"));
        QCOMPARE(seen->text, QStringLiteral("Musíte zadat minimálně 2 znaky!"));
        QCOMPARE(seen->icon, QMessageBox::Information);
        QCOMPARE(seen->buttons, QStringList { "OK" });
        QCOMPARE(m_form->Memo1->toPlainText(), memo);
        QCOMPARE(m_form->Label3->text(), heading);
    }

    void listsFoundPairs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("czechFirst");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("two blanks") << "  " << false << true
                                    << QStringList { "dva  mezery - lup", "kočka - mňau  mňau" };
        QTest::newRow("case-insensitive finds capitals")
            << "pes" << false << true
            << QStringList { "pes - hafan", "hafan - pes pes", "Pes domácí - čokl" };
        QTest::newRow("case-sensitive misses capitals")
            << "Pes" << true << true << QStringList { "Pes domácí - čokl" };
        QTest::newRow("small č finds capital Č")
            << "čep" << false << true << QStringList { "Čepice - kulich", "čepec - čapka" };
        QTest::newRow("case-sensitive č misses Č")
            << "čep" << true << true << QStringList { "čepec - čapka" };
        QTest::newRow("both words match, one line")
            << "mňau" << false << true << QStringList { "kočka - mňau  mňau", "mňau - mňau kočky" };
        QTest::newRow("Rudlec word only, Rudlec first")
            << "kul" << false << false << QStringList { "kulich - Čepice" };
        QTest::newRow("file order whichever side matched")
            << "ap" << false << false << QStringList { "čapka - čepec" };
        QTest::newRow("Rudlec first keeps file order")
            << "pes" << false << false
            << QStringList { "hafan - pes", "pes pes - hafan", "čokl - Pes domácí" };
    }

    void listsFoundPairs()
    {
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, czechFirst);
        QFETCH(QStringList, lines);

        m_form->CheckBox1->setChecked(caseSensitive);
        (czechFirst ? m_form->RadioButton1 : m_form->RadioButton2)->setChecked(true);
        search(text);
        QCOMPARE(memoLines(), lines);
        QCOMPARE(m_form->Label3->text(), countHeading(int(lines.size())));
    }

    void ignoresDiacriticsWhenAsked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("ignoreAccents");
        QTest::addColumn<QStringList>("lines");

        const QString notFound = QStringLiteral("Uvedený text nebyl nalezen");
        QTest::newRow("off: plain letters miss accented ones")
            << "zlut" << false << false << QStringList { "zlutá - fiala" };
        QTest::newRow("on: plain letters find accented ones")
            << "zlut" << false << true
            << QStringList { "žlutý kůň - zluťák", "Žluťoučký - kaňour", "zlutá - fiala" };
        QTest::newRow("on with case: a capital Ž is no z")
            << "zlut" << true << true << QStringList { "žlutý kůň - zluťák", "zlutá - fiala" };
        QTest::newRow("on: capitals without accents")
            << "ZLUT" << false << true
            << QStringList { "žlutý kůň - zluťák", "Žluťoučký - kaňour", "zlutá - fiala" };
        QTest::newRow("on: accented text finds plain words")
            << "žlutá" << false << true << QStringList { "žlutý kůň - zluťák", "zlutá - fiala" };
        QTest::newRow("on: ů and ň") << "kun" << false << true << QStringList { "žlutý kůň - zluťák" };
        QTest::newRow("on: Ř at the start") << "reka" << false << true << QStringList { "Řeka - voda" };
        QTest::newRow("on with case: Ř is R, not r") << "reka" << true << true << QStringList { notFound };
        QTest::newRow("on: Czech letters in the text")
            << "čaj" << false << true << QStringList { "čaj - čajík", "ČAJOVNA - hospoda" };
        QTest::newRow("off: Czech letters as before")
            << "čaj" << true << false << QStringList { "čaj - čajík" };
        QTest::newRow("on: Polish letters") << "lodz" << false << true << QStringList { "Łódź - město" };
        QTest::newRow("on: Rudlec word only") << "mesto" << false << true << QStringList { "Łódź - město" };
    }

    void ignoresDiacriticsWhenAsked()
    {
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, ignoreAccents);
        QFETCH(QStringList, lines);

        m_dictionary->ClearDictionary();
        m_dictionary->appendForward({ "žlutý kůň|zluťák", "Žluťoučký|kaňour", "zlutá|fiala", "Řeka|voda",
            "čaj|čajík", "ČAJOVNA|hospoda", "Łódź|město" });
        m_form->CheckBox1->setChecked(caseSensitive);
        if (m_form->CheckBox2->isChecked() != ignoreAccents)
            QTest::mouseClick(m_form->CheckBox2, Qt::LeftButton);
        QCOMPARE(m_form->CheckBox2->isChecked(), ignoreAccents);
        search(text);
        QCOMPARE(memoLines(), lines);
    }

    void typedCzechLettersAreSearched()
    {
        typeText(m_form->Edit1, QStringLiteral("ČOK"));
        QTest::keyClick(m_form->Edit1, Qt::Key_Return);
        QCOMPARE(memoLines(), QStringList { "Pes domácí - čokl" });
    }

    void reportsNothingFound()
    {
        search("xyz");
        QCOMPARE(m_form->Label3->text(), QStringLiteral("Výsledek hledání - Uvedený text nebyl nalezen"));
        QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("Uvedený text nebyl nalezen"));

        search("lup");
        QCOMPARE(memoLines(), QStringList { "dva  mezery - lup" });
        QCOMPARE(m_form->Label3->text(), countHeading(1));
    }

    void emptyDictionaryFindsNothing()
    {
        m_dictionary->ClearDictionary();
        search("pes");
        QCOMPARE(m_form->Label3->text(), QStringLiteral("Výsledek hledání - Uvedený text nebyl nalezen"));
    }

    void countsPairsNotWrappedRows()
    {
        const QString longWord = QString(QStringLiteral("dlouhé slovo ")).repeated(12);
        m_dictionary->ClearDictionary();
        m_dictionary->appendForward({ longWord + "|a", "b|" + longWord, "c|d" });
        search("dlouh");

        QCOMPARE(m_form->Label3->text(), countHeading(2));
        QCOMPARE(memoLines(), (QStringList { longWord + " - a", "b - " + longWord }));
        // The lines really are wider than the memo: together they take more than two rows.
        QTextDocument *document = m_form->Memo1->document();
        QTRY_VERIFY(document->firstBlock().layout() && document->firstBlock().layout()->lineCount() > 0);
        int rows = 0;
        for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
            rows += block.layout()->lineCount();
        QVERIFY(rows > 2);
    }

    void showsManyLinesAsLines()
    {
        QStringList many;
        QStringList expected;
        // Enough lines for the memo to receive them as paragraphs of several lines.
        for (int i = 0; i < 10'050; ++i) {
            many << QStringLiteral("slovo%1|vuvo").arg(i);
            expected << QStringLiteral("slovo%1 - vuvo").arg(i);
        }
        m_dictionary->ClearDictionary();
        m_dictionary->appendForward(many);
        search("vuvo");
        QCOMPARE(memoLines(), expected);
        QCOMPARE(m_form->Label3->text(), countHeading(10'050));
        // The heading with its five-digit count fits its label whole.
        QVERIFY(m_form->Label3->fontMetrics().horizontalAdvance(m_form->Label3->text())
            <= m_form->Label3->contentsRect().width());

        // What the user copies from the memo has one line a pair too.
        m_form->Memo1->selectAll();
        m_form->Memo1->copy();
        QCOMPARE(QApplication::clipboard()->text().split(QLatin1Char('\n')), expected);
    }

    // A result too large to show in one go reaches the memo piece by piece: the first lines at once,
    // the caret and the view staying at the top while the rest arrives, and a new search or a new
    // showing replacing whatever of the old result had not arrived yet.
    void largeResultArrivesWholeWhileTheTopStays()
    {
        QStringList many;
        QStringList expected;
        for (int i = 0; i < 40'000; ++i) {
            many << QStringLiteral("slovo%1|vuvo").arg(i);
            expected << QStringLiteral("slovo%1 - vuvo").arg(i);
        }
        m_dictionary->ClearDictionary();
        m_dictionary->appendForward(many);
        search("vuvo");
        QCOMPARE(m_form->Label3->text(), countHeading(40'000));
        QCOMPARE(memoLines().first(), expected.first());
        QTRY_VERIFY(!m_form->isShowingResult());
        QCOMPARE(memoLines(), expected);
        QCOMPARE(m_form->Memo1->verticalScrollBar()->value(), 0);
        QCOMPARE(m_form->Memo1->textCursor().position(), 0);

        search("vuvo");
        QVERIFY(m_form->isShowingResult());
        search("slovo3999");
        QVERIFY(!m_form->isShowingResult());
        QCOMPARE(memoLines(),
            (QStringList { "slovo3999 - vuvo", "slovo39990 - vuvo", "slovo39991 - vuvo", "slovo39992 - vuvo",
                "slovo39993 - vuvo", "slovo39994 - vuvo", "slovo39995 - vuvo", "slovo39996 - vuvo",
                "slovo39997 - vuvo", "slovo39998 - vuvo", "slovo39999 - vuvo" }));

        search("vuvo");
        QVERIFY(m_form->isShowingResult());
        reshow();
        QVERIFY(!m_form->isShowingResult());
        QVERIFY(m_form->Memo1->toPlainText().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(m_form->Memo1->toPlainText().isEmpty());
    }

    void showsFirstLineAtTop()
    {
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many << QStringLiteral("slovo%1|vuvo").arg(i);
        m_dictionary->appendForward(many);
        search("vuvo");
        QScrollBar *bar = m_form->Memo1->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        m_form->Memo1->moveCursor(QTextCursor::End, QTextCursor::KeepAnchor);

        search("vuvo");
        QCOMPARE(bar->value(), 0);
        const QTextCursor caret = m_form->Memo1->textCursor();
        QCOMPARE(caret.position(), 0);
        QVERIFY(!caret.hasSelection());
        QCOMPARE(memoLines().first(), QStringLiteral("slovo0 - vuvo"));
    }

    void enterSearches_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }

    void enterSearches()
    {
        QFETCH(int, key);
        m_form->Edit1->setText("lup");
        QTest::keyClick(m_form->Edit1, Qt::Key(key));
        QCOMPARE(memoLines(), QStringList { "dva  mezery - lup" });
        QVERIFY(m_form->isVisible());
    }

    void heldEnterRepeatsTheSearch()
    {
        m_form->Edit1->setText("lup");
        QTest::sendKeyEvent(QTest::Press, m_form->Edit1, Qt::Key_Return, '\r', Qt::NoModifier);
        QCOMPARE(m_form->Label3->text(), countHeading(1));

        m_dictionary->appendForward({ "lupen|list" });
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(m_form->Edit1, &repeated);
        QCOMPARE(m_form->Label3->text(), countHeading(2));
        QTest::sendKeyEvent(QTest::Release, m_form->Edit1, Qt::Key_Return, '\r', Qt::NoModifier);
    }

    void opensWithDefaultsWithoutSettings()
    {
        QVERIFY(!QFile::exists(SettingsPath()));
        QCOMPARE(m_form->pos(), QPoint(306, 65));
        QVERIFY(!m_form->CheckBox1->isChecked());
        QVERIFY(!m_form->CheckBox2->isChecked());
        QCOMPARE(m_form->CheckBox2->text(), QStringLiteral("Ignorovat diakritiku"));
        QVERIFY(m_form->RadioButton1->isChecked());
        QVERIFY(!m_form->RadioButton2->isChecked());
        QCOMPARE(m_form->Label3->text(), kHeading);
    }

    void closeSavesPlacementAndOptions_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Zpět") << true;
        QTest::newRow("closed by the desktop") << false;
    }

    void closeSavesPlacementAndOptions()
    {
        QFETCH(bool, byButton);

        m_form->move(412, 233);
        m_form->CheckBox1->setChecked(true);
        m_form->CheckBox2->setChecked(true);
        m_form->RadioButton2->setChecked(true);
        if (byButton)
            QTest::mouseClick(m_form->LbSpeedButton1, Qt::LeftButton);
        else
            m_form->close();
        QVERIFY(!m_form->isVisible());

        QCOMPARE(ReadIntegerSetting("Pozice", "VYTop", 0), 233);
        QCOMPARE(ReadIntegerSetting("Pozice", "VYLeft", 0), 412);
        QCOMPARE(ReadBoolSetting("Find", "mvp", false), true);
        QCOMPARE(ReadBoolSetting("Find", "sort", true), false);
        QCOMPARE(ReadBoolSetting("Find", "bezdiakritiky", false), true);

        // A new start of the program: a new window reading the same file.
        TForm5 next(m_dictionary);
        next.show();
        QCOMPARE(next.pos(), QPoint(412, 233));
        QVERIFY(next.CheckBox1->isChecked());
        QVERIFY(next.CheckBox2->isChecked());
        QVERIFY(next.RadioButton2->isChecked());
    }

    void eachShowingRestoresSettingsAndClears()
    {
        search("pes");
        m_form->hide();
        writeSettings(
            "[Pozice]\r\nVYTop=40\r\nVYLeft=50\r\n[Find]\r\nmvp=1\r\nsort=0\r\nbezdiakritiky=1\r\n");
        m_form->show();
        QVERIFY(m_form->CheckBox2->isChecked());

        QCOMPARE(m_form->pos(), QPoint(50, 40));
        QVERIFY(m_form->CheckBox1->isChecked());
        QVERIFY(m_form->RadioButton2->isChecked());
        QVERIFY(m_form->Edit1->text().isEmpty());
        QVERIFY(m_form->Memo1->toPlainText().isEmpty());
        QCOMPARE(m_form->Label3->text(), kHeading);
    }

    void optionChangeWaitsForTheNextSearch()
    {
        search("kul");
        m_form->RadioButton2->setChecked(true);
        QCOMPARE(memoLines(), QStringList { "Čepice - kulich" });
        search("kul");
        QCOMPARE(memoLines(), QStringList { "kulich - Čepice" });
    }

    void failedSettingsWriteStillCloses()
    {
        writeSettings("[Find]\r\nmvp=0\r\n");
        QVERIFY(QFile::setPermissions(
            SettingsPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        auto seen = answerNextBox("OK");
        QTest::mouseClick(m_form->LbSpeedButton1, Qt::LeftButton);

        QVERIFY(!m_form->isVisible());
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("Vuvedida Vizadoz 3.0"));
        QCOMPARE(seen->text, QStringLiteral("Unable to write to %1.").arg(SettingsPath()));
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->buttons, QStringList { "OK" });
    }
};

QTEST_MAIN(TestSearchDialog)
#include "test_search_dialog.moc"
