#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "about/about_window.h"
#include "about/canned_http_server.h"
#include "about/recording_opener.h"
#include "storage/settings/settings.h"
#include "storage/text/windows1250.h"
#include "support/fake_dictionary.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"

namespace {

const QString kConnectionFailed = QStringLiteral("CHYBA: Spojení selhalo, zkontrolujte připojení.");
const QString kNotFound = QStringLiteral("CHYBA: Vzdálený objekt nenalezen.");
const QString kDone = QStringLiteral("Výsledek:");
const QString kListNotSaved = QStringLiteral("CHYBA: Seznam aktualizací nelze uložit.");

// Sets an environment variable for the life of the object; a null value unsets it.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_previous(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

QByteArray listText(const QStringList &lines)
{
    return windows1250::encode(lines.join(QStringLiteral("\r\n"))).value();
}

const QString kLongUrl = QStringLiteral("http://example.org/") + QString(131, QLatin1Char('x'));

// A list with every kind of entry the format allows, well formed or not.
const QStringList kGoodList {
    "[Vuvedida Vizadoz]",
    "item0=Novinky",
    "subitem0-0=Nová verze 3.1|http://example.org/download/vuvedida31.zip",
    "subitem0-1=Bez svislice http://example.org/none",
    "subitem0-2=|http://example.org/bez-popisu",
    "subitem0-3=Prázdná adresa|",
    "SUBITEM0-4=  Velká písmena  |  https://example.org/?a=b|c  ",
    "subitem0-5=Dlouhá|" + kLongUrl,
    "subitem0-6 =Mezera před rovnítkem|http://example.org/blank",
    "item0=Druhý nadpis se stejným klíčem",
    "subitem0-0=Druhý odkaz se stejným klíčem|http://example.org/dup",
    "item1=",
    "subitem1-0=Skrytý|http://example.org/hidden",
    "ITEM3= Stažení ",
    "subitem3-9=Napište nám|mailto:velkoran@example.org",
    "item10=Dvouciferný nadpis",
    "subitem0-10=Dvouciferný odkaz|http://example.org/10",
};

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private:
    TestFolder *m_folder = nullptr;
    CannedHttpServer *m_server = nullptr;
    FakeDictionary *m_dictionary = nullptr;
    RecordingOpener *m_opener = nullptr;
    TAboutForm *m_form = nullptr;

    QString listFile() const { return m_folder->filePath(QStringLiteral("rsupdate.inf")); }
    QString serverAddress() const { return QStringLiteral("http://") + m_server->host(); }

