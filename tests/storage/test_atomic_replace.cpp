#include <optional>
#include <set>

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "support/dictionary_commits.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

// Makes the n-th file operation fail, counting every operation from the moment it is installed, and
// remembers which kind of operation that was.
class FailNthOperation
{
public:
    explicit FailNthOperation(int n)
    {
        setFaultInjector([this, n](FileOperation operation, const QString &) {
            if (++m_count != n)
                return false;
            m_failed = operation;
            return true;
        });
    }
    ~FailNthOperation() { setFaultInjector({}); }
    int count() const { return m_count; }
    std::optional<FileOperation> failed() const { return m_failed; }

private:
    int m_count = 0;
    std::optional<FileOperation> m_failed;
};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

const std::set<FileOperation> kEveryOperation { FileOperation::Open, FileOperation::Write,
    FileOperation::Sync, FileOperation::Close, FileOperation::Rename, FileOperation::Remove };

} // namespace

class TestAtomicReplace : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup()
    {
        setFaultInjector({});
        m_folder.reset();
    }

    // The I-th file operation of a commit fails, for I = 1, 2, ... until the commit gets through. After
    // each failure both files decode and hold either the whole old pair or the whole new pair. A commit
    // that reports failure before its new pair was put down has changed no byte and left nothing behind.
    void commitSurvivesAFailureAtEveryOperation_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("replacing a pair") << true;
        QTest::newRow("first commit, no files yet") << false;
    }

    void commitSurvivesAFailureAtEveryOperation()
    {
        QFETCH(bool, existing);
        const DictionaryLines oldLines { "kos|drozd", "kost|hnat" };
        const DictionaryLines newLines { "kos|drozd", "kostel|chrám", "pes|hafan" };
        std::set<FileOperation> failedKinds;
        bool succeeded = false;
        for (int n = 1; n < 100 && !succeeded; ++n) {
            const QString round = QStringLiteral("operation %1").arg(n);
            if (existing) {
                writeDictionaryPair(oldLines);
            } else {
                QFile::remove(kForwardDictionaryFile);
                QFile::remove(kReverseDictionaryFile);
            }
            const QByteArray forwardBefore = fileBytes(kForwardDictionaryFile);
            const QByteArray reverseBefore = fileBytes(kReverseDictionaryFile);
            bool threw = false;
            {
                FailNthOperation failure(n);
                try {
                    writeDictionaryPair(newLines);
                    succeeded = failure.count() < n;
                } catch (const StorageError &) {
                    threw = true;
                }
                if (failure.failed())
                    failedKinds.insert(*failure.failed());
            }

            if (threw && !QFile::exists(pendingReplacementJournal(m_folder->path()))) {
                QVERIFY2(fileBytes(kForwardDictionaryFile) == forwardBefore, qPrintable(round));
                QVERIFY2(fileBytes(kReverseDictionaryFile) == reverseBefore, qPrintable(round));
                QVERIFY2(QFile::exists(kForwardDictionaryFile) == existing, qPrintable(round));
                QVERIFY2(QFile::exists(kReverseDictionaryFile) == existing, qPrintable(round));
                QVERIFY2(filesIn(m_folder->path()).size() == (existing ? 2 : 0), qPrintable(round));
                if (!existing)
                    continue;
            }
            // What the program reads (a reader finishes a commit whose new pair was complete).
            const DictionaryLines forward = ReadDictionaryFile(kForwardDictionaryFile);
            const DictionaryLines reverse = ReadDictionaryFile(kReverseDictionaryFile);
            QVERIFY2(forward == oldLines || forward == newLines, qPrintable(round));
            if (!threw)
                QCOMPARE(forward.toList(), newLines.toList());
            QCOMPARE(reverse.toList(), DeriveReverseLines(forward).toList());
            QCOMPARE(
                filesIn(m_folder->path()), QStringList({ kForwardDictionaryFile, kReverseDictionaryFile }));
        }
        QVERIFY(succeeded);
        QVERIFY(failedKinds == kEveryOperation);
    }

    // The same for the settings file: after the I-th operation of a write has failed, data.ini is the
    // old file byte for byte (or still absent), and a write that returned has stored the whole new file.
    void settingsWriteSurvivesAFailureAtEveryOperation_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("changing a key") << QByteArray("[Date]\nUpdate=1.1.2026\n[Pozice]\nHLTop=1\n")
                                        << QByteArray("[Date]\nUpdate=1.1.2026\n[Pozice]\nHLTop=2\n");
        QTest::newRow("no data.ini yet") << QByteArray() << QByteArray("[Pozice]\r\nHLTop=2\r\n");
    }

    void settingsWriteSurvivesAFailureAtEveryOperation()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString path = SettingsPath();
        const QStringList filesBefore { before.isEmpty() ? QStringList()
                                                         : QStringList { QStringLiteral("data.ini") } };
        std::set<FileOperation> failedKinds;
        bool succeeded = false;
        for (int n = 1; n < 50 && !succeeded; ++n) {
            const QString round = QStringLiteral("operation %1").arg(n);
            QFile::remove(path);
            if (!before.isEmpty())
                writeBytes(path, before);
            bool threw = false;
            {
                FailNthOperation failure(n);
                try {
                    WriteIntegerSetting(QStringLiteral("Pozice"), QStringLiteral("HLTop"), 2);
                    succeeded = failure.count() < n;
                } catch (const StorageError &error) {
                    threw = true;
                    QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + path);
                }
                if (failure.failed())
                    failedKinds.insert(*failure.failed());
            }
            QVERIFY2(fileBytes(path) == (threw ? before : after), qPrintable(round));
            // Beside data.ini only the lock file that every write holds stays, for the next write.
            QStringList expected = threw ? filesBefore : QStringList { QStringLiteral("data.ini") };
            expected.prepend(QStringLiteral(".data.ini.lock"));
            QVERIFY2(filesIn(m_folder->path()) == expected, qPrintable(round));
        }
        QVERIFY(succeeded);
        std::set<FileOperation> writeOperations = kEveryOperation;
        writeOperations.erase(FileOperation::Remove);
        QVERIFY(failedKinds == writeOperations);
    }

    // A commit interrupted after its new files were complete is finished by the next reader.
    void interruptedCommitIsFinishedByTheNextRead()
    {
        writeDictionaryPair({ "a|1" });
        {
            // Fail both the rename and its immediate retry: the journal stays behind.
            int renames = 0;
            setFaultInjector([&renames](FileOperation op, const QString &path) {
                return op == FileOperation::Rename && !path.endsWith(QLatin1String(".journal"))
                    && ++renames <= 2;
            });
            QCOMPARE(commitDictionaryPair({ "b|2" }).state, CommitOutcome::State::CompletedOnNextOpen);
            setFaultInjector({});
        }
        QVERIFY(QFile::exists(pendingReplacementJournal(m_folder->path())));
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList { "b|2" });
        QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(), QByteArrayList { "2|b" });
        QVERIFY(!QFile::exists(pendingReplacementJournal(m_folder->path())));
    }

    // The main window reads its two files on two threads at once; whichever comes first finishes the
    // interrupted commit, and both see its files.
    void readersOnTwoThreadsFinishAnInterruptedCommitTogether()
    {
        for (int round = 0; round < 50; ++round) {
            const QByteArray word = QByteArray::number(round);
            {
                int renames = 0;
                setFaultInjector([&renames](FileOperation op, const QString &path) {
                    return op == FileOperation::Rename && !path.endsWith(QLatin1String(".journal"))
                        && ++renames <= 2;
                });
                QCOMPARE(commitDictionaryPair({ "slovo|" + word }).state,
                    CommitOutcome::State::CompletedOnNextOpen);
                setFaultInjector({});
            }
            QVERIFY(QFile::exists(pendingReplacementJournal(m_folder->path())));
            QFuture<QByteArray> reverse
                = QtConcurrent::run([] { return readDictionaryText(kReverseDictionaryFile); });
            const QByteArray forward = readDictionaryText(kForwardDictionaryFile);
            QCOMPARE(forward, "slovo|" + word + "\r\n");
            QCOMPARE(reverse.result(), word + "|slovo\r\n");
            QVERIFY(!QFile::exists(pendingReplacementJournal(m_folder->path())));
        }
    }

private:
    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestAtomicReplace)
#include "test_atomic_replace.moc"
