// The history of looked-up words and its file, without a window: real files, links and FIFOs in a
// temporary folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "core/lookup_history.h"
#include "dictionary/completion_index.h"
#include "storage/text/pair_list.h"
#include "support/file_bytes.h"

namespace {

LookupEntry cs(const QString &word, const QString &translation)
{
    return { LookupPane::Czech, word, translation };
}

LookupEntry rud(const QString &word, const QString &translation)
{
    return { LookupPane::Rudlec, word, translation };
}

QStringList wordsOf(const QList<LookupEntry> &entries)
{
    QStringList words;
    for (const LookupEntry &entry : entries)
        words << entry.word;
    return words;
}

// The file keeps the newest entry first, so slovo0 is the newest and the highest number the
// oldest. The words differ, so none is merged with another.
QByteArray historyText(int entries)
{
    QList<LookupEntry> list;
    for (int i = 0; i < entries; ++i)
        list << cs(QStringLiteral("slovo%1").arg(i), QStringLiteral("překlad"));
    return formatLookupHistory(list);
}

} // namespace

// Needed for LookupEntry to be a column type in findsTheEntryInThePairs_data, and has to stand at
// global scope, before that use.
Q_DECLARE_METATYPE(LookupEntry)

class TestLookupHistory : public QObject
{
    Q_OBJECT

private:
    // One folder serves all the tests of the object, so init() clears the history path; a test
    // that makes other files there removes them itself.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("history.json")); }

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Takes away a file, a link or a FIFO left by the row before, but fails on a folder, which
        // the next line removes.
        QFile::remove(path());
        QDir(path()).removeRecursively();
    }

    // Newest first, each pair once, the oldest going once the limit is reached; and so the next start
    // finds it.
    void recordsNewestFirstOnceAndBounded()
    {
        LookupHistory history(path(), 3);
        // With a limit of 3 the list grows to kost, kos; the second kos moves to the front instead
        // of being added; kostel makes it kostel, kos, kost; and žába pushes out kost, the oldest.
        for (const char *word : { "kos", "kost", "kos", "kostel", "žába" })
            QVERIFY(history.record(cs(QString::fromUtf8(word), QStringLiteral("x"))));
        QCOMPARE(wordsOf(history.entries()), QStringList({ "žába", "kostel", "kos" }));
        // The same word with another translation, or in the other pane, is another pair.
        QVERIFY(history.record(cs(QStringLiteral("kos"), QStringLiteral("y"))));
        // Each of these two look-ups pushes out the oldest: the one above dropped kos with x, this
        // one drops kostel.
        QVERIFY(history.record(rud(QStringLiteral("kos"), QStringLiteral("x"))));
        QCOMPARE(wordsOf(history.entries()), QStringList({ "kos", "kos", "žába" }));

        // The first object is still alive here, so record() itself must have written the file;
        // nothing may wait for the destructor.
        const LookupHistory again(path(), 3);
        QCOMPARE(again.entries(), history.entries());
        QCOMPARE(again.entries().first(), rud(QStringLiteral("kos"), QStringLiteral("x")));
    }

    void aLongerStoredHistoryIsCutToTheDefaultLimit()
    {
        // More entries than the limit of 500. The first 500, slovo0 to slovo499, are kept, so the
        // cut falls on the oldest.
        writeBytes(path(), historyText(600));
        const LookupHistory history(path());
        QCOMPARE(history.entries().size(), LookupHistory::kDefaultLimit);
        QCOMPARE(history.entries().first().word, QStringLiteral("slovo0"));
        QCOMPARE(history.entries().last().word, QStringLiteral("slovo499"));
    }

    // Each pane walks its own entries; the first step back after a start is the newest entry.
    void backAndForwardPerPane()
    {
        {
            // The block ends this object before the next one reads the file, as between two runs.
            // Newest first the entries are c, b, r, a: c, b, a for the Czech pane and r alone for
            // the Rudlec one.
            LookupHistory history(path());
            for (const LookupEntry &entry : { cs("a", "1"), rud("r", "2"), cs("b", "3"), cs("c", "4") })
                history.record(entry);
        }
        LookupHistory history(path());
        // The predicate decides whether an entry may be returned; this one accepts each.
        const auto all = [](const LookupEntry &) { return true; };
        // No step back has been made yet, so there is nothing to go forward to.
        QCOMPARE(history.forward(LookupPane::Czech, all), std::nullopt);
        QCOMPARE(history.back(LookupPane::Czech, all), cs("c", "4"));
        QCOMPARE(history.back(LookupPane::Czech, all), cs("b", "3"));
        QCOMPARE(history.back(LookupPane::Rudlec, all), rud("r", "2"));
        QCOMPARE(history.back(LookupPane::Rudlec, all), std::nullopt);
        // The steps in the Rudlec pane, even the one that found nothing, have not moved the Czech
        // place, which was still at b.
        QCOMPARE(history.back(LookupPane::Czech, all), cs("a", "1"));
        QCOMPARE(history.back(LookupPane::Czech, all), std::nullopt);
        // The failed step back left the place at a, so one step forward is b.
        QCOMPARE(history.forward(LookupPane::Czech, all), cs("b", "3"));

        // A look-up is the newest entry and the place the next step back starts from.
        history.record(cs("d", "5"));
        // The place had been b; recording d moved it to the newest entry, so the step back gives c
        // and not a.
        QCOMPARE(history.back(LookupPane::Czech, all), cs("c", "4"));
        // Pairs no longer in the dictionary are stepped over.
        const auto withoutB = [](const LookupEntry &entry) { return entry.word != QStringLiteral("b"); };
        // From c the step passes over b to a, and the step forward passes over it again to c.
        QCOMPARE(history.back(LookupPane::Czech, withoutB), cs("a", "1"));
        QCOMPARE(history.forward(LookupPane::Czech, withoutB), cs("c", "4"));
    }

    void damagedOrHostileFilesAreIgnoredAndReplaced_data()
    {
        // Tells the test what to put at the history path: a plain file or a link's target with the
        // given bytes, or a giant file or FIFO, for which the bytes are not used.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");

        const QByteArray good = historyText(2);
        QTest::newRow("garbage") << "file" << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16);
        // Half of a valid file is no longer complete JSON; the entries in the intact half must not
        // be taken over.
        QTest::newRow("cut off") << "file" << good.left(good.size() / 2);
        QTest::newRow("empty") << "file" << QByteArray();
        QTest::newRow("another version") << "file" << QByteArray(R"({"vuvedida-history": 2, "lookups": []})");
        QTest::newRow("a number for a word")
            << "file"
            << QByteArray(
                   R"({"vuvedida-history": 1, "lookups": [{"pane": "cs", "word": 5, "translation": "x"}]})");
        QTest::newRow("an unknown pane")
            << "file"
            << QByteArray(
                   R"({"vuvedida-history": 1, "lookups": [{"pane": "de", "word": "a", "translation": "x"}]})");
        // In a raw string \n stays two characters, so the JSON is valid and the line end appears
        // only once it is parsed.
        QTest::newRow("a line end in a word")
            << "file"
            << QByteArray(
                   R"({"vuvedida-history": 1, "lookups": [{"pane": "cs", "word": "a\nb", "translation": "x"}]})");
        // Valid JSON again, but windows-1250, the encoding of the dictionary text, lacks these
        // letters.
        QTest::newRow("a letter no dictionary holds")
            << "file"
            << QByteArray(
                   R"({"vuvedida-history": 1, "lookups": [{"pane": "cs", "word": "日本", "translation": "x"}]})");
        QTest::newRow("giant") << "giant" << QByteArray();
        // The content would be accepted in a plain file; being reached through a link is what
        // rules it out.
        QTest::newRow("symbolic link to a good history") << "link" << good;
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
        // open would hang the test.
        QTest::newRow("FIFO") << "fifo" << QByteArray();
    }

    void damagedOrHostileFilesAreIgnoredAndReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        const QString target = m_dir.filePath(QStringLiteral("elsewhere.json"));
        // init() clears only the history path, so the target of an earlier row is removed here.
        QFile::remove(target);
        if (kind == QLatin1String("file")) {
            writeBytes(path(), bytes);
        } else if (kind == QLatin1String("giant")) {
            // Sparse: larger than any history, without filling the disk.
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(LookupHistory::kMaxFileSize + 1));
        } else if (kind == QLatin1String("link")) {
            writeBytes(target, bytes);
            QVERIFY(QFile::link(target, path()));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        }

        LookupHistory history(path());
        QVERIFY(history.entries().isEmpty());
        // True means that the entry was saved, so whatever stood at the path has been replaced.
        QVERIFY(history.record(cs(QStringLiteral("kos"), QStringLiteral("ptáček"))));

        const QFileInfo written(path());
        QVERIFY(written.isFile());
        // Checked apart from isFile(), which follows a link and is true for one that points to a
        // file.
        QVERIFY(!written.isSymLink());
        QCOMPARE(wordsOf(LookupHistory(path()).entries()), QStringList({ "kos" }));
        // What a link pointed to is not the history's and stays as it was.
        if (kind == QLatin1String("link"))
            QCOMPARE(fileBytes(target), bytes);
    }

    // A folder where the file belongs, or a file the user made read-only, is not replaced; the run
    // keeps its history in memory.
    void anUnwritableHistoryIsKeptForTheRun_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder in its place") << true;
        QTest::newRow("read-only file") << false;
    }

    void anUnwritableHistoryIsKeptForTheRun()
    {
        QFETCH(bool, folder);
        const QByteArray before = historyText(1);
        if (folder) {
            QVERIFY(QDir().mkpath(path()));
        } else {
            writeBytes(path(), before);
            // The folder stays writable, so renaming a new file over this one would work; the
            // expected refusal means that the file's own permissions are heeded.
            QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        LookupHistory history(path());
        QVERIFY(!history.record(cs(QStringLiteral("kos"), QStringLiteral("ptáček"))));
        QVERIFY(!history.record(cs(QStringLiteral("kost"), QStringLiteral("hnát"))));
        // Only the first two are compared, because the read-only file could still be read and its
        // slovo0 follows them.
        QCOMPARE(wordsOf(history.entries()).mid(0, 2), QStringList({ "kost", "kos" }));
        if (folder) {
            QVERIFY(QFileInfo(path()).isDir());
        } else {
            QCOMPARE(fileBytes(path()), before);
            QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // Two copies of the program at once: neither loses what the other looked up.
    void twoCopiesKeepEachOthersLookups()
    {
        // Both are opened before anything is recorded, so neither has seen the other's entries on
        // its start.
        LookupHistory first(path());
        LookupHistory second(path());
        first.record(cs(QStringLiteral("kos"), QStringLiteral("ptáček")));
        second.record(rud(QStringLiteral("hafan"), QStringLiteral("pes")));
        // This object last wrote only kos. If it saved just what it remembers, hafan would be
        // lost, so it has to take in the file as it now is.
        first.record(cs(QStringLiteral("kost"), QStringLiteral("hnát")));
        QCOMPARE(wordsOf(LookupHistory(path()).entries()), QStringList({ "kost", "hafan", "kos" }));
    }

    void findsTheEntryInThePairs_data()
    {
        QTest::addColumn<LookupEntry>("entry");
        QTest::addColumn<qsizetype>("row");
        // Row 0 has the same word, but a pair that matches in word and translation goes before it.
        QTest::newRow("the pair itself") << cs("kos", "černoch") << qsizetype(2);
        // No kos has this translation, so the first pair with the word is taken. The cast gives
        // the value the column's exact type, which Qt Test requires.
        QTest::newRow("a translation changed since") << cs("kos", "kosák") << qsizetype(0);
        QTest::newRow("an accented word") << cs("žába", "skokan") << qsizetype(3);
        // Unlike the search, this look-up tells Kos from kos, even though the translation agrees.
        QTest::newRow("other letter case") << cs("Kos", "ptáček") << qsizetype(-1);
        QTest::newRow("gone") << cs("pes", "hafan") << qsizetype(-1);
    }

    void findsTheEntryInThePairs()
    {
        QFETCH(LookupEntry, entry);
        QFETCH(qsizetype, row);
        PairList pairs;
        // Rows count from 0 in this order: kos, kost, kos, žába.
        pairs.appendText(cp1250(QStringLiteral("kos|ptáček\r\nkost|hnát\r\nkos|černoch\r\nžába|skokan\r\n")));
        CompletionIndex index;
        index.rebuild(pairs);
        QCOMPARE(findLookupEntry(pairs, index, entry), row);
    }
};

QTEST_GUILESS_MAIN(TestLookupHistory)
#include "test_lookup_history.moc"