    void pointUpdateHostAt(const QString &host)
    {
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Web]\r\nUpdateHost=" + host.toLatin1() + "\r\n");
    }
    void check() { QTest::mouseClick(m_form->LbSpeedButton2, Qt::LeftButton); }
    void checkWithGoodList()
    {
        m_server->answerWith(CannedHttpServer::response(200, listText(kGoodList)));
        check();
        QCOMPARE(m_form->Label6->text(), kDone);
    }
    QStringList captions(QTreeWidgetItem *parent) const
    {
        QStringList result;
        for (int i = 0; i < parent->childCount(); ++i)
            result << parent->child(i)->text(0);
        return result;
    }
    QStringList headingCaptions() const { return captions(m_form->TreeView1->invisibleRootItem()); }
    QStringList folderFiles() const
    {
        return QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    void clickItem(QTreeWidgetItem *item)
    {
        m_form->TreeView1->scrollToItem(item);
        const QRect rect = m_form->TreeView1->visualItemRect(item);
        QVERIFY(rect.isValid());
        QTest::mouseClick(m_form->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // A list with one heading and one link to url; returns the link node after a check.
    QTreeWidgetItem *checkWithOneLink(const QString &url)
    {
        m_server->answerWith(
            CannedHttpServer::response(200, listText({ "item0=Odkazy", "subitem0-0=Odkaz|" + url })));
        check();
        if (m_form->TreeView1->topLevelItemCount() != 1)
            return nullptr;
        QTreeWidgetItem *heading = m_form->TreeView1->topLevelItem(0);
        heading->setExpanded(true);
        return heading->child(0);
    }

private slots:
    void init()
    {
        m_folder = new TestFolder;
        m_server = new CannedHttpServer;
        pointUpdateHostAt(m_server->host());
        m_dictionary = new FakeDictionary({ "pes|hafan" });
        m_opener = new RecordingOpener;
        m_form = new TAboutForm(m_dictionary, m_opener);
        m_form->setDownloadOptions(HttpDownloadOptions {
            std::chrono::milliseconds(3000), std::chrono::milliseconds(5000), qint64(1) << 20 });
        m_form->show();
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet2);
    }

    void cleanup()
    {
        delete m_form;
        delete m_opener;
        delete m_dictionary;
        delete m_server;
        delete m_folder;
    }

    void buildsTheTreeFromTheList()
    {
        checkWithGoodList();

        QCOMPARE(m_form->UpdateUrl, serverAddress() + "/download/rsupdate.inf");
        const QList<QByteArray> requests = m_server->requests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().startsWith("GET /download/rsupdate.inf HTTP/1.1\r\n"));
        QCOMPARE(m_form->UpdateLines, kGoodList);

        QCOMPARE(headingCaptions(), (QStringList { "Novinky", " Stažení " }));
        QTreeWidgetItem *news = m_form->TreeView1->topLevelItem(0);
        QTreeWidgetItem *downloads = m_form->TreeView1->topLevelItem(1);
        QCOMPARE(captions(news),
            (QStringList { "Nová verze 3.1", "", "Prázdná adresa", "Velká písmena", "Dlouhá" }));
        QCOMPARE(captions(downloads), QStringList { "Napište nám" });
        QVERIFY(!news->isExpanded());
        QVERIFY(!downloads->isExpanded());

        const QStringList urls { "http://example.org/download/vuvedida31.zip",
            "http://example.org/bez-popisu", "", "https://example.org/?a=b|c", kLongUrl.left(128),
            "mailto:velkoran@example.org" };
        QCOMPARE(m_form->LinkUrls, urls);
        QStringList urlsOfNodes;
        for (QTreeWidgetItem *heading : { news, downloads }) {
            for (int i = 0; i < heading->childCount(); ++i)
                urlsOfNodes << m_form->LinkUrls.value(heading->child(i)->data(0, Qt::UserRole).toInt(), "?");
        }
        QCOMPARE(urlsOfNodes, urls);

        QVERIFY(!QFile::exists(listFile()));
    }

    void showsProgressBeforeTheDownload()
    {
        checkWithGoodList();

        QString status;
        int headings = -1;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        // Runs when the check lets pending events through, just before it starts to download.
        QTimer::singleShot(0, m_form, [&] {
            status = m_form->Label6->text();
            headings = m_form->TreeView1->topLevelItemCount();
            if (QApplication::overrideCursor())
                cursor = QApplication::overrideCursor()->shape();
        });
        checkWithGoodList();

        QCOMPARE(status, "Připojuje se k " + serverAddress());
        QCOMPARE(headings, 0);
        QCOMPARE(cursor, Qt::WaitCursor);
        QVERIFY(!QApplication::overrideCursor());
    }

    void keepsTheListWhenTheServerSays404_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("error page") << QStringList { "404 Not Found", "item0=Novinky",
            "subitem0-0=A|http://e.org" };
        QTest::newRow("inside a date") << QStringList { "Seznam z 14042026", "item0=Novinky" };
    }

    void keepsTheListWhenTheServerSays404()
    {
        QFETCH(QStringList, lines);

        checkWithGoodList();
        const qsizetype linksBefore = m_form->LinkUrls.size();
        m_server->answerWith(CannedHttpServer::response(200, listText(lines)));
        check();

        QCOMPARE(m_form->Label6->text(), kNotFound);
        QCOMPARE(m_form->TreeView1->topLevelItemCount(), 0);
        QCOMPARE(m_form->LinkUrls.size(), linksBefore);
        QFile kept(listFile());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), listText(lines));
        kept.close();

        // The next check overwrites the kept file and removes it once read.
        checkWithGoodList();
        QVERIFY(!QFile::exists(listFile()));
    }

    void onlyTheFirstLineIsTestedFor404()
    {
        m_server->answerWith(CannedHttpServer::response(200, listText({ "[Vuvedida]", "item0=Chyba 404" })));
        check();
        QCOMPARE(m_form->Label6->text(), kDone);
        QCOMPARE(headingCaptions(), QStringList { "Chyba 404" });
    }

    void failedDownloadEmptiesTheTreeAndLeavesNoFile_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("how");

        const QByteArray list = listText(kGoodList);
        QTest::newRow("HTTP 404 status") << CannedHttpServer::response(404, list) << "answer";
        QTest::newRow("HTTP 500 status") << CannedHttpServer::response(500, list) << "answer";
        QTest::newRow("empty body") << CannedHttpServer::response(200, QByteArray()) << "answer";
        QTest::newRow("body starting with NUL")
            << CannedHttpServer::response(200, QByteArray(1, '\0') + list) << "answer";
        QTest::newRow("body over the cap")
            << CannedHttpServer::response(200, list + QByteArray((1 << 20) - list.size() + 1, 'x'))
            << "answer";
        QTest::newRow("body over the cap, length not declared")
            << CannedHttpServer::responseWithoutLength(list + QByteArray(3 << 20, 'x')) << "answer";
        QTest::newRow("not HTTP") << QByteArray("item0=Novinky\r\n") << "answer";
        QTest::newRow("connection refused") << QByteArray() << "refuse";
        QTest::newRow("server never answers") << QByteArray() << "silence";
    }

    void failedDownloadEmptiesTheTreeAndLeavesNoFile()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, how);

        checkWithGoodList();
        QVERIFY(m_form->TreeView1->topLevelItemCount() > 0);
        const QStringList linksBefore = m_form->LinkUrls;

        if (how == "answer") {
            m_server->answerWith(answer);
        } else if (how == "silence") {
            m_server->stayUnanswering();
            m_form->setDownloadOptions(HttpDownloadOptions {
                std::chrono::milliseconds(3000), std::chrono::milliseconds(300), qint64(1) << 20 });
        } else {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 closedPort = probe.serverPort();
            probe.close();
            pointUpdateHostAt(QStringLiteral("127.0.0.1:%1").arg(closedPort));
        }
        check();

        QCOMPARE(m_form->Label6->text(), kConnectionFailed);
        QCOMPARE(m_form->TreeView1->topLevelItemCount(), 0);
        QCOMPARE(m_form->LinkUrls, linksBefore);
        QCOMPARE(folderFiles(), QStringList { "data.ini" });
    }

    void aLinkNamedLikeTheListIsReplacedNotWrittenThrough_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("listKept"); // the downloaded list stays at the name afterwards

        QTest::newRow("a list") << listText(kGoodList) << kDone << false;
        QTest::newRow("404") << QByteArray("404 Not Found\r\n") << kNotFound << true;
    }
    void aLinkNamedLikeTheListIsReplacedNotWrittenThrough()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        QFETCH(bool, listKept);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("important"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
        file.close();
        QVERIFY(QFile::link(target, listFile()));

        m_server->answerWith(CannedHttpServer::response(200, body));
        check();

        QCOMPARE(m_form->Label6->text(), status);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me\n"));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "important" });
        const QFileInfo list(listFile());
        if (listKept) {
            QVERIFY(!list.isSymLink());
            QVERIFY(list.isFile());
            QFile kept(listFile());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), body);
        } else {
            QVERIFY(!list.exists() && !list.isSymLink());
        }
    }

    void aListThatCannotBeStoredIsNotAConnectionFailure()
    {
        // A folder in the list's place takes no file, whoever runs the test.
        QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("rsupdate.inf/inside"))));
        m_server->answerWith(CannedHttpServer::response(200, listText(kGoodList)));
        check();

        QCOMPARE(m_form->Label6->text(), kListNotSaved);
        QVERIFY2(
            m_form->Label6->toolTip().startsWith(QStringLiteral("Umístění: ") + listFile() + "\nPříčina: "),
            qPrintable(m_form->Label6->toolTip()));
        QCOMPARE(m_form->TreeView1->topLevelItemCount(), 0);
        QCOMPARE(folderFiles(), QStringList { "data.ini" });
    }

    void theSystemProxyIsUsed()
    {
        // The update server's name does not resolve; only the proxy of the environment reaches it.
        pointUpdateHostAt(QStringLiteral("vuvedida-update.invalid"));
        const QByteArray proxy = QByteArrayLiteral("http://") + m_server->host().toLatin1();
        ScopedVariable httpProxy("http_proxy", proxy);
        ScopedVariable allProxy("ALL_PROXY", QByteArray());
        ScopedVariable noProxy("no_proxy", QByteArray());
        ScopedVariable noProxyUpper("NO_PROXY", QByteArray());

        checkWithGoodList();

        const QList<QByteArray> requests = m_server->requests();
        QCOMPARE(requests.size(), 1);
        QVERIFY2(requests.first().startsWith(
                     "GET http://vuvedida-update.invalid/download/rsupdate.inf HTTP/1.1\r\n"),
            requests.first().constData());
    }

    void aFailedConnectionSaysWhy()
    {
        m_server->answerWith(CannedHttpServer::response(500, "broken"));
        check();
        QCOMPARE(m_form->Label6->text(), kConnectionFailed);
        QVERIFY2(
            m_form->Label6->toolTip().contains(QStringLiteral("500")), qPrintable(m_form->Label6->toolTip()));
    }

    void readsABodyOfExactlyTheCap()
    {
        const QByteArray list = listText({ "item0=Novinky", "subitem0-0=A|http://e.org", "" });
        m_server->answerWith(
            CannedHttpServer::response(200, list + QByteArray((1 << 20) - list.size(), ' ')));
        check();
        QCOMPARE(m_form->Label6->text(), kDone);
        QCOMPARE(headingCaptions(), QStringList { "Novinky" });
    }

    void opensOnlyWebAndMailLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");

        QTest::newRow("http") << "http://example.org/novinky.htm" << true;
        QTest::newRow("HTTPS in capitals") << "HTTPS://example.org/" << true;
        QTest::newRow("mailto") << "mailto:velkoran@example.org?subject=Ahoj" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("path") << "/usr/bin/xterm" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }

    void opensOnlyWebAndMailLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);

        QTreeWidgetItem *link = checkWithOneLink(url);
        QVERIFY(link);
        clickItem(link);
        QCOMPARE(m_opener->urls, opened ? QStringList { url } : QStringList {});
        QVERIFY(m_form->TreeView1->selectedItems().isEmpty());
    }

    void sameLinkOpensAgain()
    {
        QTreeWidgetItem *link = checkWithOneLink("http://example.org/");
        QVERIFY(link);
        clickItem(link);
        clickItem(link);
        QCOMPARE(m_opener->urls, (QStringList { "http://example.org/", "http://example.org/" }));
    }

    void keysOpenLinks_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void keysOpenLinks()
    {
        QFETCH(int, key);
        QTreeWidgetItem *link = checkWithOneLink("http://example.org/");
        QVERIFY(link);
        QTreeWidgetItem *heading = link->parent();
        m_form->TreeView1->setFocus();
        m_form->TreeView1->setCurrentItem(heading);
        // On a heading the key opens nothing.
        QTest::keyClick(m_form->TreeView1, Qt::Key(key));
        QVERIFY(m_opener->urls.isEmpty());
        QTest::keyClick(m_form->TreeView1, Qt::Key_Down);
        QCOMPARE(m_form->TreeView1->currentItem(), link);
        QTest::keyClick(m_form->TreeView1, Qt::Key(key));
        QTest::keyClick(m_form->TreeView1, Qt::Key(key));
        QCOMPARE(m_opener->urls, (QStringList { "http://example.org/", "http://example.org/" }));
        QVERIFY(m_form->TreeView1->selectedItems().isEmpty());
    }

    void updateKeyChecksFromAnyPage()
    {
        m_server->answerWith(CannedHttpServer::response(200, listText(kGoodList)));
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet1);
        QTest::keyClick(m_form, Qt::Key_F5);
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QCOMPARE(m_form->Label6->text(), kDone);
    }

    void headingsAndEmptyLinksOpenNothing()
    {
        checkWithGoodList();
        QTreeWidgetItem *news = m_form->TreeView1->topLevelItem(0);
        clickItem(news);
        news->setExpanded(true);
        clickItem(news->child(2)); // "Prázdná adresa", a link without URL
        QVERIFY(m_opener->urls.isEmpty());
        QVERIFY(m_opener->documents.isEmpty());
    }

    void secondCheckAppendsNewLinks()
    {
        checkWithGoodList();
        const qsizetype first = m_form->LinkUrls.size();
        checkWithGoodList();
        QCOMPARE(m_form->LinkUrls.size(), 2 * first);
        QTreeWidgetItem *newest = m_form->TreeView1->topLevelItem(0)->child(0);
        QCOMPARE(newest->data(0, Qt::UserRole).toInt(), int(first));
        QCOMPARE(m_form->TreeView1->topLevelItemCount(), 2);
    }

    void newShowingStartsEmpty()
    {
        checkWithGoodList();
        QTest::mouseClick(m_form->LbSpeedButton1, Qt::LeftButton);
        QVERIFY(m_form->LinkUrls.isEmpty());
        m_form->show();

        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QVERIFY(m_form->Label6->text().isEmpty());
        QCOMPARE(m_form->TreeView1->topLevelItemCount(), 0);
        QVERIFY(m_form->LinkUrls.isEmpty());
        QVERIFY(m_form->UpdateLines.isEmpty());
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
