#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/settings/settings.h"
#include "storage/text/dictionary_lines.h"
#include "storage/text/pair_list.h"
#include "storage/text/storage_error.h"
#include "storage/text/zlib_codec.h"
#include "support/dictionary_commits.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

const DictionaryLines kOldLines { "kos|drozd", "kost|hnat" };
const DictionaryLines kNewLines { "pes|hafan", "kočka|mňau" };

// Everything a folder holds, down one level of subfolders, as it is on disk: the bytes of each file,
// the target of each symbolic link, the mode of each entry. Links are not followed.
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> entries;
    const QFileInfoList infos
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : infos) {
        struct stat st;
        ::lstat(QFile::encodeName(info.filePath()).constData(), &st);
        QByteArray entry = QByteArray::number(st.st_mode, 8) + ':';
        if (info.isSymLink())
            entry += QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            for (const auto &[name, inner] : snapshot(info.filePath()))
                entry += name.toUtf8() + '=' + inner + ';';
        else if (S_ISREG(st.st_mode))
            entry += fileBytes(info.filePath());
        entries[info.fileName()] = entry;
    }
    return entries;
}

// Makes every rename of a dictionary file fail (the journal's own rename goes through), so that a
// commit stops just after its journal is down.
void failDictionaryRenames()
{
    setFaultInjector([](FileOperation operation, const QString &path) {
        return operation == FileOperation::Rename && !path.endsWith(QLatin1String(".journal"));
    });
}

const QString kNewName = QStringLiteral("csdat.vrn.0123456789ab.new");

} // namespace

