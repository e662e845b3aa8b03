#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "about/about_window.h"
#include "about/recording_opener.h"
#include "storage/settings/settings.h"
#include "storage/text/windows1250.h"
#include "support/fake_dictionary.h"
#include "support/layout_check.h"
#include "support/modal.h"
#include "support/test_folder.h"
#include "widgets/as_url_label.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/picture_label.h"

class TestAboutWindow : public QObject
{
    Q_OBJECT

private:
    TestFolder *m_folder = nullptr;
    FakeDictionary *m_dictionary = nullptr;
    RecordingOpener *m_opener = nullptr;
    TAboutForm *m_form = nullptr;

    void writeSettings(const QString &text)
    {
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(windows1250::encode(text).value());
    }
    // A new About window reading the settings as they are now.
    void recreate()
    {
        delete m_form;
        m_form = new TAboutForm(m_dictionary, m_opener);
        m_form->show();
    }
    void reshow()
    {
        QTest::mouseClick(m_form->LbSpeedButton1, Qt::LeftButton);
        QVERIFY(!m_form->isVisible());
        m_form->show();
    }
    static void hover(QWidget *widget, bool over)
    {
        if (over) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(widget, &leave);
        }
    }

private slots:
    void init()
    {
        m_folder = new TestFolder;
        m_dictionary = new FakeDictionary({ "pes|hafan", "kočka|mňau", "myš|pípí" });
        m_opener = new RecordingOpener;
        m_form = new TAboutForm(m_dictionary, m_opener);
        m_form->show();
    }

    void cleanup()
    {
        delete m_form;
        delete m_opener;
        delete m_dictionary;
        delete m_folder;
    }

    void laysOutControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("fixedSize");
        QTest::addColumn<QString>("hint");

        QTest::newRow("Image1") << "Image1" << QRect(8, 8, 273, 66) << true << "";
        QTest::newRow("PageControl1") << "PageControl1" << QRect(8, 82, 273, 231) << true << "";
        QTest::newRow("LbSpeedButton1")
            << "LbSpeedButton1" << QRect(8, 320, 273, 23) << true << "Zavřít okno";
        QTest::newRow("DoRovuLabel1") << "DoRovuLabel1" << QRect(8, 10, 124, 13) << false << "";
        QTest::newRow("Label1") << "Label1" << QRect(24, 32, 147, 13) << false << "";
        QTest::newRow("Label2") << "Label2" << QRect(24, 54, 126, 13) << false << "";
        QTest::newRow("AsUrlLabel1") << "AsUrlLabel1" << QRect(8, 78, 121, 13) << false << "Velkoran Web";
        QTest::newRow("AsUrlLabel2") << "AsUrlLabel2" << QRect(8, 100, 85, 13) << false << "Velkoran E-mail";
        QTest::newRow("Label7") << "Label7" << QRect(8, 128, 247, 33) << true << "";
        QTest::newRow("LbSpeedButton3") << "LbSpeedButton3" << QRect(8, 168, 249, 23) << true << "Nápověda";
        QTest::newRow("Memo2") << "Memo2" << QRect(6, 6, 252, 190) << true << "";
        QTest::newRow("Label8") << "Label8" << QRect(8, 10, 137, 13) << false << "";
        QTest::newRow("Label4") << "Label4" << QRect(8, 48, 249, 13) << true << "Verze databáze";
        QTest::newRow("LbSpeedButton2")
            << "LbSpeedButton2" << QRect(8, 72, 249, 23) << true << "Zjistit aktualizace na netu";
        QTest::newRow("TreeView1") << "TreeView1" << QRect(8, 124, 249, 70) << true << "";
    }

    // Labels that size themselves to their text (and the two links, for a longer maker's address)
    // keep their place and grow only as far as their text needs, inside their page.
    void laysOutControls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, fixedSize);
        QFETCH(QString, hint);

        checkControlPlace(*m_form, name, geometry, fixedSize, hint);
        if (QTest::currentTestFailed() || fixedSize)
            return;
        auto *widget = m_form->findChild<QLabel *>(name);
        QVERIFY(widget);
        QVERIFY(widget->geometry().right() < 265);
    }

    void isAFixedWindowWithoutTitleBarButtons()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("O aplikaci..."));
        QCOMPARE(m_form->size(), QSize(289, 350));
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        QCOMPARE(m_form->pos(), QPoint(306, 128));
        QVERIFY(!(m_form->windowFlags()
            & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
        QTest::mouseClick(m_form->LbSpeedButton1, Qt::LeftButton);
        QVERIFY(!m_form->isVisible());
        // Esc goes back as "Zpět" does.
        m_form->show();
        QTest::keyClick(m_form, Qt::Key_Escape);
        QVERIFY(!m_form->isVisible());
    }

    void keysPressTheButtons()
    {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet3);
        QTest::keyClick(m_form, Qt::Key_F1);
        QCOMPARE(m_opener->documents, QStringList { "Help/readme.htm" });
        // The help button's page comes forward, so the user sees what the key pressed.
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet1);
    }

    void showsBannerAndTitles()
    {
        QCOMPARE(m_form->Image1->pixmap().deviceIndependentSize(), QSizeF(273, 66));
        QCOMPARE(m_form->DoRovuLabel1->text(), QStringLiteral("Vuvedida Vizadoz 3.0"));
        QVERIFY(m_form->DoRovuLabel1->font().bold());
        QCOMPARE(m_form->Label1->text(), QStringLiteral("Velkoran - Pemsa"));
        QVERIFY(m_form->Label1->font().bold());
        QCOMPARE(m_form->Label1->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QVERIFY(!m_form->Label2->text().isEmpty());
        QVERIFY(m_form->Label2->fontMetrics().horizontalAdvance(m_form->Label2->text())
            <= m_form->Label2->width());
        QCOMPARE(m_form->Label7->text(),
            QStringLiteral("Díky všem, kteří se podíleli na tvorbě této aplikace, "
                           "hlavně na doplnění databáze novými výrazy."));
    }

    void keepsTheLastTab()
    {
        QTabWidget *tabs = m_form->PageControl1;
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Program"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Licence a šíření"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Aktualizace"));
        QCOMPARE(tabs->widget(0), m_form->TabSheet1);
        QCOMPARE(tabs->widget(1), m_form->TabSheet3);
        QCOMPARE(tabs->widget(2), m_form->TabSheet2);
        QCOMPARE(tabs->currentIndex(), 0);

        tabs->setCurrentIndex(1);
        reshow();
        QCOMPARE(tabs->currentIndex(), 1);
    }

    void showsDatabaseLine_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("line");

        QTest::newRow("no settings file") << ""
                                          << "Databáze: datum nezjištěno, počet slovíček: 3";
        QTest::newRow("no key") << "[Date]\r\nOther=1\r\n"
                                << "Databáze: datum nezjištěno, počet slovíček: 3";
        QTest::newRow("empty value") << "[Date]\r\nUpdate=\r\n"
                                     << "Databáze: , počet slovíček: 3";
        QTest::newRow("a date") << "[Date]\r\nUpdate=15. září 2026\r\n"
                                << "Databáze: 15. září 2026, počet slovíček: 3";
    }

    void showsDatabaseLine()
    {
        QFETCH(QString, settings);
        QFETCH(QString, line);

        if (!settings.isEmpty())
            writeSettings(settings);
        reshow();
        QCOMPARE(m_form->Label4->text(), line);
        QCOMPARE(m_form->Label5->text(), QStringLiteral("Verze programu: 3.0"));
    }

    void countsTheDictionaryAtEachShowing()
    {
        m_dictionary->ClearDictionary();
        reshow();
        QCOMPARE(m_form->Label4->text(), QStringLiteral("Databáze: datum nezjištěno, počet slovíček: 0"));

        m_dictionary->appendForward({ "a|b", "c|d" });
        reshow();
        QCOMPARE(m_form->Label4->text(), QStringLiteral("Databáze: datum nezjištěno, počet slovíček: 2"));
    }

    void opensTheHelpPage()
    {
        QTest::mouseClick(m_form->LbSpeedButton3, Qt::LeftButton);
        QCOMPARE(m_opener->documents, QStringList { "Help/readme.htm" });
        QVERIFY(m_opener->urls.isEmpty());
    }

    void whatTheDesktopCannotOpenIsNamedInABox_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");

        QTest::newRow("help page") << "LbSpeedButton3"
                                   << "Soubor se nepodařilo otevřít: v systému chybí program, který by ho "
                                      "zobrazil (například balíček xdg-utils)."
                                   << "Help/readme.htm";
        QTest::newRow("web link") << "AsUrlLabel1"
                                  << "Odkaz se nepodařilo otevřít: v systému chybí program, který by ho "
                                     "otevřel (například balíček xdg-utils)."
                                  << "http://pemsa.example.net/";
    }

    void whatTheDesktopCannotOpenIsNamedInABox()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, text);
        QFETCH(QString, named);
        // A document is named by its full path.
        if (!named.contains(QLatin1Char(':')))
            named = QDir::current().absoluteFilePath(named);
        writeSettings("[Web]\r\nUrl=http://pemsa.example.net/\r\n");
        recreate();
        m_opener->opens = false;

        // Read before the box is answered.
        auto selectable = std::make_shared<QString>();
        const auto seen = answerNextBoxBy([selectable](QMessageBox *box) {
            auto *detail = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            if (detail && (detail->textInteractionFlags() & Qt::TextSelectableByMouse))
                *selectable = detail->text();
            modal_detail::clickButton(QStringLiteral("OK"))(box);
        });
        QTest::mouseClick(m_form->findChild<QWidget *>(clicked), Qt::LeftButton);

        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("Vuvedida Vizadoz 3.0"));
        QCOMPARE(seen->icon, QMessageBox::Warning);
        QCOMPARE(seen->text, text);
        QCOMPARE(seen->detail.split(QLatin1Char('\n')).last(), named);
        // The address or path can be selected and copied from the box.
        QVERIFY2(selectable->endsWith(named), qPrintable(*selectable));
    }

    void linkLabelsOpenTheMakersAddresses()
    {
        writeSettings("[Web]\r\nUrl=http://pemsa.example.net/\r\nMail=pemsa@example.net\r\n");
        recreate();

        QCOMPARE(m_form->AsUrlLabel1->text(), QStringLiteral("http://pemsa.example.net/"));
        QCOMPARE(m_form->AsUrlLabel2->text(), QStringLiteral("pemsa@example.net"));
        QTest::mouseClick(m_form->AsUrlLabel1, Qt::LeftButton);
        QTest::mouseClick(m_form->AsUrlLabel2, Qt::LeftButton);
        QCOMPARE(m_opener->urls,
            (QStringList { "http://pemsa.example.net/",
                "mailto:pemsa@example.net?subject=Program Vuvedida Vizadoz 3.0" }));
    }

    // From the tabs, Tab stops on each link in turn, the focus shows on it, and Enter or Space opens
    // it as a click does.
    void linkLabelsAreReachedAndOpenedByKeys_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("url");

        const QString web = QStringLiteral("http://pemsa.example.net/");
        const QString mail = QStringLiteral("mailto:pemsa@example.net?subject=Program Vuvedida Vizadoz 3.0");
        QTest::newRow("web, Enter") << 1 << int(Qt::Key_Return) << web;
        QTest::newRow("web, Space") << 1 << int(Qt::Key_Space) << web;
        QTest::newRow("e-mail, keypad Enter") << 2 << int(Qt::Key_Enter) << mail;
        QTest::newRow("e-mail, Space") << 2 << int(Qt::Key_Space) << mail;
    }

    void linkLabelsAreReachedAndOpenedByKeys()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, url);
        writeSettings("[Web]\r\nUrl=http://pemsa.example.net/\r\nMail=pemsa@example.net\r\n");
        recreate();
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        AsUrlLabel *label = tabs == 1 ? m_form->AsUrlLabel1 : m_form->AsUrlLabel2;
        const QImage unfocused = label->grab().toImage();

        m_form->PageControl1->tabBar()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_form->PageControl1->tabBar());
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), label);
        QVERIFY(m_opener->urls.isEmpty());
        QVERIFY2(label->grab().toImage() != unfocused, "the focus does not show on the link");

        QTest::keyClick(label, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(m_opener->urls, QStringList { url });
        QCOMPARE(QApplication::focusWidget(), label);
    }

    void linkLabelsChangeLookUnderThePointer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("normalColor");

        QTest::newRow("web") << "AsUrlLabel1" << QColor(0, 0, 255);
        QTest::newRow("e-mail") << "AsUrlLabel2" << QColor(255, 0, 0);
    }

    void linkLabelsChangeLookUnderThePointer()
    {
        QFETCH(QString, name);
        QFETCH(QColor, normalColor);

        auto *label = m_form->findChild<AsUrlLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), normalColor);

        const QString caption = label->text();
        hover(label, true);
        QVERIFY(!label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(label->palette().color(QPalette::Window), QColor(236, 233, 216));
        QCOMPARE(label->text(), caption);

        hover(label, false);
        QVERIFY(label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), normalColor);
    }

    void licenceFitsTheMemo()
    {
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet3);
        QPlainTextEdit *memo = m_form->Memo2;
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::white));

        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 33);
        QCOMPARE(lines, TAboutForm::licenceLines());
        QVERIFY(lines.contains(QStringLiteral("Web: http://velkoran.test")));
        QVERIFY(lines.contains(QStringLiteral("E-mail: velkoran@example.org")));

        const int width = memo->viewport()->width() - 2 * int(memo->document()->documentMargin());
        const QFontMetrics metrics(memo->font());
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    }
};

QTEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
