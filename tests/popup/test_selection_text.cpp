// What a selection made in another program is cut to before it is looked up.
#include <QTest>

#include "popup/selection_text.h"

class TestSelectionText : public QObject
{
    Q_OBJECT

private slots:
    void cutsToTheWordMeant_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("looked");
        QTest::newRow("a word") << "kos"
                                << "kos";
        QTest::newRow("white space around, as a double click takes it") << "  kos \n"
                                                                        << "kos";
        QTest::newRow("full stop and comma") << "kos."
                                             << "kos";
        QTest::newRow("Czech quotes and a bracket") << "(„Pes“),"
                                                    << "Pes";
        QTest::newRow("a question in Spanish marks") << "¿qué?"
                                                     << "qué";
        QTest::newRow("diacritics kept") << "žluťoučký!"
                                         << "žluťoučký";
        QTest::newRow("a hyphen inside a word stays") << "-černo-bílý-"
                                                      << "černo-bílý";
        QTest::newRow("an ampersand inside a word stays") << "rock&roll!"
                                                          << "rock&roll";
        QTest::newRow("an apostrophe inside stays, quotes go") << "'rock'n'roll'"
                                                               << "rock'n'roll";
        QTest::newRow("two words") << " Dobrý den! "
                                   << "Dobrý den";
        QTest::newRow("a line break of a wrapped paragraph") << "dobrý\r\n  den"
                                                             << "dobrý den";
        QTest::newRow("tabs between words") << "dobrý\t\tden"
                                            << "dobrý den";
        QTest::newRow("a whole line: the first three words") << "Pes štěká, kočka mňouká a kos zpívá."
                                                             << "Pes štěká, kočka";
        QTest::newRow("a dash alone is no word") << "pes – hafan – čokl – kos"
                                                 << "pes hafan čokl";
        QTest::newRow("a number") << "(1250)"
                                  << "1250";
        QTest::newRow("punctuation only") << " ... ?! "
                                          << "";
        QTest::newRow("white space only") << " \t\n "
                                          << "";
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("non-breaking spaces around") << QString::fromUtf8("\u00a0kos\u00a0") << "kos";
    }

    void cutsToTheWordMeant()
    {
        QFETCH(QString, selected);
        QFETCH(QString, looked);
        QCOMPARE(selection_text::lookupText(selected), looked);
    }

    void aPageSelectedIsCutToItsBeginning()
    {
        QString page = QStringLiteral("kost");
        for (int i = 0; i < 100000; ++i)
            page += QStringLiteral(" slovo");
        QCOMPARE(selection_text::lookupText(page), QStringLiteral("kost slovo slovo"));
        // A first word longer than the part looked at is cut with it.
        QCOMPARE(
            selection_text::lookupText(QString(1000, QLatin1Char('a'))).size(), selection_text::kMaxLength);
    }
};

QTEST_GUILESS_MAIN(TestSelectionText)
#include "test_selection_text.moc"