class TestFolderGuard : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_outside = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        setFaultInjector({});
        ::chmod(QFile::encodeName(m_folder->path()).constData(), 0700);
        m_outside.reset();
        m_folder.reset();
    }

    // A journal that names anything but this folder's dictionary files and their new files is left as
    // it is: no file anywhere is renamed, reads go on with the files as they are, a commit is refused.
    void hostileJournalIsLeftAlone_data()
    {
        QTest::addColumn<QString>(
            "journal"); // OUT stands for the outside folder, PARENT for its path from here
        QTest::addColumn<QString>("setup");

        QTest::newRow("absolute path") << "OUT/victim\n"
                                       << "";
        QTest::newRow("absolute path with a new file") << "OUT/victim\tOUT/victim.0123456789ab.new\n"
                                                       << "";
        QTest::newRow("parent folder") << "PARENT/victim\n"
                                       << "";
        QTest::newRow("name under a symlinked subfolder") << "sub/victim\n"
                                                          << "sub-link";
        QTest::newRow("unknown name") << "data.ini\n"
                                      << "data.ini";
        QTest::newRow("new file of another target") << "csdat.vrn\truddat.vrn.0123456789ab.new\n"
                                                    << "new-file";
        QTest::newRow("target is a symbolic link") << "csdat.vrn\t" + kNewName + "\n"
                                                   << "target-link";
        QTest::newRow("new file is a symbolic link") << "csdat.vrn\t" + kNewName + "\n"
                                                     << "new-link";
        QTest::newRow("new file is a directory") << "csdat.vrn\t" + kNewName + "\n"
                                                 << "new-dir";
        QTest::newRow("new file is a FIFO") << "csdat.vrn\t" + kNewName + "\n"
                                            << "new-fifo";
    }

    void hostileJournalIsLeftAlone()
    {
        QFETCH(QString, journal);
        QFETCH(QString, setup);
        writeDictionaryPair(kOldLines);
        const QString out = m_outside->path();
        QVERIFY(putFile(out + "/victim", "outside"));
        QVERIFY(putFile(out + "/victim.new", compressText("attacker|text\r\n")));
        QVERIFY(putFile(out + "/victim.0123456789ab.new", compressText("attacker|text\r\n")));
        const QDir here(m_folder->path());
        if (setup == "sub-link")
            QVERIFY(QFile::link(out, here.filePath("sub")));
        if (setup == "data.ini") {
            QVERIFY(putFile(here.filePath("data.ini"), "[Date]\nUpdate=1\n"));
            QVERIFY(putFile(here.filePath("data.ini.new"), "[Date]\nUpdate=2\n"));
        }
        if (setup == "new-file")
            QVERIFY(putFile(here.filePath("ruddat.vrn.0123456789ab.new"), compressText("x|y\r\n")));
        if (setup == "target-link") {
            QVERIFY(QFile::remove(here.filePath("csdat.vrn")));
            QVERIFY(QFile::link(out + "/victim", here.filePath("csdat.vrn")));
            QVERIFY(putFile(here.filePath(kNewName), compressText("x|y\r\n")));
        }
        if (setup == "new-link")
            QVERIFY(QFile::link(out + "/victim.new", here.filePath(kNewName)));
        if (setup == "new-dir")
            QVERIFY(here.mkdir(kNewName));
        if (setup == "new-fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(here.filePath(kNewName)).constData(), 0644), 0);
        journal.replace("OUT", out).replace("PARENT", here.relativeFilePath(out));
        QVERIFY(putFile(pendingReplacementJournal(m_folder->path()), journal.toUtf8()));
        const auto insideBefore = snapshot(m_folder->path());
        const auto outsideBefore = snapshot(out);

        const PendingReplacement found = finishPendingReplacement(m_folder->path());
        QCOMPARE(found.state, PendingReplacement::State::Invalid);
        QVERIFY2(found.detail.contains("left alone"), qPrintable(found.detail));
        if (setup != "target-link") {
            QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), kOldLines.toList());
            QCOMPARE(
                ReadDictionaryFile(kReverseDictionaryFile).toList(), DeriveReverseLines(kOldLines).toList());
        }
        QVERIFY_THROWS_EXCEPTION(StorageError, writeDictionaryPair(kNewLines));
        QVERIFY(snapshot(m_folder->path()) == insideBefore);
        QVERIFY(snapshot(out) == outsideBefore);
    }

    // A commit whose renames fail after its journal is down is saved: the caller is told so apart from
    // a failure, readers already read the new pair, and the next one allowed to completes it. A read-only
    // file or folder is never replaced by that completion, even by root: the reader reads the saved pair
    // without renaming anything.
    void commitStoppedAfterItsJournal_data()
    {
        QTest::addColumn<QString>("readOnly"); // "", "file" or "folder"
        QTest::newRow("writable") << "";
        QTest::newRow("read-only file") << "file";
        QTest::newRow("read-only folder") << "folder";
    }

    void commitStoppedAfterItsJournal()
    {
        QFETCH(QString, readOnly);
        writeDictionaryPair(kOldLines);
        failDictionaryRenames();
        QCOMPARE(commitDictionaryPair(kNewLines).state, CommitOutcome::State::CompletedOnNextOpen);
        setFaultInjector({});
        QVERIFY(QFile::exists(pendingReplacementJournal(m_folder->path())));
        if (readOnly == "file")
            QVERIFY(QFile::setPermissions(kForwardDictionaryFile, QFile::ReadOwner | QFile::ReadGroup));
        if (readOnly == "folder")
            QCOMPARE(::chmod(QFile::encodeName(m_folder->path()).constData(), 0555), 0);
        const auto before = snapshot(m_folder->path());

        const PendingReplacement found = finishPendingReplacement(m_folder->path());
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), kNewLines.toList());
        QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(), DeriveReverseLines(kNewLines).toList());
        if (readOnly.isEmpty()) {
            QCOMPARE(found.state, PendingReplacement::State::Finished);
            QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden),
                QStringList({ kForwardDictionaryFile, kReverseDictionaryFile }));
        } else {
            QCOMPARE(found.state, PendingReplacement::State::Blocked);
            QVERIFY2(found.detail.contains("read-only"), qPrintable(found.detail));
            QVERIFY(snapshot(m_folder->path()) == before);
        }
    }

    // Something else than a regular file where a dictionary file or data.ini belongs is refused at once,
    // never waited on or read without end.
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "directory";
        QTest::newRow("link to an endless device") << "device";
    }

    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        for (const QString &name : { kForwardDictionaryFile, QStringLiteral("data.ini") }) {
            const QByteArray path = QFile::encodeName(m_folder->filePath(name));
            if (kind == "fifo")
                QCOMPARE(::mkfifo(path.constData(), 0644), 0);
            if (kind == "directory")
                QVERIFY(QDir(m_folder->path()).mkdir(name));
            if (kind == "device")
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_folder->filePath(name)));
        }
        try {
            readDictionaryText(kForwardDictionaryFile);
            QFAIL("a dictionary file that is no regular file was read");
        } catch (const StorageError &error) {
            QVERIFY2(error.message().contains(kind == "directory" ? "directory" : "not a regular file"),
                error.what());
        }
        QCOMPARE(ReadIntegerSetting(QStringLiteral("Pozice"), QStringLiteral("HLTop"), 7), 7);
        QVERIFY_THROWS_EXCEPTION(
            StorageError, WriteIntegerSetting(QStringLiteral("Pozice"), QStringLiteral("HLTop"), 1));
        QVERIFY_THROWS_EXCEPTION(StorageError, writeDictionaryPair(kNewLines));
    }

    // Empty lines are lines: a text of more line ends than a dictionary may hold is refused by every
    // splitter before it builds its lines; one at the limit is taken.
    void lineCountIsBounded_data()
    {
        QTest::addColumn<QString>("splitter");
        QTest::newRow("DictionaryLines") << "lines";
        QTest::newRow("PairList") << "pairs";
    }

    void lineCountIsBounded()
    {
        QFETCH(QString, splitter);
        auto split = [&splitter](const QByteArray &text) -> qsizetype {
            if (splitter == "lines")
                return DictionaryLines::fromText(text).count();
            PairList pairs;
            pairs.appendText(text);
            return pairs.count();
        };
        QVERIFY_THROWS_EXCEPTION(StorageError, split(QByteArray(kMaxDictionaryLines + 1, '\n')));
        QVERIFY_THROWS_EXCEPTION(StorageError, split(QByteArray(kMaxDictionaryLines, '\r') + "x"));
        QCOMPARE(split(QByteArray(kMaxDictionaryLines, '\n')), kMaxDictionaryLines);
    }

    // The main window's pair list holds the texts appended to it as one dictionary: a text that would
    // take it past the limit is refused and the list keeps what it held.
    void pairListCountsTheLinesItHolds()
    {
        PairList pairs;
        pairs.appendText(QByteArray(kMaxDictionaryLines - 1, '\n'));
        QVERIFY_THROWS_EXCEPTION(StorageError, pairs.appendText("a|b\r\nc|d"));
        QCOMPARE(pairs.count(), kMaxDictionaryLines - 1);
        QCOMPARE(pairs.text().size(), kMaxDictionaryLines - 1);
        pairs.appendText("a|b");
        QCOMPARE(pairs.count(), kMaxDictionaryLines);
        QCOMPARE(pairs.line(kMaxDictionaryLines - 1), "a|b");
        QCOMPARE(pairs.lineOffset(kMaxDictionaryLines), pairs.text().size());
    }

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_outside;
};

QTEST_GUILESS_MAIN(TestFolderGuard)
#include "test_folder_guard.moc"
