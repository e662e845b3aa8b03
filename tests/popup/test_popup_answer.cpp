// What the popup says about a selection, answered from a dictionary loaded from its files.
#include <memory>

#include <QTest>

#include "core/dictionary_lookup.h"
#include "dictionary/loaded_dictionary.h"
#include "popup/popup_answer.h"
#include "support/dictionary_fixture.h"
#include "support/test_folder.h"

namespace {

using Pairs = QList<PopupLookup::Pair>;
using Side = PopupLookup::Side;

// The same words twice, words that begin alike, and more pairs than the popup shows.
const QStringList kPairs
    = { "kos|ptáček", "kost|hnát", "Kos|příjmení", "pes|hafan", "pesan|čokl", "žlutý|zlaťák", "dobrý den|čus",
          "kočka|mňau", "koleno|kolínko", "kopec|kopák", "kotel|hrnec", "kos|kosák", "kosa|sekáč" };

} // namespace

// Lets Kind be a column of the test data, which is stored in QVariants.
Q_DECLARE_METATYPE(PopupAnswer::Kind)

class TestPopupAnswer : public QObject
{
    Q_OBJECT

private slots:
    // Each object is built on the one before: folder, dictionary, lookup, popup lookup. The
    // dictionary is loaded before any lookup is made on it.
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary(kPairs);
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_dictionary->LoadDictionary();
        m_dictionaryLookup = std::make_unique<DictionaryLookup>(*m_dictionary);
        m_lookup = std::make_unique<DictionaryPopupLookup>(*m_dictionaryLookup);
    }

    // Releases in the reverse order, since each lookup holds on to the object it was built from.
    void cleanup()
    {
        m_lookup.reset();
        m_dictionaryLookup.reset();
        m_dictionary.reset();
        m_folder.reset();
    }

    void answersAsThePanesWould_data()
    {
        // czech and rudlec are the pairs expected on each side, in order; an empty list means that
        // the side must be left out of the answer.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<PopupAnswer::Kind>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<Pairs>("czech");
        QTest::addColumn<Pairs>("rudlec");
        // The order is that of kPairs and nothing else: kost from the second line comes before
        // kos|kosák from the twelfth. Capitals do not matter, so Kos is among them.
        QTest::newRow("a Czech word: its pairs in file order, the same word twice, then longer words")
            << "kos" << PopupAnswer::Kind::Found << "kos"
            << Pairs { { "kos", "ptáček" }, { "kost", "hnát" }, { "Kos", "příjmení" }, { "kos", "kosák" },
                   { "kosa", "sekáč" } }
            << Pairs { { "kosák", "kos" } };
        // The quotes and the comma are cut off, while the heading keeps the capitals as selected.
        QTest::newRow("capitals and punctuation around")
            << "„PES“," << PopupAnswer::Kind::Found << "PES"
            << Pairs { { "pes", "hafan" }, { "pesan", "čokl" } } << Pairs {};
        // Nine Czech words begin with ko, but a side shows at most five, so kopec, kotel, the
        // second kos and kosa are left out. The Rudlec side has just three and shows them all.
        QTest::newRow("a beginning shows what the pane completes it to")
            << "ko" << PopupAnswer::Kind::Found << "ko"
            << Pairs { { "kos", "ptáček" }, { "kost", "hnát" }, { "Kos", "příjmení" }, { "kočka", "mňau" },
                   { "koleno", "kolínko" } }
            << Pairs { { "kolínko", "koleno" }, { "kopák", "kopec" }, { "kosák", "kos" } };
        QTest::newRow("a Rudlec word") << "zlaťák" << PopupAnswer::Kind::Found << "zlaťák" << Pairs {}
                                       << Pairs { { "zlaťák", "žlutý" } };
        // Punctuation goes at the ends only; the space inside stays, so the two words are looked
        // up as one entry.
        QTest::newRow("two words") << "Dobrý den!" << PopupAnswer::Kind::Found << "Dobrý den"
                                   << Pairs { { "dobrý den", "čus" } } << Pairs {};
        // Two letters have changed places, and the near word is found on the Rudlec side. The kind
        // is Suggested, and the heading says that the word itself was not found.
        QTest::newRow("a misspelt word: suggestions")
            << "hafna" << PopupAnswer::Kind::Suggested << "hafna: nenalezeno. Možná:" << Pairs {}
            << Pairs { { "hafan", "pes" } };
        QTest::newRow("without diacritics: suggestions")
            << "zluty" << PopupAnswer::Kind::Suggested
            << "zluty: nenalezeno. Možná:" << Pairs { { "žlutý", "zlaťák" } } << Pairs {};
        QTest::newRow("nothing near")
            << "xqxqxq" << PopupAnswer::Kind::NotFound << "xqxqxq: nenalezeno" << Pairs {} << Pairs {};
        QTest::newRow("a character the dictionary cannot hold")
            << "日本" << PopupAnswer::Kind::NotFound << "日本: nenalezeno" << Pairs {} << Pairs {};
        // Once the spaces and the full stop are cut off nothing is left, which is a kind of its
        // own and not a failed search.
        QTest::newRow("nothing selected")
            << " . " << PopupAnswer::Kind::NothingSelected << "Nic není vybráno" << Pairs {} << Pairs {};
    }

    void answersAsThePanesWould()
    {
        QFETCH(QString, selected);
        QFETCH(PopupAnswer::Kind, kind);
        QFETCH(QString, heading);
        QFETCH(Pairs, czech);
        QFETCH(Pairs, rudlec);
        const PopupAnswer answer = answerSelection(selected, *m_lookup);
        QCOMPARE(answer.kind, kind);
        QCOMPARE(answer.heading(), heading);
        // Filled from the sections by side. A side without a section keeps its empty list, which
        // is what the rows with an empty Pairs expect.
        Pairs shownCzech;
        Pairs shownRudlec;
        Side previous = Side::Czech;
        // After the first section another may only be Rudlec following Czech. A third would find
        // previous at Rudlec and fail, so there are at most two.
        for (qsizetype i = 0; i < answer.sections.size(); ++i) {
            const PopupAnswer::Section &section = answer.sections.at(i);
            QVERIFY2(!section.pairs.isEmpty(), "a side without pairs is left out");
            QVERIFY2(
                i == 0 || (previous == Side::Czech && section.side == Side::Rudlec), "the Czech side first");
            previous = section.side;
            (section.side == Side::Czech ? shownCzech : shownRudlec) = section.pairs;
        }
        QCOMPARE(shownCzech, czech);
        QCOMPARE(shownRudlec, rudlec);
    }

    void theScreenReaderGetsTheWholeAnswer()
    {
        const PopupAnswer answer = answerSelection(QStringLiteral("pes"), *m_lookup);
        // The text is the heading, then the side's name with a colon, then one pair a line. The
        // Rudlec side has no pairs here and is not named at all.
        QCOMPARE(answer.spokenText(), QStringLiteral("pes\nČesko - Rudlecký:\npes - hafan\npesan - čokl"));
    }

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<DictionaryLookup> m_dictionaryLookup;
    std::unique_ptr<DictionaryPopupLookup> m_lookup;
};

// Works without widgets, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestPopupAnswer)
#include "test_popup_answer.moc"
