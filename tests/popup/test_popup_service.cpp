// The popup of the copy that holds the dictionary, as the session bus asks for it: the clipboard's word
// when nothing is selected, the main window opened on a pair, and a hidden copy that stays while its
// popup is read.
#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "app/main_window.h"
#include "app/window_on_desktop.h"
#include "core/dictionary_core.h"
#include "desktop/desktop_service.h"
#include "dictionary/loaded_dictionary.h"
#include "popup/popup_lookup.h"
#include "popup/popup_service.h"
#include "support/dictionary_fixture.h"
#include "support/test_folder.h"
#include "widgets/do_rovu_label.h"
#include "widgets/simple_combo_box.h"

// Builds the service, the hidden main window and the popup in one process and calls showSelection
// directly, so the tests need no request over the bus.
class TestPopupService : public QObject
{
    Q_OBJECT

private slots:
    // The order follows the dependencies: the window takes a bare pointer to the dictionary, and
    // the service and the lookup work on the window's core.
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kos|ptáček", "pes|hafan", "pesan|čokl" });
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_window = std::make_unique<TForm1>(m_dictionary.get());
        m_onDesktop = std::make_unique<WindowOnDesktop>(*m_window);
        // The 400 ms are the idle time after which a hidden copy reports that it may leave. The
        // wait of 1200 ms in the last test is measured against it, so change the two together.
        m_service = std::make_unique<DesktopService>(m_window->core(), m_onDesktop.get(),
            QDBusConnection(QString()), true, std::chrono::milliseconds(400));
        m_lookup = std::make_unique<DictionaryPopupLookup>(m_window->core().lookup());
        m_popups = std::make_unique<PopupService>(*m_service, *m_lookup);
    }

    // The reverse of init, so nothing outlives the object it points to.
    void cleanup()
    {
        m_popups.reset();
        m_lookup.reset();
        m_service.reset();
        m_onDesktop.reset();
        m_window.reset();
        m_dictionary.reset();
        m_folder.reset();
    }

    void enterOnARudlecPairOpensTheRightPane()
    {
        // The mouse selection is emptied so that the word has to come from the clipboard, which is
        // a separate store; setText without a mode writes to the clipboard.
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        QGuiApplication::clipboard()->setText(QStringLiteral(" „hafan“ "));
        m_popups->showSelection();
        LookupPopup *popup = m_popups->popup();
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        // The spaces and the Czech quotes around the word are gone by the time it is looked up.
        QCOMPARE(popup->headingLabel()->text(), QStringLiteral("hafan"));
        QCOMPARE(popup->sideLists().size(), 1);
        QCOMPARE(popup->sideLists().at(0)->item(0)->text(), QStringLiteral("hafan - pes"));
        // The popup alone does not bring up the main window; that happens only after Enter.
        QVERIFY(!m_window->isVisible());

        QTest::keyClick(popup->sideLists().at(0), Qt::Key_Return);
        QTRY_VERIFY(m_window->isVisible());
        // hafan is a Rudlec word, so it lands in the right pane's box with its Czech pair pes
        // beside it.
        QCOMPARE(m_window->ComboBox2->text(), QStringLiteral("hafan"));
        QCOMPARE(m_window->LabelCZ2->text(), QStringLiteral("pes"));
        // The service reports no popup once it has gone, which can take a turn of the event loop.
        QTRY_VERIFY(!m_popups->popup());
    }

    void aHiddenCopyStaysWhileItsPopupIsOpen()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("kos"));
        // Both spies are set before the popup opens, so that an idle signal sent too early would
        // be caught.
        QSignalSpy left(m_service.get(), &DesktopService::idleTimeElapsed);
        QSignalSpy closed(m_popups.get(), &PopupService::popupClosed);
        m_popups->showSelection();
        QVERIFY(QTest::qWaitForWindowExposed(m_popups->popup()));
        // Thrice the idle time with the popup open.
        QVERIFY(!left.wait(1200));
        QTest::keyClick(m_popups->popup(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        // The argument is false because Escape closed the popup without opening a word.
        QCOMPARE(closed.at(0).at(0).toBool(), false);
        // With the popup gone the idle time runs out after all. wait returns as soon as the signal
        // comes, so the 30 seconds are only an upper limit for a slow machine.
        QVERIFY(left.wait(30000));
    }

private:
    // Declared in the order of creation, so that even without cleanup they would be destroyed from
    // the last to the first.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_window;
    std::unique_ptr<WindowOnDesktop> m_onDesktop;
    std::unique_ptr<DesktopService> m_service;
    std::unique_ptr<DictionaryPopupLookup> m_lookup;
    std::unique_ptr<PopupService> m_popups;
};

// The main window, the popup and the clipboard need a full QApplication.
QTEST_MAIN(TestPopupService)
#include "test_popup_service.moc"
