#include <QTest>

#include "about/update_list.h"

namespace {

QString repeat(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

} // namespace

class TestUpdateList : public QObject
{
    Q_OBJECT

private slots:
    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("CR LF") << QByteArray("a=1\r\nb=2") << QStringList { "a=1", "b=2" };
        QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc") << QStringList { "a", "b", "c" };
        QTest::newRow("final line end") << QByteArray("a\r\n") << QStringList { "a" };
        QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList { "" };
        QTest::newRow("empty text") << QByteArray() << QStringList {};
        QTest::newRow("NUL first") << QByteArray("\0a=1", 4) << QStringList {};
        QTest::newRow("NUL ends the text") << QByteArray("a=1\0\r\nb=2", 9) << QStringList { "a=1" };
        QTest::newRow("windows-1250")
            << QByteArray("item0=\xc8\x65sk\xe1 verze") << QStringList { "item0=Česká verze" };
    }

    void splitsLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(update_list::splitLines(bytes), lines);
    }

    void testsOnlyTheFirstLineFor404_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("notFound");

        QTest::newRow("status line") << QStringList { "404 Not Found" } << true;
        QTest::newRow("inside a number") << QStringList { "Verze z 14042026", "item0=x" } << true;
        QTest::newRow("inside a caption") << QStringList { "item0=Chyba404" } << true;
        QTest::newRow("second line") << QStringList { "[Vuvedida]", "item0=404" } << false;
        QTest::newRow("4 0 4 apart") << QStringList { "4 04" } << false;
        QTest::newRow("no line") << QStringList {} << false;
    }

    void testsOnlyTheFirstLineFor404()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, notFound);
        QCOMPARE(update_list::reportsNotFound(lines), notFound);
    }

    void looksUpValues_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        QTest::newRow("plain") << QStringList { "item0=Novinky" } << "item0"
                               << "Novinky";
        QTest::newRow("key in capitals") << QStringList { "ITEM0=Novinky" } << "item0"
                                         << "Novinky";
        QTest::newRow("blank before =") << QStringList { "item0 =Novinky" } << "item0"
                                        << "";
        QTest::newRow("blank after = kept") << QStringList { "item0= Novinky " } << "item0"
                                            << " Novinky ";
        QTest::newRow("first of two") << QStringList { "item0=první", "item0=druhý" } << "item0"
                                      << "první";
        QTest::newRow("further = kept") << QStringList { "item0=a=b=c" } << "item0"
                                        << "a=b=c";
        QTest::newRow("empty value") << QStringList { "item0=", "item0=x" } << "item0"
                                     << "";
        QTest::newRow("line without =") << QStringList { "item0", "x=y" } << "item0"
                                        << "";
        QTest::newRow("absent") << QStringList { "item1=x" } << "item0"
                                << "";
        QTest::newRow("longer name") << QStringList { "item01=x" } << "item0"
                                     << "";
    }

    void looksUpValues()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(update_list::value(lines, key), value);
    }

    void splitsLinks_data()
    {
        QTest::addColumn<QString>("linkValue");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("url");

        QTest::newRow("plain") << "Nová verze|http://example.org/a"
                               << "Nová verze"
                               << "http://example.org/a";
        QTest::newRow("trimmed") << " \tNová verze  |  http://example.org/a \t"
                                 << "Nová verze"
                                 << "http://example.org/a";
        QTest::newRow("empty caption") << "|http://example.org/a"
                                       << ""
                                       << "http://example.org/a";
        QTest::newRow("empty URL") << "Nová verze|"
                                   << "Nová verze"
                                   << "";
        QTest::newRow("= and | stay in the URL") << "x|http://e.org/?a=b|c"
                                                 << "x"
                                                 << "http://e.org/?a=b|c";
        QTest::newRow("URL cut at 128") << "x|" + repeat('a', 128) + "TAIL"
                                        << "x" << repeat('a', 128);
        QTest::newRow("leading blanks count") << "x|   " + repeat('a', 130) << "x" << repeat('a', 125);
        QTest::newRow("cut, then trimmed") << "x|" + repeat('a', 126) + "  b"
                                           << "x" << repeat('a', 126);
        QTest::newRow("no-break space stays") << "\u00a0x|y"
                                              << "\u00a0x"
                                              << "y";
    }

    void splitsLinks()
    {
        QFETCH(QString, linkValue);
        QFETCH(QString, caption);
        QFETCH(QString, url);

        const update_list::Link link = update_list::splitLink(linkValue);
        QCOMPARE(link.caption, caption);
        QCOMPARE(link.url, url);
    }

    void buildsHeadings()
    {
        const QStringList lines {
            "[Vuvedida]",
            "item2= Stažení ",
            "subitem2-9=Poslední|mailto:a@b.cz",
            "subitem2-0=Bez svislice",
            "subitem2-1=",
            "item0=Novinky",
            "subitem0-1=Druhý|http://e.org/2",
            "subitem0-0=První|http://e.org/1",
            "subitem0-10=Dvouciferný|http://e.org/10",
            "item1=",
            "subitem1-0=Skrytý|http://e.org/hidden",
            "item10=Dvouciferný nadpis",
            "subitem3-0=Bez nadpisu|http://e.org/3",
        };
        const std::vector<update_list::Heading> headings = update_list::headings(lines);
        QCOMPARE(headings.size(), size_t(2));
        QCOMPARE(headings[0].caption, QStringLiteral("Novinky"));
        QCOMPARE(headings[0].links.size(), size_t(2));
        QCOMPARE(headings[0].links[0].caption, QStringLiteral("První"));
        QCOMPARE(headings[0].links[1].url, QStringLiteral("http://e.org/2"));
        QCOMPARE(headings[1].caption, QStringLiteral(" Stažení "));
        QCOMPARE(headings[1].links.size(), size_t(1));
        QCOMPARE(headings[1].links[0].url, QStringLiteral("mailto:a@b.cz"));
    }

    void opensOnlyWebAndMailLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");

        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("HTTPS in capitals") << "HTTPS://example.org/" << true;
        QTest::newRow("mailto") << "MailTo:velkoran@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("absolute path") << "/usr/bin/xterm" << false;
        QTest::newRow("drive path") << "C:\\Windows\\system32\\calc.exe" << false;
        QTest::newRow("relative path") << "Help/readme.htm" << false;
        QTest::newRow("scheme-like prefix") << "httpx://example.org" << false;
        QTest::newRow("empty") << "" << false;
    }

    void opensOnlyWebAndMailLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(update_list::isOpenableUrl(url), openable);
    }
};

QTEST_GUILESS_MAIN(TestUpdateList)
#include "test_update_list.moc"
